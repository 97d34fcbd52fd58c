// Projection: relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// A projection's names against its table's attributes.
std::vector<CheckCase> ProjectionCases() {
  return {
      // E2.name2 is the renamed side's name2; E2.name, the other side's name, was not meant.
      {"project_qualified_by_rename_target",
       WithQuery("project(product(Employee, rename(Employee, E2(id2, name2, city2, salary2, "
                 "dept2))), E2.name2)"),
       {"1:85: error [project-unknown-attribute] fix 1:85+8=name2"},
       {"qualified names are not supported"},
       2,
       "input.txt",
       {},
       WithQuery("project(product(Employee, rename(Employee, E2(id2, name2, city2, salary2, "
                 "dept2))), name2)")},
      // E2.name is the target's name2, by position, never the first side's name.
      {"project_qualified_by_rename_target_not_its_name",
       WithQuery("project(product(Employee, rename(Employee, E2(id2, name2, city2, salary2, "
                 "dept2))), E2.name)"),
       {"1:85: error [project-unknown-attribute] fix 1:85+7=name2"},
       {"qualified names are not supported"},
       2,
       "input.txt",
       {},
       WithQuery("project(product(Employee, rename(Employee, E2(id2, name2, city2, salary2, "
                 "dept2))), name2)")},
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
       {"1:19: error [project-unknown-attribute] fix 1:19+4=name"},
       {"note: write name\n", "attributes id, name, city, salary, dept"},
       2,
       "input.txt",
       {},
       WithQuery("project(Employee, name)")},
      {"project_case_only",
       "project(Book, Title)\n\nBook(title char(20), year int)\n'Dune',1965\n",
       {"1:15: error [project-unknown-attribute] fix 1:15+5=title"},
       {"note: write title\n"},
       2,
       "input.txt",
       {},
       "project(Book, title)\n\nBook(title char(20), year int)\n'Dune',1965\n"},
      {"project_accent_only",
       "project(Diak, nev, varos)\n\nDiak(név char(20), város char(20))\n'Anna','Pécs'\n",
       {"1:15: error [project-unknown-attribute] fix 1:15+3=név",
        "1:20: error [project-unknown-attribute] fix 1:20+5=város"},
       {"note: write név\n", "note: write város\n"},
       2,
       "input.txt",
       {},
       "project(Diak, név, város)\n\nDiak(név char(20), város char(20))\n'Anna','Pécs'\n"},
      // Two attributes one edit away: both named, neither written.
      {"project_two_readings",
       "project(Shop, price)\n\nShop(price1 int, price2 int)\n1,2\n",
       {"1:15: error [project-unknown-attribute]"},
       {"note: did you mean 'price1' or 'price2'?\n"},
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
      // The names before the table, as a rename or selection is sometimes written: the table is
      // put first when the names are its attributes.
      {"project_names_before_table",
       WithQuery("project(name, city, select(Employee, EQ(dept,10)))"),
       {"1:9: error [arguments-swapped] fix 1:9+41=select(Employee, EQ(dept,10)), name, city"},
       {"project takes the table first: project(TABLE, NAMES)", "so relalg fails at 1:9:"},
       2, "input.txt", {},
       WithQuery("project(select(Employee, EQ(dept,10)), name, city)")},
      {"project_names_before_table_not_its_own",
       WithQuery("project(titel, Employee)"),
       {"1:9: error [unknown-table]"},
       {},
       2},
      // A list in brackets or with semicolons, as on paper or in another language.
      {"project_list_in_parentheses",
       WithQuery("project(Employee, (name, city))"),
       {"1:19: error [project-list-notation] fix 1:19+12=name, city"},
       {"with no brackets: project(TABLE, a, b)"},
       2, "input.txt", {},
       WithQuery("project(Employee, name, city)")},
      {"project_list_in_square_brackets",
       WithQuery("project(Employee, [name])"),
       {"1:19: error [project-list-notation] fix 1:19+6=name"},
       {},
       2, "input.txt", {},
       WithQuery("project(Employee, name)")},
      {"project_list_with_semicolons",
       WithQuery("project(Employee, name; city)"),
       {"1:19: error [project-list-notation] fix 1:19+10=name, city"},
       {},
       2, "input.txt", {},
       WithQuery("project(Employee, name, city)")},
      // Brackets inside a name are no list's: count(name) is not written countname.
      {"project_function_of_a_name",
       "project(R, count(name))\n\nR(id int, countname char(9))\n1,'x'\n",
       {"1:12: error [project-unknown-attribute]"},
       {},
       2},
      // Without its brackets the list still fails: each name is named as relalg reads it.
      {"project_list_in_parentheses_misspelt",
       WithQuery("project(Employee, (nmae, city))"),
       {"1:19: error [project-unknown-attribute]", "1:26: error [project-unknown-attribute]"},
       {},
       2},
      // An attribute asked for by the name a rename below replaced: the name it gave.
      {"project_old_name_after_rename",
       WithQuery("project(select(rename(Department, D2(did, label)), GT(did,10)), title)"),
       {"1:65: error [project-unknown-attribute] fix 1:65+5=label"},
       {"the rename gave 'label' in place of 'title'"},
       2, "input.txt", {},
       WithQuery("project(select(rename(Department, D2(did, label)), GT(did,10)), label)")},
      // A product moves the attributes: which one was meant is not certain.
      {"project_old_name_after_product_of_rename",
       WithQuery("project(product(rename(Department, D2(did, label)), Empty), title)"),
       {"1:61: error [project-unknown-attribute]"},
       {},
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
