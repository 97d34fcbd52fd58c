// Rename: relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// A rename's target: its new name and one name per attribute.
std::vector<CheckCase> RenameCases() {
  return {
      {"rename_too_few",
       WithQuery("rename(Department, D(x))"),
       {"1:20: error [rename-too-few-names]"},
       {},
       2},
      {"rename_surplus_and_spaced_names",
       WithQuery("rename(Department, D (did ,title,x))"),
       {"1:20: warning [rename-table-name-space] fix 1:20+2=D",
        "1:23: warning [rename-attribute-space] fix 1:23+4=did",
        "1:34: warning [rename-surplus-names]"},
       {},
       1,
       "input.txt",
       {},
       WithQuery("rename(Department, D(did,title))")},
  };
}

TEST(Check, RenameFindings) {
  for (const CheckCase& c : RenameCases()) RunCheckCase(c);
}

}  // namespace relalg_test
