// Conditions and operators written by their meaning, as on paper or in another notation.
#include <gtest/gtest.h>

#include "check/written_by_meaning.h"
#include "check_cases.h"

namespace relalg_test {

// Conditions and operators written by their meaning: on paper (infix), or in another language.
std::vector<CheckCase> MeaningCases() {
  const std::string library =
      "\n\nBook(isbn int, title char(30), genre char(10), year int)\n"
      "1,'Dune','scifi',1965\n2,'It','horror',1986\n3,'Emma','classic',1815\n\n"
      "Loan(isbn int, reader char(10), town char(10))\n1,'Anna','Szeged'\n2,'Bela','Budapest'\n";
  return {
      // Correct queries that hold signs and connective words only inside literals.
      {"correct_sign_in_literal",
       WithQuery("select(Employee, OR(EQ(name,'a = b'),NEQ(city,'x OR y')))"),
       {},
       {},
       0},
      // relalg reads "1980) OR EQ(genre,'horror'" as the number 1980 and runs.
      {"infix_or_after_comparison",
       "select(Book, GT(year,1980) OR EQ(genre,'horror'))" + library,
       {"1:28: warning [infix-logic] fix 1:14+35=OR(GT(year,1980),EQ(genre,'horror'))"},
       {"relalg reads \"1980) OR EQ(genre,'horror'\" as the number 1980"},
       1},
      {"infix_or_after_and",
       WithQuery("select(Employee, AND(EQ(dept,10),GT(salary,2600)) OR EQ(city,'Budapest'))"),
       {"1:51: warning [infix-logic] fix 1:18+55=OR(AND(EQ(dept,10),GT(salary,2600)),"
        "EQ(city,'Budapest'))"},
       {},
       1},
      {"infix_or_before_parentheses",
       WithQuery("select(Employee, GT(salary,3000) OR (city = 'Szeged' AND dept = 10))"),
       {"1:34: warning [infix-logic] fix 1:18+50=OR(GT(salary,3000),AND(EQ(city,'Szeged'),"
        "EQ(dept,10)))"},
       {},
       1},
      {"infix_or_after_text_comparison",
       WithQuery("select(Employee, EQ(city,'Budapest') OR GT(salary,2600))"),
       {"1:38: warning [infix-logic] fix 1:18+38=OR(EQ(city,'Budapest'),GT(salary,2600))"},
       {"as one text literal"},
       1},
      {"infix_and_of_infix_comparisons",
       WithQuery("select(Employee, salary > 2000 AND city = 'Szeged')"),
       {"1:32: error [infix-logic] fix 1:18+33=AND(GT(salary,2000),EQ(city,'Szeged'))"},
       {"so relalg fails at 1:18"},
       2},
      {"infix_not",
       WithQuery("select(Employee, NOT EQ(city,'Szeged'))"),
       {"1:18: warning [infix-logic] fix 1:18+21=NOT(EQ(city,'Szeged'))"},
       {"as an unknown keyword: every row passes"},
       1},
      // AND and OR side by side: the nesting meant is not certain.
      {"infix_and_or_mixed",
       WithQuery("select(Employee, dept = 10 OR dept = 20 AND salary > 3000)"),
       {"1:28: error [infix-logic]"},
       {"nest them as meant"},
       2},
      // The prefix form would fail (no attribute nmae): named, with no fix.
      {"infix_or_without_fix",
       WithQuery("select(Employee, EQ(nmae,'x') OR EQ(city,'y'))"),
       {"1:31: error [infix-logic]"},
       {"in prefix form it is OR(EQ(nmae,'x'),EQ(city,'y'))"},
       2},
      {"infix_comparison",
       "select(Loan, town > 'Szeged')" + library,
       {"1:19: error [infix-comparison] fix 1:14+15=GT(town,'Szeged')"},
       {"note: write GT(town,'Szeged')"},
       2},
      {"infix_comparisons_in_prefix_and",
       WithQuery("select(Employee, AND(dept <> 10, id == 2))"),
       // Either alone leaves the other to fail on the rows it lets through: both fixes write both.
       {"1:27: error [infix-comparison] fix 1:22+10=NEQ(dept,10) & 1:34+7=EQ(id,2)",
        "1:37: warning [infix-comparison] fix 1:34+7=EQ(id,2) & 1:22+10=NEQ(dept,10)"},
       {},
       2},
      {"infix_comparison_unreached",
       WithQuery("select(Empty, name = 'x')"),
       {"1:20: warning [infix-comparison] fix 1:15+10=EQ(name,'x')"},
       {},
       1},
      {"sign_for_comma",
       WithQuery("select(Employee, EQ(city='Szeged'))"),
       {"1:25: error [sign-for-comma] fix 1:18+17=EQ(city,'Szeged')"},
       {},
       2},
      // The signs of logic as on paper.
      {"logic_sign_and",
       WithQuery("select(Employee, EQ(city,'Szeged') \u2227 GT(salary,2600))"),
       {"1:36: warning [infix-logic] fix 1:18+37=AND(EQ(city,'Szeged'),GT(salary,2600))"},
       {"\u2227 between two conditions is not read as AND", "as one text literal"},
       1, "input.txt", {},
       WithQuery("select(Employee, AND(EQ(city,'Szeged'),GT(salary,2600)))")},
      {"logic_sign_or_of_infix_comparisons",
       WithQuery("select(Employee, dept = 20 \u2228 salary > 2600)"),
       {"1:28: error [infix-logic] fix 1:18+27=OR(EQ(dept,20),GT(salary,2600))"},
       {"\u2228 between two conditions is not read as OR"},
       2, "input.txt", {},
       WithQuery("select(Employee, OR(EQ(dept,20),GT(salary,2600)))")},
      {"logic_sign_not",
       WithQuery("select(Employee, \u00acEQ(city,'Szeged'))"),
       {"1:18: warning [infix-logic] fix 1:18+19=NOT(EQ(city,'Szeged'))"},
       {"\u00ac before a condition is not read as NOT"},
       1, "input.txt", {},
       WithQuery("select(Employee, NOT(EQ(city,'Szeged')))")},
      // A text in other quotes is written in single ones by the prefix form.
      {"infix_with_hungarian_quotes",
       WithQuery("select(Employee, city = \xE2\x80\x9ESzeged\xE2\x80\x9D \u2228 dept = 20)"),
       {"1:38: error [infix-logic] fix 1:18+33=OR(EQ(city,'Szeged'),EQ(dept,20))"},
       {},
       2, "input.txt", {},
       WithQuery("select(Employee, OR(EQ(city,'Szeged'),EQ(dept,20)))")},
      {"correct_logic_signs_in_literal",
       WithQuery("select(Employee, EQ(name,'\u00ac a \u2227 b'))"),
       {},
       {},
       0},
      // Arguments in the wrong order: the table belongs first.
      {"rename_target_first",
       WithQuery("rename(D2(did, dtitle), Department)"),
       {"1:8: error [arguments-swapped] fix 1:8+27=Department, D2(did, dtitle)"},
       {"rename takes the table first"},
       2, "input.txt", {},
       WithQuery("rename(Department, D2(did, dtitle))")},
      {"select_condition_first",
       WithQuery("project(select(OR(EQ(dept,20),GT(salary,2600)), Employee), name)"),
       {"1:16: error [arguments-swapped] fix 1:16+41=Employee, OR(EQ(dept,20),GT(salary,2600))"},
       {"select takes the table first"},
       2, "input.txt", {},
       WithQuery("project(select(Employee, OR(EQ(dept,20),GT(salary,2600))), name)")},
      // Swapped, and the condition fails on the table: named, with no fix.
      {"select_condition_first_that_fails",
       WithQuery("select(EQ(nmae,'x'), Employee)"),
       {"1:8: error [arguments-swapped]"},
       {},
       2},
      // Set operators and joins written between their operands, as on paper or in SQL.
      {"infix_union",
       WithQuery("project(Employee, city) \u222a project(Department, title)"),
       {"1:25: error [infix-set-operator] fix 1:1+54=union(project(Employee, city), "
        "project(Department, title))"},
       {"\u222a is written union(A, B)", "so relalg fails at 1:19: project asks for"},
       2, "input.txt", {},
       WithQuery("union(project(Employee, city), project(Department, title))")},
      {"infix_minus_ascii",
       WithQuery("project(Employee, id) - project(Department, id)"),
       {"1:23: error [infix-set-operator] fix 1:1+47=minus(project(Employee, id), "
        "project(Department, id))"},
       {"- is written minus(A, B)"},
       2, "input.txt", {},
       WithQuery("minus(project(Employee, id), project(Department, id))")},
      {"infix_union_word",
       WithQuery("project(Employee, name) UNION project(Empty, name)"),
       {"1:25: error [infix-set-operator] fix 1:1+50=union(project(Employee, name), "
        "project(Empty, name))"},
       {},
       2, "input.txt", {},
       WithQuery("union(project(Employee, name), project(Empty, name))")},
      // A chain is read from the left.
      {"infix_chain",
       WithQuery("project(Employee, dept) UNION project(Department, id) EXCEPT "
                 "project(Employee, dept)"),
       {"1:25: error [infix-set-operator] fix 1:1+84=minus(union(project(Employee, dept), "
        "project(Department, id)), project(Employee, dept))"},
       {},
       2, "input.txt", {},
       WithQuery("minus(union(project(Employee, dept), project(Department, id)), "
                 "project(Employee, dept))")},
      // relalg has no intersection: it is written with minus, when that runs.
      {"infix_intersection",
       WithQuery("project(Employee, dept) \u2229 project(Department, id)"),
       {"1:25: error [infix-set-operator] fix 1:1+51=minus(project(Employee, dept), "
        "minus(project(Employee, dept), project(Department, id)))"},
       {"relalg has no intersection"},
       2, "input.txt", {},
       WithQuery("minus(project(Employee, dept), minus(project(Employee, dept), "
                 "project(Department, id)))")},
      {"infix_product",
       WithQuery("project(Department, title) \u00d7 project(Employee, name)"),
       {"1:28: error [infix-set-operator] fix 1:1+53=product(project(Department, title), "
        "project(Employee, name))"},
       {},
       2, "input.txt", {},
       WithQuery("product(project(Department, title), project(Employee, name))")},
      {"infix_natural_join",
       "Book \u22c8 Loan" + library,
       {"1:6: error [infix-set-operator] fix 1:1+13=select(product(Book, rename(Loan, "
        "Loan(Loan_isbn, reader, town))), EQ(isbn,Loan_isbn))"},
       {"relalg has no join"},
       2, "input.txt", {},
       "select(product(Book, rename(Loan, Loan(Loan_isbn, reader, town))), EQ(isbn,Loan_isbn))" +
           library},
      {"infix_join_on",
       "Book JOIN Reader ON EQ(isbn,loaned)\n\nBook(isbn int, title char(30))\n1,'Dune'\n"
       "\nReader(name char(10), loaned int)\n'Anna',1\n",
       {"1:6: error [infix-set-operator] fix 1:1+35=select(product(Book, Reader), "
        "EQ(isbn,loaned))"},
       {},
       2},
      // Inside a table argument: one relalg reads as no table, or one it fails in.
      {"infix_union_as_argument",
       WithQuery("project(Employee \u222a Employee, name)"),
       {"1:18: error [infix-set-operator] fix 1:9+21=union(Employee, Employee)"},
       {},
       2, "input.txt", {},
       WithQuery("project(union(Employee, Employee), name)")},
      {"infix_minus_of_applications_as_argument",
       WithQuery("project(project(Employee, id, name) - project(Empty, id, name), name)"),
       {"1:37: error [infix-set-operator] fix 1:9+54=minus(project(Employee, id, name), "
        "project(Empty, id, name))"},
       {},
       2, "input.txt", {},
       WithQuery("project(minus(project(Employee, id, name), project(Empty, id, name)), name)")},
      // The mended query names a table only it names, and selects: tried with its tables loaded
      // again, it runs in the first and fails on rows in the second.
      {"infix_union_with_selection_loaded_again",
       WithQuery("project(Employee, name) \u222a project(select(Department, GT(id,10)), title)"),
       {"1:25: error [infix-set-operator] fix 1:1+73=union(project(Employee, name), "
        "project(select(Department, GT(id,10)), title))"},
       {},
       2, "input.txt", {},
       WithQuery("union(project(Employee, name), project(select(Department, GT(id,10)), title))")},
      {"infix_union_with_selection_that_fails",
       WithQuery("project(Employee, name) \u222a project(select(Department, GT(id,title)), title)"),
       {"1:25: error [infix-set-operator]"},
       {},
       2},
      // relalg runs, ignoring the text after the last ")": the fix, proven over the headers
      // (only it names Empty), is kept for a run that succeeds too.
      {"infix_minus_after_a_query_that_runs",
       WithQuery("project(Employee, id, name) - Empty"),
       {"1:29: warning [infix-set-operator] fix 1:1+35=minus(project(Employee, id, name), Empty)"},
       {},
       1, "input.txt", {},
       WithQuery("minus(project(Employee, id, name), Empty)")},
      // Named, with no fix: a union the run shows to fail, and an operator relalg lacks.
      {"infix_union_of_other_shapes",
       WithQuery("project(Employee, id) \u222a project(Department, title)"),
       {"1:23: error [infix-set-operator]"},
       {},
       2},
      {"infix_division",
       WithQuery("Employee \u00f7 Department"),
       {"1:10: error [infix-set-operator]"},
       {"relalg has no division"},
       2},
      // Signs and words of set operators inside a correct query's literals and names.
      {"correct_set_signs_in_literals",
       WithQuery("select(Employee, OR(EQ(name,'a - b'),EQ(city,'x UNION y')))"),
       {},
       {},
       0},
      // Keywords of other languages.
      {"keyword_ge",
       WithQuery("select(Employee, AND(GE(salary,2800),LEQ(id,3)))"),
       {"1:22: warning [unknown-condition-keyword] fix 1:22+2=GTE",
        "1:38: warning [unknown-condition-keyword] fix 1:38+3=LTE"},
       {},
       1},
      {"keyword_ne", WithQuery("select(Employee, NE(dept,10))"),
       {"1:18: warning [unknown-condition-keyword] fix 1:18+2=NEQ"}, {}, 1},
      {"keyword_neq_is_right", WithQuery("select(Employee, NEQ(dept,10))"), {}, {}, 0},
      // Operators of relational algebra by their meaning.
      {"operator_natural_join",
       "natural_join(Book, Loan)" + library,
       {"1:1: error [unknown-operator] fix 1:1+24=select(product(Book, rename(Loan, "
        "Loan(Loan_isbn, reader, town))), EQ(isbn,Loan_isbn))"},
       {},
       2},
      {"operator_theta_join",
       "theta_join(Book, Reader, EQ(isbn,loaned))\n\nBook(isbn int, title char(30))\n1,'Dune'\n"
       "\nReader(name char(10), loaned int)\n'Anna',1\n",
       {"1:1: error [unknown-operator] fix 1:1+41=select(product(Book, Reader), EQ(isbn,loaned))"},
       {},
       2},
      {"operator_intersect_of_other_shapes",
       WithQuery("intersect(Employee, Department)"),
       {"1:1: error [unknown-operator]"},
       {"minus(R, minus(R, S))"},
       2},
      {"operator_divide",
       WithQuery("divide(Employee, Department)"),
       {"1:1: error [unknown-operator]"},
       {"there is no division"},
       2},
      {"operator_sigma", WithQuery("sigma(Employee, EQ(id,1))"),
       {"1:1: error [unknown-operator] fix 1:1+5=select"}, {}, 2},
      {"operator_greek_pi", WithQuery("\xCF\x80(Employee, name)"),
       {"1:1: error [unknown-operator] fix 1:1+2=project"}, {}, 2},
      {"operator_rho", WithQuery("rho(Department, D(did, title))"),
       {"1:1: error [unknown-operator] fix 1:1+3=rename"}, {}, 2},
      {"operator_greek_sigma_condition_first",
       WithQuery("\xCF\x83(EQ(id,1), Employee)"),
       {"1:1: error [unknown-operator] fix 1:1+22=select(Employee, EQ(id,1))"},
       {},
       2},
      // The target first, as a subscript is read: the fix puts the table first as well.
      {"operator_greek_rho_target_first",
       WithQuery("\xCF\x81(D(did, title), Department)"),
       {"1:1: error [unknown-operator] fix 1:1+29=rename(Department, D(did, title))"},
       {"with the table first"},
       2,
       "input.txt",
       {},
       WithQuery("rename(Department, D(did, title))")},
      // Neither a table nor a target first: renaming the operator alone would still fail.
      {"operator_greek_rho_condition_first",
       WithQuery("\xCF\x81(EQ(id,1), Department)"),
       {"1:1: error [unknown-operator]"},
       {"with the table first"},
       2},
      // The names first, as a subscript is read: the table put first, the names after it.
      {"operator_greek_pi_names_first",
       WithQuery("\xCF\x80(name, Employee)"),
       {"1:1: error [unknown-operator] fix 1:1+18=project(Employee, name)"},
       {"with the table first"},
       2, "input.txt", {},
       WithQuery("project(Employee, name)")},
      {"operator_pi_names_first_of_a_query",
       WithQuery("pi(name, id, select(Employee, GT(salary,2600)))"),
       {"1:1: error [unknown-operator] fix 1:1+47=project(select(Employee, GT(salary,2600)), "
        "name, id)"},
       {},
       2, "input.txt", {},
       WithQuery("project(select(Employee, GT(salary,2600)), name, id)")},
      // Names first of a table that does not exist: no reading runs.
      {"operator_pi_names_first_of_no_table",
       WithQuery("\xCF\x80(name, Employe)"),
       {"1:1: error [unknown-operator]"},
       {"with the table first"},
       2},
      // Other names of the product, the difference and the union, and the signs of set theory
      // written as a function's name: the keyword written in, when the mended query runs.
      {"operator_cross", WithQuery("cross(Department, Empty)"),
       {"1:1: error [unknown-operator] fix 1:1+5=product"}, {"a Cartesian product is"}, 2,
       "input.txt", {}, WithQuery("product(Department, Empty)")},
      {"operator_times_inside_a_query",
       WithQuery("project(select(times(Employee, Department), EQ(dept,id)), name)"),
       {"1:16: error [unknown-operator] fix 1:16+5=product"}, {}, 2},
      {"operator_difference",
       WithQuery("difference(project(Employee, id, name), Empty)"),
       {"1:1: error [unknown-operator] fix 1:1+10=minus"}, {"a difference is minus(R, S)"}, 2,
       "input.txt", {}, WithQuery("minus(project(Employee, id, name), Empty)")},
      {"operator_except_of_other_shapes",
       WithQuery("except(Employee, Department)"),
       {"1:1: error [unknown-operator]"}, {"a difference is minus(R, S)"}, 2},
      {"operator_union_sign_as_name",
       WithQuery("\xE2\x88\xAA(project(Employee, name), project(Department, title))"),
       {"1:1: error [unknown-operator] fix 1:1+3=union"}, {}, 2, "input.txt", {},
       WithQuery("union(project(Employee, name), project(Department, title))")},
      {"operator_intersect_of_queries",
       WithQuery("intersect(project(Employee, dept), project(Department, id))"),
       {"1:1: error [unknown-operator] fix 1:1+59=minus(project(Employee, dept), "
        "minus(project(Employee, dept), project(Department, id)))"},
       {}, 2, "input.txt", {},
       WithQuery("minus(project(Employee, dept), minus(project(Employee, dept), "
                 "project(Department, id)))")},
      {"operator_intersect_of_queries_of_other_shapes",
       WithQuery("intersection(project(Employee, name), project(Department, id))"),
       {"1:1: error [unknown-operator]"}, {"minus(R, minus(R, S))"}, 2},
      // The signs of set operators typed in ASCII between the operands.
      {"infix_letter_x",
       WithQuery("Department x Empty"),
       {"1:12: error [infix-set-operator] fix 1:1+18=product(Department, Empty)"}, {}, 2,
       "input.txt", {}, WithQuery("product(Department, Empty)")},
      {"infix_asterisk_as_argument",
       "project(select(Book * Reader, EQ(isbn,loaned)), name)\n\nBook(isbn int, title char(30))\n"
       "1,'Dune'\n\nReader(name char(10), loaned int)\n'Anna',1\n",
       {"1:21: error [infix-set-operator] fix 1:16+13=product(Book, Reader)"}, {}, 2,
       "input.txt", {},
       "project(select(product(Book, Reader), EQ(isbn,loaned)), name)\n\nBook(isbn int, title "
       "char(30))\n1,'Dune'\n\nReader(name char(10), loaned int)\n'Anna',1\n"},
      // "*" is the natural join in some books: where the operands share a name, the two readings
      // give other rows, and neither is certain.
      {"infix_asterisk_of_tables_that_share_a_name",
       WithQuery("project(select(Employee * Department, EQ(dept,id)), name)"),
       {"1:25: error [infix-set-operator]"}, {"the product in some books and the natural join"},
       2},
      {"textbook_asterisk_of_tables_that_share_a_name",
       "\u03c0_title(Book * Loan)" + library,
       {"1:1: error [textbook-notation]"},
       {"the natural join in others", "in this language it is project(product(Book, Loan), title)"},
       2},
      {"infix_plus_after_a_query_that_runs",
       WithQuery("project(Employee, id, name) + Empty"),
       {"1:29: warning [infix-set-operator] fix 1:1+35=union(project(Employee, id, name), Empty)"},
       {}, 1, "input.txt", {}, WithQuery("union(project(Employee, id, name), Empty)")},
      {"infix_cross_word",
       WithQuery("Department CROSS Empty"),
       {"1:12: error [infix-set-operator] fix 1:1+22=product(Department, Empty)"}, {}, 2},
      // A table named x is an operand, not a sign: two tables side by side read as no chain.
      {"infix_x_that_is_a_table",
       "Department x Empty\n\nDepartment(id int)\n1\n\nx(a int)\n2\n\nEmpty(b int)\n",
       {"1:1: error [unknown-table]"}, {}, 2},
      {"correct_tables_named_x_and_cross",
       "product(x, cross)\n\nx(a int)\n2\n\ncross(b int)\n3\n", {}, {}, 0},
      {"correct_attribute_named_x",
       WithQuery("project(rename(Department, D(x, times)), x)"), {}, {}, 0},
      // Operators of textbook notation, their subscripts after "_": read whole, with the
      // conditions of their subscripts written as on paper and the operators inside them.
      {"textbook_projection_of_selection",
       WithQuery("\u03c0_name(\u03c3_salary>2600(Employee))"),
       {"1:1: error [textbook-notation] fix 1:1+33=project(select(Employee, GT(salary,2600)), "
        "name)"},
       {"'\u03c0_name' is textbook notation; the subscript is an argument: "
        "project(TABLE, name)",
        "so relalg fails at 1:1"},
       2, "input.txt", {}, WithQuery("project(select(Employee, GT(salary,2600)), name)")},
      {"textbook_rename_and_product_inside",
       WithQuery("\u03c0_name,title(\u03c3_dept=did(Employee \u00d7 "
                 "\u03c1_D(did, title)(Department)))"),
       {"1:1: error [textbook-notation] fix 1:1+68=project(select(product(Employee, "
        "rename(Department, D(did, title))), EQ(dept,did)), name, title)"},
       {},
       2, "input.txt", {},
       WithQuery("project(select(product(Employee, rename(Department, D(did, title))), "
                 "EQ(dept,did)), name, title)")},
      {"textbook_subscript_after_a_space", WithQuery("\u03c0 city (Employee)"),
       {"1:1: error [textbook-notation] fix 1:1+18=project(Employee, city)"}, {}, 2,
       "input.txt", {}, WithQuery("project(Employee, city)")},
      // One operator's operand the next one, with no parentheses between them: each applies to
      // what follows it, before any set operator.
      {"textbook_operators_side_by_side",
       WithQuery("\u03c0_name \u03c3_dept=10 (Employee) \u222a \u03c0_name(Empty)"),
       {"1:1: error [textbook-notation] fix 1:1+48=union(project(select(Employee, EQ(dept,10)), "
        "name), project(Empty, name))"},
       {}, 2, "input.txt", {},
       WithQuery("union(project(select(Employee, EQ(dept,10)), name), project(Empty, name))")},
      {"textbook_subscript_in_braces", WithQuery("pi_{name}(Employee)"),
       {"1:1: error [textbook-notation] fix 1:1+19=project(Employee, name)"}, {}, 2},
      {"textbook_condition_in_prefix_form", WithQuery("sigma_EQ(dept,10)(Employee)"),
       {"1:1: error [textbook-notation] fix 1:1+27=select(Employee, EQ(dept,10))"}, {}, 2},
      // Inside a query of this language: the fix writes the piece alone anew.
      {"textbook_selection_as_an_argument",
       WithQuery("project(\u03c3_city='Szeged' \u2227 dept=10(Employee), name)"),
       {"1:9: error [textbook-notation] fix 1:9+38=select(Employee, "
        "AND(EQ(city,'Szeged'),EQ(dept,10)))"},
       // Too long for the first line with its subscript: the general form.
       {"\"\u03c3_city='Szeged' \u2227 dept=10\" is textbook notation; the subscript is an "
        "argument: select(TABLE, CONDITION)"},
       2, "input.txt", {},
       WithQuery("project(select(Employee, AND(EQ(city,'Szeged'),EQ(dept,10))), name)")},
      {"textbook_set_operator_between",
       WithQuery("\u03c0_id(Employee) - \u03c0_id(Department)"),
       {"1:1: error [textbook-notation] fix 1:1+35=minus(project(Employee, id), "
        "project(Department, id))"},
       {}, 2},
      // The mended query fails (no attribute nmae): named, the query in this language a note.
      {"textbook_that_does_not_run", WithQuery("\u03c0_nmae(Employee)"),
       {"1:1: error [textbook-notation]"}, {"in this language it is project(Employee, nmae)"}, 2},
      // ... and a table's name misspelt: the query in this language a note, the name mended next.
      {"textbook_over_a_misspelt_table", WithQuery("\u03c0_name(\u03c3_dept=10(Employe))"),
       {"1:1: error [textbook-notation]"},
       {"in this language it is project(select(Employe, EQ(dept,10)), name)"}, 2},
      // A rename of the table alone: its attributes keep their names, as its header gives them.
      {"textbook_rename_of_the_table_alone",
       WithQuery("project(\u03c1_D(Department), title)"),
       {"1:9: error [textbook-notation] fix 1:9+16=rename(Department, D(id, title))"},
       {"rename(TABLE, D(NAMES))"}, 2, "input.txt", {},
       WithQuery("project(rename(Department, D(id, title)), title)")},
      // AND and OR side by side in the subscript: no certain reading, no word of textbook.
      {"textbook_condition_of_no_certain_nesting",
       WithQuery("\u03c3_dept=10 \u2227 id>1 \u2228 id=3(Employee)"),
       {"1:1: error [unknown-table]"}, {}, 2},
      {"textbook_over_a_sign_written_as_a_name",
       WithQuery("\u03c0_name(\u222a(Employee, Employee))"),
       {"1:1: error [textbook-notation] fix 1:1+32=project(union(Employee, Employee), name)"}, {},
       2},
      // Names that look like textbook operators in a correct query: nothing to say.
      {"correct_names_like_subscripts",
       WithQuery("project(rename(Employee, E(pi_a, sigma_b, c, d, e)), pi_a)"), {}, {}, 0},
      // ... and no fix where the table is no table's name: "write rename" alone would leave the
      // arguments in an order rename cannot read.
      {"operator_greek_rho_target_first_of_a_query",
       WithQuery("\xCF\x81(D(did, title), select(Department, EQ(id,10)))"),
       {"1:1: error [unknown-operator]"},
       {"with the table first"},
       2},
  };
}

TEST(Check, WrittenByMeaning) {
  for (const CheckCase& c : MeaningCases()) RunCheckCase(c);
}

// The reading of textbook notation keeps to its budgets: nested deeper than `deepest`, or longer
// than `longest`, a query is not read, and within them it is read whole.
TEST(Check, TextbookReadingKeepsToItsBudgets) {
  const TableHeader header({{"a", "int"}});
  const TableHeaderLookup table = [&](std::string_view name) {
    return name == "R" ? &header : nullptr;
  };
  auto nested = [](int depth) {
    std::string query = "R";
    for (int i = 0; i < depth; ++i) query = "\u03c3_a=1(" + query + ")";
    return query;
  };
  const std::optional<TextbookQuery> within = TextbookQueryOf(nested(50), table, 4096, 100);
  ASSERT_TRUE(within.has_value());
  std::string meant = "R";
  for (int i = 0; i < 50; ++i) meant = "select(" + meant + ", EQ(a,1))";
  EXPECT_EQ(within->query, meant);
  EXPECT_FALSE(TextbookQueryOf(nested(150), table, 1 << 16, 100).has_value());
  EXPECT_FALSE(TextbookQueryOf(nested(50), table, 100, 100).has_value());
}

}  // namespace relalg_test
