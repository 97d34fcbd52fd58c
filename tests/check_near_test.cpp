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
       on("project(select(product(Book,Loan), EQ(Book.isbn,Loan.isbn)), isbn, reader)"),
       {"1:39: error [no-attribute-in-comparison]"},
       {},
       2},
      {"qualified_name_one_side",
       on("select(product(Book, Loan), EQ(Book.title,'Dune'))"),
       {"1:32: error [no-attribute-in-comparison] fix 1:32+10=title"},
       {},
       2},
  };
}

TEST(Check, NearValuesAndNames) {
  for (const CheckCase& c : NearCases()) RunCheckCase(c);
}

}  // namespace relalg_test
