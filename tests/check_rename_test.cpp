// Rename: relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// A rename's target: its new name and one name per attribute.
std::vector<CheckCase> RenameCases() {
  return {
      // A target without its parentheses: the table's own names, or the names written after it.
      {"rename_table_name_alone",
       WithQuery("project(rename(Department, D2), title)"),
       {"1:28: error [rename-without-parenthesis] fix 1:28+2=D2(id, title)"},
       {"write D2(id, title)"},
       2, "input.txt", {},
       WithQuery("project(rename(Department, D2(id, title)), title)")},
      {"rename_names_without_parentheses",
       WithQuery("project(rename(Department, D2 did, dtitle), dtitle)"),
       {"1:28: error [rename-without-parenthesis] fix 1:28+14=D2(did, dtitle)"},
       {},
       2, "input.txt", {},
       WithQuery("project(rename(Department, D2(did, dtitle)), dtitle)")},
      // The names after a comma, or in square brackets.
      {"rename_names_after_a_comma",
       WithQuery("project(rename(Department, D2, did, dtitle), dtitle)"),
       {"1:28: error [rename-without-parenthesis] fix 1:28+15=D2(did, dtitle)"},
       {},
       2, "input.txt", {},
       WithQuery("project(rename(Department, D2(did, dtitle)), dtitle)")},
      {"rename_names_in_square_brackets",
       WithQuery("project(rename(Department, D2[did, dtitle]), dtitle)"),
       {"1:28: error [rename-without-parenthesis] fix 1:28+15=D2(did, dtitle)"},
       {},
       2, "input.txt", {},
       WithQuery("project(rename(Department, D2(did, dtitle)), dtitle)")},
      {"rename_too_few_names_in_square_brackets",
       WithQuery("rename(Department, D2[did])"),
       {"1:20: error [rename-without-parenthesis]"},
       {},
       2},
      // Names for fewer attributes than the table has: no target is certain.
      {"rename_too_few_names_without_parentheses",
       WithQuery("rename(Department, D2 did)"),
       {"1:20: error [rename-without-parenthesis]"},
       {},
       2},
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
