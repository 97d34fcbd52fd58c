// Shapes: relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// Union and minus of tables whose attributes differ.
std::vector<CheckCase> ShapesCases() {
  return {
      {"union_shapes",
       WithQuery("union(Employee, Department)"),
       {"1:1: error [shapes-differ]"},
       {"first:  Employee(id int, name char(20)", "second: Department(id int, title char(20))"},
       2},
  };
}

TEST(Check, ShapeFindings) {
  for (const CheckCase& c : ShapesCases()) RunCheckCase(c);
}

}  // namespace relalg_test
