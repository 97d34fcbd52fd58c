// Table and operator names: relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// Pieces that name no table, and operator names that are no keyword.
std::vector<CheckCase> TableNamesCases() {
  return {
      {"operator_capitalised",
       WithQuery("Select(Employee, EQ(id,1))"),
       {"1:1: error [unknown-operator] fix 1:1+6=select"},
       {"note: write select\n"},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
      // A space before "(" is skipped: re-casing the keyword mends it.
      {"operator_capitalised_before_a_space",
       WithQuery("Select (Employee, EQ(id,1))"),
       {"1:1: error [unknown-operator] fix 1:1+6=select"},
       {},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
      // SQL: re-casing the keyword alone leaves a query relalg cannot read, so no fix.
      {"operator_capitalised_sql",
       WithQuery("SELECT name FROM Employee, Department WHERE id = dept"),
       {"1:1: error [unknown-operator]"},
       {"'select' takes its arguments in parentheses"},
       2},
      {"operator_join",
       WithQuery("join(Employee, Department)"),
       {"1:1: error [unknown-operator] fix 1:1+26=select(product(Employee, rename(Department, "
        "Department(Department_id, title))), EQ(id,Department_id))"},
       {"select(product(R, S), EQ(a,b))"},
       2},
      {"operator_intersect",
       WithQuery("intersect(Department, Department)"),
       {"1:1: error [unknown-operator] fix 1:1+33=minus(Department, minus(Department, Department))"},
       {"minus(R, minus(R, S))"},
       2},
      {"table_misspelt",
       WithQuery("select(Employe, EQ(id,1))"),
       {"1:8: error [unknown-table]"},
       {"did you mean 'Employee'?"},
       2},
      {"table_with_space",
       WithQuery("minus(Department ,Department)"),
       {"1:7: error [unknown-table] fix 1:7+11=Department"},
       {"write Department"},
       2,
       "input.txt",
       {},
       WithQuery("minus(Department,Department)")},
      {"table_after_tab",
       WithQuery("select(\tEmployee, EQ(id,1))"),
       {"1:8: error [unknown-table] fix 1:8+9=Employee"},
       {"the white space beside the name"},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
  };
}

TEST(Check, TableNameFindings) {
  for (const CheckCase& c : TableNamesCases()) RunCheckCase(c);
}

}  // namespace relalg_test
