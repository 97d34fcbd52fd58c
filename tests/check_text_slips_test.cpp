// The query's text slips: quotes and parentheses paired, commas between names, each operator
// with its arguments; relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// Parentheses that do not balance, and text after the query.
std::vector<CheckCase> QueryTextCases() {
  return {
      // Characters an editor or a keyboard layout types that show as a space or as nothing.
      {"byte_order_mark",
       WithQuery("\xEF\xBB\xBFproject(Employee, name)"),
       {"1:1: error [byte-order-mark] fix 1:1+3="},
       {"this file starts with a byte-order mark", "so relalg fails at 1:1"},
       2, "input.txt", {},
       WithQuery("project(Employee, name)")},
      {"no_break_space_after_comma",
       WithQuery("project(Employee,\xC2\xA0name)"),
       {"1:18: error [invisible-space] fix 1:18+2="},
       {"a no-break space (U+00A0) stands here"},
       2, "input.txt", {},
       WithQuery("project(Employee,name)")},
      // Each fix removes them all: either left in still garbles its piece.
      {"byte_order_mark_and_no_break_space",
       WithQuery("\xEF\xBB\xBFproject(Employee,\xC2\xA0name)"),
       {"1:1: error [byte-order-mark] fix 1:1+3= & 1:21+2=",
        "1:21: warning [invisible-space] fix 1:21+2= & 1:1+3="},
       {},
       2, "input.txt", {},
       WithQuery("project(Employee,name)")},
      // A name that holds one, which the query needs: it is meant.
      {"correct_no_break_space_in_a_name",
       "project(Room\xC2\xA0" "A, id)\n\nRoom\xC2\xA0" "A(id int)\n1\n",
       {},
       {},
       0},
      // Inside a text it is the text's own.
      {"correct_no_break_space_in_text",
       WithQuery("select(Employee, EQ(name,'Kiss\xC2\xA0" "Anna'))"),
       {},
       {},
       0},
      {"unmatched_close",
       WithQuery("select(Employee, EQ(id,1)))"),
       {"1:27: warning [unmatched-close-parenthesis] fix 1:27+1="},
       {"remove this \")\""},
       1},
      {"unclosed_open",
       WithQuery("select(project(Employee, id, EQ(id,1))"),
       {"1:15: error [unclosed-parenthesis] fix 1:28+0=)"},
       {"add \")\" after 'id'", "so relalg fails at 1:1:"},
       2},
      {"text_after_last_close",
       WithQuery("select(Employee, EQ(id,1)) x"),
       {"1:28: warning [text-after-query]"},
       {},
       1},
      {"missing_final_close",
       WithQuery("select(Employee, EQ(id,1)"),
       {"1:26: note [missing-final-parenthesis] fix 1:26+0=)"},
       {},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
  };
}

TEST(Check, QueryTextFindings) {
  for (const CheckCase& c : QueryTextCases()) RunCheckCase(c);
}

// The query's text as a student reads it: quotes and parentheses paired, commas between names,
// each operator with its arguments. The slips of a library homework.
std::vector<CheckCase> SyntaxCases() {
  const std::string library =
      "Book(isbn int, title char(30), genre char(10), year int)\n"
      "1,'Dune','scifi',1965\n"
      "2,'It','horror',1986\n"
      "3,'Emma','classic',1815\n"
      "\n"
      "Loan(isbn int, reader char(10), town char(10))\n"
      "1,'Anna','Szeged'\n"
      "2,'Bela','Budapest'\n";
  auto with = [&](const std::string& query) { return query + "\n\n" + library; };
  return {
      // Correct queries: nothing to say, an apostrophe inside a text included.
      {"correct_lists",
       with("project(rename(product(Book, Loan), L(a,b,c,d,e,f,g)), b, c)"),
       {},
       {},
       0},
      {"correct_apostrophe",
       "select(P, EQ(name,'O'Brien'))\n\nP(name char(10))\n'O'Brien'\n",
       {},
       {},
       0},
      // Quotes.
      {"quote_missing_before_text",
       with("select(Loan, EQ(town,Szeged'))"),
       {"1:28: warning [unpaired-quote] fix 1:22+7='Szeged'"},
       {"note: write 'Szeged'\n"},
       1},
      {"quote_missing_after_text",
       with("select(Loan, EQ(town,'Szeged))"),
       {"1:22: warning [unpaired-quote] fix 1:22+7='Szeged'"},
       {"note: write 'Szeged'\n"},
       1},
      // '98 closed as '98' would be a quoted number, which reads as 0: no fix.
      {"quote_missing_after_number",
       with("select(Loan, EQ(isbn,'98))"),
       {"1:22: warning [unpaired-quote]"},
       {"note: a number is written without quotes\n"},
       1},
      {"quote_missing_in_first_condition",
       with("select(Loan, AND(EQ(town,Szeged'),EQ(reader,'Anna')))"),
       {"1:32: error [unpaired-quote] fix 1:26+7='Szeged'"},
       {"so relalg fails at 1:14: AND is given one condition"},
       2},
      {"quote_inside_text_of_first_condition",
       "select(P, AND(EQ(name,'O'Brien'),EQ(name,'Anna')))\n\nP(name char(10))\n'O'Brien'\n",
       {"1:25: error [quote-inside-text]"},
       {"so relalg fails at 1:11: AND is given one condition"},
       2},
      // Parentheses.
      {"close_too_early",
       with("project(select(Book, EQ(genre,'scifi'))), title)"),
       {"1:40: error [early-close-parenthesis] fix 1:40+1="},
       {"closes 'project(' before its last argument", "so relalg fails at 1:1:"},
       2},
      {"close_too_early_in_select",
       with("select(Book), EQ(genre,'scifi'))"),
       {"1:12: error [early-close-parenthesis] fix 1:12+1="},
       {},
       2},
      {"close_too_many_after_names",
       with("project(select(Book, EQ(genre,'scifi')), title))"),
       {"1:48: error [unmatched-close-parenthesis] fix 1:48+1="},
       {"so relalg fails at 1:42: project asks for 'title)'"},
       2},
      {"close_too_many_after_text",
       with("select(Loan, EQ(town,'Szeged')))"),
       {"1:32: warning [unmatched-close-parenthesis] fix 1:32+1="},
       {},
       1},
      {"semicolon_after_query",
       with("select(Book, EQ(genre,'scifi'));"),
       {"1:32: warning [text-after-query] fix 1:32+1="},
       {"note: remove it\n"},
       1},
      // Commas.
      {"project_names_without_comma",
       with("project(Book, title genre)"),
       {"1:15: error [missing-comma] fix 1:15+11=title, genre"},
       {"a comma is missing between 'title' and 'genre'"},
       2},
      {"rename_names_without_commas",
       with("rename(Loan, L(a b c))"),
       {"1:16: error [missing-comma] fix 1:16+5=a,b,c"},
       {},
       2},
      {"conditions_without_comma",
       with("select(Book, AND(GT(year,1980) EQ(genre,'horror')))"),
       {"1:30: error [missing-comma] fix 1:30+4=), EQ"},
       {"a comma is missing between the \")\" and 'EQ'"},
       2},
      {"arguments_without_comma",
       with("project(select(Book, EQ(genre,'scifi')) title)"),
       {"1:39: error [missing-comma] fix 1:39+7=), title"},
       {},
       2},
      // Arguments.
      {"select_without_condition",
       with("select(Book)"),
       {"1:7: error [argument-count]"},
       {"select is given 1 argument: its form is select(TABLE, CONDITION)"},
       2},
      {"project_without_names",
       with("project(Book)"),
       {"1:8: error [argument-count]"},
       {"its form is project(TABLE, name, ...)"},
       2},
      {"union_of_one",
       with("union(Book)"),
       {"1:6: error [argument-count]"},
       {"its form is union(TABLE, TABLE)"},
       2},
      // Quotes in the rows of a table.
      {"texts_glued_in_a_row",
       with("Loan") + "3,'Cili''Pecs'\n4,'Dani' 'Gyor'\n",
       {"11:9: warning [texts-without-comma] fix 11:9+0=,",
        "12:9: warning [texts-without-comma] fix 12:9+1=,"},
       {"put a comma between them"},
       1},
      {"quote_missing_in_a_row",
       with("Loan") + "3,'Cili',Pecs'\n",
       {"11:14: warning [lone-quote] fix 11:10+5='Pecs'"},
       {"write 'Pecs'"},
       1},
      {"product_of_three",
       with("product(Book,Loan,Book)"),
       {"1:8: error [argument-count] fix 1:1+23=product(product(Book,Loan),Book)"},
       {"product is given 3 arguments"},
       2},
      // Union nests only tables of one shape: nested, the third table meets the first two.
      {"union_of_three",
       with("union(Loan, Loan, Loan)"),
       {"1:6: error [argument-count] fix 1:1+23=union(union(Loan,Loan),Loan)"},
       {"union is given 3 arguments"},
       2,
       "input.txt",
       {},
       with("union(union(Loan,Loan),Loan)")},
      {"union_of_three_that_differ",
       with("union(Loan, Loan, Book)"),
       {"1:6: error [argument-count]"},
       {"union is given 3 arguments"},
       2},
      // Nested, the query would go on to fail on another slip, an error it does not show today:
      // around the nesting, or in a name the nesting writes again.
      {"union_of_three_in_a_projection_that_fails",
       with("project(union(Loan, Loan, Loan), zz)"),
       {"1:14: error [argument-count]"},
       {},
       2},
      {"union_of_three_with_a_misspelt_table",
       with("union(Loan, Loan, Lona)"),
       {"1:6: error [argument-count]"},
       {},
       2},
      // A selection's table and condition without the comma between them.
      {"select_without_comma",
       with("select(Book EQ(genre,'scifi'))"),
       {"1:7: error [argument-count] fix 1:1+30=select(Book, EQ(genre,'scifi'))"},
       {"select is given 1 argument"},
       2,
       "input.txt",
       {},
       with("select(Book, EQ(genre,'scifi'))")},
      // Conditions listed where one is taken: all of them.
      {"select_of_two_conditions",
       with("select(Book, GT(year,1900), EQ(genre,'scifi'))"),
       {"1:7: warning [argument-count] fix 1:1+46=select(Book, "
        "AND(GT(year,1900),EQ(genre,'scifi')))"},
       {"select is given 3 arguments"},
       1,
       "input.txt",
       {},
       with("select(Book, AND(GT(year,1900),EQ(genre,'scifi')))")},
      {"select_of_three_conditions",
       with("select(Book, GT(year,1900), LT(year,2000), EQ(genre,'horror'))"),
       {"1:7: warning [argument-count] fix 1:1+62=select(Book, "
        "AND(GT(year,1900),AND(LT(year,2000),EQ(genre,'horror'))))"},
       {},
       1,
       "input.txt",
       {},
       with("select(Book, AND(GT(year,1900),AND(LT(year,2000),EQ(genre,'horror'))))")},
      // The conditions inside a selection of its own: the outer selection is the one mended.
      {"select_of_a_select_of_two_conditions",
       with("select(select(Book, GT(year,1900), EQ(genre,'scifi')))"),
       {"1:7: warning [argument-count] fix 1:1+54=select(Book, "
        "AND(GT(year,1900),EQ(genre,'scifi')))",
        "1:14: error [argument-count]"},
       {},
       2,
       "input.txt",
       {},
       with("select(Book, AND(GT(year,1900),EQ(genre,'scifi')))")},
      // A condition that names no attribute of the table: the run disproves the mend.
      {"select_of_two_conditions_that_fail",
       with("select(Book, GT(year,1900), EQ(town,'Szeged'))"),
       {"1:7: warning [argument-count]"},
       {},
       1},
  };
}

TEST(Check, SyntaxFindings) {
  for (const CheckCase& c : SyntaxCases()) RunCheckCase(c);
}

}  // namespace relalg_test
