// Literals and names near what the data holds, and qualified names after a product.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// Literals and names near what the data holds: a literal that equals a value only up to case,
// accents or spaces; a comparison's operand that names nothing; qualified names after a product.
std::vector<CheckCase> NearCases() {
  const std::string library =
      "Book(isbn int, title char(30), genre char(10), year int)\n"
      "1,'Dune','scifi',1965\n"
      "2,'It','horror',1986\n"
      "3,'Emma','classic',1815\n"
      "\n"
      "Loan(isbn int, reader char(10), town char(10))\n"
      "1,'Anna','Szeged'\n"
      "2,'Bela','Budapest'\n"
      "3,'Cili','Gy\xC5\x91r'\n";
  auto on = [&](const std::string& query) { return query + "\n\n" + library; };
  const std::string club =
      "Member(mid int, name char(10), city char(10), born int)\n"
      "1,'Eva','Szeged',1998\n"
      "2,'Lili','Pecs',2003\n"
      "\n"
      "Film(fid int, title char(10))\n"
      "1,'Alien'\n";
  auto inClub = [&](const std::string& query) { return query + "\n\n" + club; };
  return {
      // Correct queries, and literals that are near nothing or that some row holds: no finding.
      {"near_exact_value", on("select(Loan, EQ(town,'Szeged'))"), {}, {}, 0},
      {"near_nothing_near", on("select(Loan, EQ(town,'Pecs'))"), {}, {}, 0},
      {"near_held_in_another_row",
       on("select(Loan, AND(EQ(reader,'Bela'),EQ(town,'Szeged')))"),
       {},
       {},
       0},
      {"near_order_comparison", on("select(Loan, GT(town,'budapest'))"), {}, {}, 0},
      {"near_no_row_reaches",
       on("select(select(Loan, EQ(town,'Pecs')), EQ(town,'szeged'))"),
       {},
       {},
       0},
      {"correct_join_with_rename",
       on("select(product(Book, rename(Loan, L(lisbn, reader, town))), EQ(isbn,lisbn))"),
       {},
       {},
       0},
      // Up to case, accents, spaces.
      {"near_case",
       on("select(Loan, EQ(town,'szeged'))"),
       {"1:22: warning [near-value] fix 1:22+8='Szeged'"},
       {"no value of 'town' is exactly 'szeged', so this holds for no row; did you mean 'Szeged'?",
        "write 'Szeged'"},
       1},
      {"near_accent",
       on("select(Loan, EQ(town,'Gyor'))"),
       {"1:22: warning [near-value] fix 1:22+6='Gy\xC5\x91r'"},
       {},
       1},
      {"near_spaces_inside_quotes",
       on("select(Loan, EQ(town,' Budapest'))"),
       {"1:22: warning [near-value] fix 1:22+11='Budapest'"},
       {},
       1},
      {"near_not_equal_holds_for_every_row",
       on("select(Loan, NEQ(town,'BUDAPEST'))"),
       {"1:23: warning [near-value] fix 1:23+10='Budapest'"},
       {"so this holds for every row"},
       1},
      {"near_literal_first",
       on("project(select(Loan, EQ('anna',reader)), isbn)"),
       {"1:25: warning [near-value] fix 1:25+6='Anna'"},
       {},
       1},
      // Inner quotes of the other kind: relalg reads one text with quotes of its own, which the
      // value holds as double quotes. The quotes the writer's reading finds without a partner
      // fold under it.
      {"near_inner_quotes",
       "select(P, EQ(name,'Luis 'Lucho' Costa'))\n\nP(id int, name char(30))\n"
       "1,'Luis \"Lucho\" Costa'\n2,'Ana'\n",
       {"1:19: warning [near-value] fix 1:19+20='Luis \"Lucho\" Costa'"},
       {"did you mean 'Luis \"Lucho\" Costa'?"},
       1,
       "input.txt",
       {},
       "select(P, EQ(name,'Luis \"Lucho\" Costa'))\n\nP(id int, name char(30))\n"
       "1,'Luis \"Lucho\" Costa'\n2,'Ana'\n"},
      // The value with single quotes inside: the fix would not read back as one literal.
      {"near_inner_single_quotes_no_fix",
       "select(P, EQ(name,'Luis \"Lucho\" Costa'))\n\nP(id int, name char(30))\n"
       "1,'Luis 'Lucho' Costa'\n2,'Ana'\n",
       {"1:19: warning [near-value]"},
       {},
       1},
      {"near_two_values_no_fix",
       "select(T, EQ(town,'szeged'))\n\nT(town char(10))\n'Szeged'\n'SZEGED'\n",
       {"1:19: warning [near-value]"},
       {"did you mean 'Szeged' or 'SZEGED'?"},
       1},
      // A comparison with no attribute points at the operand meant as a name.
      {"no_attribute_at_the_name",
       on("select(Loan, EQ(twn,'Budapest'))"),
       {"1:17: error [no-attribute-in-comparison] fix 1:17+3=town"},
       {"neither 'twn' nor 'Budapest' is an attribute of 'Loan'", "write town"},
       2},
      {"no_attribute_two_names",
       on("select(Loan, EQ(twn,redr))"),
       {"1:17: error [no-attribute-in-comparison]"},
       {"'twn': did you mean 'town'?"},
       2},
      // Qualified names after a product.
      {"qualified_names_both_sides",
       on("select(product(Book, Loan), EQ(Book.isbn,Loan.isbn))"),
       {"1:32: error [no-attribute-in-comparison] fix 1:1+52=select(product(Book, rename(Loan, "
        "Loan(lisbn, reader, town))), EQ(isbn,lisbn))"},
       {"isbn as lisbn"},
       2},
      {"qualified_names_in_two_comparisons",
       on("project(select(product(Book,Loan), AND(EQ(Loan.isbn,Book.isbn),EQ(Loan.town,'Szeged')))"
          ", title)"),
       {"1:43: error [no-attribute-in-comparison] fix 1:9+79=select(product(Book,rename(Loan, "
        "Loan(lisbn, reader, town))), AND(EQ(lisbn,isbn),EQ(town,'Szeged')))"},
       {},
       2},
      {"qualified_names_renamed_name_used_above",  // the rename would change what isbn names
       on("project(select(product(Book,Loan), GT(Book.isbn,Loan.isbn)), isbn, reader)"),
       {"1:39: error [no-attribute-in-comparison]"},
       {},
       2},
      {"qualified_names_under_or_used_above",  // only some rows have the two isbn equal
       on("project(select(product(Book,Loan), OR(EQ(Book.isbn,Loan.isbn),EQ(Loan.town,'Pecs'))), "
          "isbn, reader)"),
       {"1:42: error [no-attribute-in-comparison]",
        "1:66: warning [no-attribute-in-comparison] fix 1:66+9=town"},
       {},
       2},
      // Equal in every row the selection keeps: isbn above names the same value either way.
      {"qualified_names_equated_name_used_above",
       on("project(select(product(Book,Loan), EQ(Book.isbn,Loan.isbn)), isbn, reader)"),
       {"1:39: error [no-attribute-in-comparison] fix 1:9+51=select(product(Book,rename(Loan, "
        "Loan(lisbn, reader, town))), EQ(isbn,lisbn))"},
       {"isbn as lisbn"},
       2,
       "input.txt",
       {},
       on("project(select(product(Book,rename(Loan, L(lisbn, reader, town))), EQ(isbn,lisbn)), "
          "isbn, reader)")},
      {"qualified_name_one_side",
       on("select(product(Book, Loan), EQ(Book.title,'Dune'))"),
       {"1:32: error [no-attribute-in-comparison] fix 1:32+10=title"},
       {},
       2},
      // A name the table's attribute ends with, or one of the same meaning: the one attribute of
      // the literal's kind, proven by a run.
      {"attribute_name_ends_with_it",
       inClub("minus(project(Member, id), project(Film, fid))"),
       {"1:23: error [project-unknown-attribute] fix 1:23+2=mid"},
       {"write mid"},
       2,
       "input.txt",
       {},
       inClub("minus(project(Member, mid), project(Film, fid))")},
      {"attribute_ending_two_names",  // mid or fid: no reading is certain
       inClub("project(product(Member, Film), id)"),
       {"1:32: error [project-unknown-attribute]"},
       {},
       2},
      {"attribute_name_read_as_number_ends_with_it",
       inClub("select(product(Member, Film), EQ(id,fid))"),
       {"1:34: warning [name-read-as-number] fix 1:34+2=mid"},
       {},
       1,
       "input.txt",
       {},
       inClub("select(product(Member, Film), EQ(mid,fid))")},
      {"attribute_of_the_same_meaning",
       inClub("project(select(Member, EQ(town,'Szeged')), name)"),
       {"1:27: error [no-attribute-in-comparison] fix 1:27+4=city"},
       {"write city"},
       2,
       "input.txt",
       {},
       inClub("project(select(Member, EQ(city,'Szeged')), name)")},
      {"attribute_of_the_same_meaning_number",
       inClub("select(Member, GT(year,2000))"),
       {"1:19: error [no-attribute-in-comparison] fix 1:19+4=born"},
       {},
       2,
       "input.txt",
       {},
       inClub("select(Member, GT(born,2000))")},
      // Of the literal's kind only: born holds numbers, 'Szeged' is a text.
      {"attribute_of_the_same_meaning_other_kind",
       inClub("select(Member, EQ(birth,'Szeged'))"),
       {"1:19: error [no-attribute-in-comparison]"},
       {},
       2},
      {"attribute_of_the_same_meaning_two_names",
       "select(T, GT(year,2000))\n\nT(born int, birthyear int)\n1998,1998\n",
       {"1:14: error [no-attribute-in-comparison]"},
       {},
       2},
      // A qualified name after a rename: the target's name by position, or the renamed table's.
      {"qualified_by_target_both_sides",
       on("select(product(Book, rename(Loan, L(lisbn, reader, town))), EQ(Book.isbn,L.isbn))"),
       {"1:64: error [no-attribute-in-comparison] fix 1:64+9=isbn & 1:74+6=lisbn"},
       {"qualified names such as L.isbn are not supported"},
       2,
       "input.txt",
       {},
       on("select(product(Book, rename(Loan, L(lisbn, reader, town))), EQ(isbn,lisbn))")},
      {"qualified_by_the_renamed_table",
       on("project(select(product(Book, rename(Loan, L(lisbn, reader, town))), "
          "EQ(isbn,Loan.isbn)), title, reader)"),
       {"1:77: warning [name-read-as-number] fix 1:77+9=lisbn"},
       {},
       1,
       "input.txt",
       {},
       on("project(select(product(Book, rename(Loan, L(lisbn, reader, town))), "
          "EQ(isbn,lisbn)), title, reader)")},
      {"qualified_text_operand_by_target",
       on("project(select(product(Loan, rename(Loan, L2(isbn2, reader2, town2))), "
          "AND(EQ(town,L2.town),LT(isbn,isbn2))), reader, reader2)"),
       {"1:84: warning [unquoted-text-literal] fix 1:84+7=town2"},
       {"qualified names are not supported"},
       1,
       "input.txt",
       {},
       on("project(select(product(Loan, rename(Loan, L2(isbn2, reader2, town2))), "
          "AND(EQ(town,town2),LT(isbn,isbn2))), reader, reader2)")},
      // Three qualified names, each a finding of its own: the first (the projection's, which the
      // walk reaches first) carries the edits of all, since the query fails while any stands.
      {"qualified_names_gathered_in_the_first",
       on("project(select(product(Loan, rename(Loan, L2(isbn2, reader2, town2))), "
          "AND(EQ(town,L2.town),LT(isbn,L2.isbn))), reader, L2.reader)"),
       {"1:121: error [project-unknown-attribute] fix 1:121+9=reader2 & 1:84+7=town2 & "
        "1:101+7=isbn2"},
       {"write reader2, town2 for L2.town and isbn2 for L2.isbn",
        "so at 1:84: 'L2.town' is not an attribute"},
       2,
       "input.txt",
       {},
       on("project(select(product(Loan, rename(Loan, L2(isbn2, reader2, town2))), "
          "AND(EQ(town,town2),LT(isbn,isbn2))), reader, reader2)")},
      // Book.title alone mended would compare title with the literal Loan.name.
      {"qualified_other_operand_unresolved",
       on("select(product(Book, Loan), EQ(Book.title,Loan.name))"),
       {"1:32: error [no-attribute-in-comparison]"},
       {},
       2},
      // A qualified name its table spells otherwise: read among that table's names alone, as a
      // guess a run proves; a name of the other table is no reading of it.
      {"qualified_name_read_among_its_table",
       inClub("select(product(Member, Film), EQ(Member.id,Film.fid))"),
       {"1:34: error [no-attribute-in-comparison] fix 1:34+9=mid & 1:44+8=fid"},
       {},
       2,
       "input.txt",
       {},
       inClub("select(product(Member, Film), EQ(mid,fid))")},
      {"qualified_name_of_the_other_table",
       inClub("select(product(Member, Film), EQ(Member.fid,1))"),
       {"1:34: error [no-attribute-in-comparison]"},
       {},
       2},
      // A table the selection does not read, or a name its table lacks: no attribute of the table
      // that is there is meant, and writing one would give other rows.
      {"qualified_by_a_table_not_read",
       on("select(Book, GT(Loan.isbn,1))"),
       {"1:17: error [no-attribute-in-comparison]"},
       {"qualified names such as Loan.isbn are not supported"},
       2},
      {"qualified_name_its_table_lacks",
       on("select(product(Book, Loan), EQ(Book.title,Loan.title))"),
       {"1:32: error [no-attribute-in-comparison]"},
       {},
       2},
      // product(Book, Book) with EQ(isbn,isbn): the second side renamed, each name with a 2.
      {"self_product_renamed",
       on("project(select(product(Book, Book), AND(EQ(genre,genre),LT(year,year))), title, "
          "title)"),
       {"1:44: warning [shared-attribute-name] fix 1:1+86=project(select(product(Book, "
        "rename(Book, Book2(isbn2, title2, genre2, year2))), AND(EQ(genre,genre2),"
        "LT(year,year2))), title, title2)",
        "1:74: warning [shared-attribute-name]", "1:81: warning [shared-attribute-name]"},
       {"rename the second, Book2(isbn2, title2, genre2, year2)"},
       1,
       "input.txt",
       {},
       on("project(select(product(Book, rename(Book, B2(isbn2, title2, genre2, year2))), "
          "AND(EQ(genre,genre2),LT(year,year2))), title, title2)")},
      // In a query that fails, no row the part holds for comes out of it.
      {"self_comparison_in_a_query_that_fails",
       on("project(select(product(Book, Loan), EQ(isbn,isbn)), titel)"),
       {"1:40: warning [shared-attribute-name]",
        "1:53: error [project-unknown-attribute] fix 1:53+5=title"},
       {"after the product, and both sides take the first [shared-attribute-name]"},
       2},
      // A name used above once, not equated: before, it took the second side's; after, the
      // first's. No rewriting.
      {"self_product_name_used_above_once",
       on("project(select(product(Book, Book), LT(year,year)), title)"),
       {"1:40: warning [shared-attribute-name]", "1:53: warning [shared-attribute-name]"},
       {},
       1},
  };
}

TEST(Check, NearValuesAndNames) {
  for (const CheckCase& c : NearCases()) RunCheckCase(c);
}

}  // namespace relalg_test
