// Table and operator names: relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include <string>

#include "check/checker.h"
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
      // SQL, read as SQL: re-casing the keyword alone would leave a query relalg cannot read,
      // and 'id' alone is an attribute of both tables.
      {"operator_capitalised_sql",
       WithQuery("SELECT name FROM Employee, Department WHERE id = dept"),
       {"1:1: error [sql-query]"},
       {"'id' is an attribute of more than one table of FROM"},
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
      // One plausible reading, and the query runs with it: the guess is a fix.
      {"table_misspelt",
       WithQuery("select(Employe, EQ(id,1))"),
       {"1:8: error [unknown-table] fix 1:8+7=Employee"},
       {"note: write Employee\n"},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
      {"table_case_only",
       WithQuery("project(employee, name)"),
       {"1:9: error [unknown-table] fix 1:9+8=Employee"},
       {"note: write Employee\n"},
       2,
       "input.txt",
       {},
       WithQuery("project(Employee, name)")},
      {"table_accent_only",
       "project(Varos, nev)\n\nVáros(nev char(20))\n'Szeged'\n",
       {"1:9: error [unknown-table] fix 1:9+5=Város"},
       {"note: write Város\n"},
       2,
       "input.txt",
       {},
       "project(Város, nev)\n\nVáros(nev char(20))\n'Szeged'\n"},
      // Two tables differ from the name by one letter each: both named, neither written.
      {"table_two_readings",
       "project(Cours, id)\n\nCourse(id int)\n1\n\nCourt(id int)\n2\n",
       {"1:9: error [unknown-table]"},
       {"note: did you mean 'Course' or 'Court'?\n"},
       2},
      {"operator_misspelt",
       WithQuery("selcet(Employee, EQ(id,1))"),
       {"1:1: error [unknown-operator] fix 1:1+6=select"},
       {"note: write select\n"},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
      // No "(" after it: select written there would make no application, so it is no fix.
      {"operator_misspelt_with_no_parenthesis",
       WithQuery("selct Employee,name"),
       {"1:1: error [unknown-operator]"},
       {"note: 'select' takes its arguments in parentheses: select(...)\n"},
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

// A misspelt name whose table the query did not load is tried over the file's headers alone, so
// that a large input gets the fix as a small one does, without a load of the table.
TEST(Check, GuessedTableIsTriedOverTheHeaders) {
  std::string rows;
  for (int i = 0; rows.size() <= (size_t{1} << 20); ++i) {
    rows += std::to_string(i) + ",'Student number " + std::to_string(i) + "'\n";
  }
  const std::string tables = "\n\nStudent(id int, name char(30))\n";
  for (const std::string& input : {"project(Studnet, name)" + tables + "1,'Anna'\n",
                                   "project(Studnet, name)" + tables + rows}) {
    const CheckResult check = CheckInput(input, false);
    ASSERT_EQ(check.findings.size(), 1u);
    EXPECT_EQ(check.findings[0].id, "unknown-table");
    ASSERT_EQ(check.findings[0].fixes.size(), 1u);
    EXPECT_EQ(check.findings[0].fixes[0].replacement, "Student");
    EXPECT_EQ(check.findings[0].notes.front(), "write Student");
  }
}

// A table whose name cannot be written in a query as itself (")Book", read from a header line
// that starts with the parenthesis) is named as a guess, never written in as a fix: written, its
// ")" would close the operator's parenthesis.
TEST(Check, NearNameThatCannotBeWrittenIsANoteAlone) {
  const CheckResult check = CheckInput("project(Book, title)\n\n)Book(title char(5))\n'a'\n", false);
  ASSERT_EQ(check.findings.size(), 1u);
  EXPECT_EQ(check.findings[0].id, "unknown-table");
  EXPECT_TRUE(check.findings[0].fixes.empty());
  EXPECT_EQ(check.findings[0].notes, std::vector<std::string>{"did you mean ')Book'?"});
}

// Names that no name of their kind plausibly reads as: the finding says what is wrong, and no note
// guesses a name ("did you mean 'union'?" for J2 taught nothing).
TEST(Check, NoSuggestionWithoutEvidence) {
  const std::string cars = "\n\nCar(reg char(8), colour char(10))\n'ABC123','red'\n";
  struct Case {
    std::string input;
    std::string firstId;  // the finding that must still be given
  };
  const Case cases[] = {
      {WithQuery("J2(Employee, Department)"), "unknown-operator"},
      {WithQuery("except(Employee, Employee)"), "unknown-operator"},
      {WithQuery("difference(Employee, Employee)"), "unknown-operator"},
      {WithQuery("rename(P2(a, b), Player)"), "unknown-operator"},
      // The table second: named as arguments in the other order, not as a near operator.
      {WithQuery("select(OR(EQ(id,1),EQ(id,2)), Employee)"), "arguments-swapped"},
      // A colour without quotes is no slip of the attribute reg, three letters long.
      {"select(Car, EQ(colour, red))" + cars, "unquoted-text-literal"},
      // Only texts are near nmae, and GT compares it with a number.
      {WithQuery("select(Employee, GT(nmae, 2000))"), "no-attribute-in-comparison"},
      // Two letters: one edit makes another name of anything.
      {WithQuery("project(Employee, di)"), "project-unknown-attribute"},
      {"project(Cat, reg)" + cars, "unknown-table"},
  };
  for (const Case& c : cases) {
    const CheckResult check = CheckInput(c.input, false);
    ASSERT_FALSE(check.findings.empty()) << c.input;
    EXPECT_EQ(check.findings.front().id, c.firstId) << c.input;
    for (const Finding& finding : check.findings) {
      for (const std::string& note : finding.notes) {
        EXPECT_EQ(note.find("did you mean"), std::string::npos) << c.input << "\n" << note;
      }
    }
  }
}

}  // namespace relalg_test
