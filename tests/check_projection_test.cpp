// Projection: relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// A projection's names against its table's attributes.
std::vector<CheckCase> ProjectionCases() {
  return {
      // "*" for every attribute: the list of them.
      {"project_star",
       WithQuery("project(select(Department, GT(id,10)), *)"),
       {"1:40: error [project-unknown-attribute] fix 1:40+1=id, title"},
       {"relalg has no \"*\""},
       2, "input.txt", {},
       WithQuery("project(select(Department, GT(id,10)), id, title)")},
      // Among other names it is a slip of another kind: named, with no fix.
      {"project_star_among_names",
       WithQuery("project(Employee, id, *)"),
       {"1:23: error [project-unknown-attribute]"},
       {},
       2},
      {"project_unknown_name",
       WithQuery("project(Employee, nmae)"),
       {"1:19: error [project-unknown-attribute]"},
       {"did you mean 'name'?", "attributes id, name, city, salary, dept"},
       2},
      {"project_name_with_space",
       WithQuery("project(Employee, name ,id)"),
       {"1:19: error [project-unknown-attribute] fix 1:19+5=name"},
       {"write name"},
       2,
       "input.txt",
       {},
       WithQuery("project(Employee, name,id)")},
      {"project_no_name",
       WithQuery("project(Employee, )"),
       {"1:1: error [project-no-attribute]"},
       {"attributes id, name"},
       2},
      {"shared_name_projection",
       WithQuery("project(product(Employee, Department), id)"),
       {"1:40: warning [shared-attribute-name]"},
       {},
       1},
  };
}

TEST(Check, ProjectionFindings) {
  for (const CheckCase& c : ProjectionCases()) RunCheckCase(c);
}

}  // namespace relalg_test
