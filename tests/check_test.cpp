// relalg-check: one table of end-to-end cases run through the real binary (input, arguments,
// expected findings as "LINE:COL: severity: phrase" prefixes, key phrases of the rest of the
// output, exit status), the bundled examples (no finding), and the agreement of the checker's
// errors with relalg's own outcome over many generated inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../fuzz/fuzz_gen.h"
#include "check/checker.h"
#include "eval/driver.h"
#include "support/edit_distance.h"
#include "run_binary.h"

namespace relalg_test {
namespace {

using namespace std::string_literals;

const std::string kTables =
    "Employee(id int, name char(20), city char(12), salary int, dept int)\n"
    "1,'Kiss Anna','Szeged',2500,10\n"
    "2,'Nagy Bence','Budapest',3100,20\n"
    "3,'Toth Csilla','Szeged',2800,10\n"
    "\n"
    "Department(id int, title char(20))\n"
    "10,'Research'\n"
    "20,'Sales'\n"
    "\n"
    "Empty(id int, name char(20))\n";

std::string WithQuery(const std::string& query) { return query + "\n\n" + kTables; }

struct CheckCase {
  const char* name;
  std::string input;                  // written to input.txt
  std::vector<std::string> findings;  // every finding, in order: "LINE:COL: severity: phrase"
  std::vector<std::string> phrases;   // further text the output must hold (notes, fixes)
  int status;
  std::string args = "input.txt";
  std::vector<std::pair<std::string, std::string>> files = {};  // further files
};

// Runs relalg-check from inside `dir`.
RunResult RunCheck(const ScratchDir& dir, const std::string& args) {
  return RunProgram(dir, RELALG_CHECK_BINARY, args);
}

// The "LINE:COL: severity: message" part of every finding the output reports for input.txt.
std::vector<std::string> FindingLines(const std::string& output) {
  static const std::regex kFinding(
      R"(^(?:input\.txt|<stdin>):(\d+:\d+: (?:error|warning|note): .*)$)");
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::smatch match;
    std::string line = output.substr(start, end - start);
    if (std::regex_match(line, match, kFinding)) lines.push_back(match[1]);
    start = end + 1;
  }
  return lines;
}

void RunCheckCase(const CheckCase& c) {
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  WriteFile(dir / "input.txt", c.input);
  for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
  RunResult run = RunCheck(dir, c.args);
  SCOPED_TRACE("output:\n" + run.console + run.errors);
  EXPECT_EQ(run.status, c.status);
  std::vector<std::string> found = FindingLines(run.console);
  ASSERT_EQ(found.size(), c.findings.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].rfind(c.findings[i], 0), 0u) << found[i] << "\nexpected: " << c.findings[i];
  }
  for (const std::string& phrase : c.phrases) {
    EXPECT_NE(run.console.find(phrase), std::string::npos) << "missing: " << phrase;
  }
}

TEST(Check, QueryFindings) {
  const CheckCase cases[] = {
      // Correct queries: no finding.
      {"correct_select",
       WithQuery("select(Employee, AND(EQ(city,'Szeged'),GT(salary,2000)))"),
       {},
       {},
       0},
      {"correct_nested",
       WithQuery("project(select(product(Employee, rename(Department, D(did, title))), "
                 "EQ(dept,did)), name, title)"),
       {},
       {},
       0},
      {"correct_numeric_space", WithQuery("select(Employee, EQ(id, 2))"), {}, {}, 0},
      {"correct_union_minus",
       WithQuery("minus(union(Department, Department), Department)"),
       {},
       {},
       0},
      {"correct_empty_table", WithQuery("select(Empty, EQ(name,'x'))"), {}, {}, 0},
      {"correct_table_name", WithQuery("Employee"), {}, {}, 0},
      // Query structure.
      {"operator_capitalised",
       WithQuery("Select(Employee, EQ(id,1))"),
       {"1:1: error: 'Select' is not an operator"},
       {"did you mean 'select'?"},
       2},
      {"operator_join",
       WithQuery("join(Employee, Department)"),
       {"1:1: error: 'join' is not an operator"},
       {"select(product(R, S), EQ(a,b))"},
       2},
      {"operator_intersect",
       WithQuery("intersect(Department, Department)"),
       {"1:1: error: 'intersect' is not an operator"},
       {"minus(R, minus(R, S))"},
       2},
      {"table_misspelt",
       WithQuery("select(Employe, EQ(id,1))"),
       {"1:8: error: 'Employe' names no table"},
       {"did you mean 'Employee'?"},
       2},
      {"table_with_space",
       WithQuery("minus(Department ,Department)"),
       {"1:7: error: 'Department ' names no table"},
       {"write Department"},
       2},
      {"unmatched_close",
       WithQuery("select(Employee, EQ(id,1)))"),
       {"1:27: warning: this \")\" closes no \"(\""},
       {},
       1},
      {"unclosed_open",
       WithQuery("select(project(Employee, id, EQ(id,1))"),
       {"1:1: error: 'select(project(Employee, id, EQ(id,1))' names no table",
        "1:7: warning: this \"(\" is never closed"},
       {"an operator application needs two arguments"},
       2},
      {"text_after_last_close",
       WithQuery("select(Employee, EQ(id,1)) x"),
       {"1:28: warning: the text after the query's last \")\" is ignored"},
       {},
       1},
      {"missing_final_close",
       WithQuery("select(Employee, EQ(id,1)"),
       {"1:26: note: the query's last \")\" is missing; this is tolerated"},
       {},
       1},
      {"project_unknown_name",
       WithQuery("project(Employee, nmae)"),
       {"1:19: error: project asks for 'nmae'"},
       {"did you mean 'name'?", "attributes id, name, city, salary, dept"},
       2},
      {"project_name_with_space",
       WithQuery("project(Employee, name ,id)"),
       {"1:19: error: project asks for 'name '"},
       {"write name"},
       2},
      {"project_no_name",
       WithQuery("project(Employee, )"),
       {"1:1: error: project names no attribute"},
       {"attributes id, name"},
       2},
      {"rename_too_few",
       WithQuery("rename(Department, D(x))"),
       {"1:20: error: rename gives 1 name, but 'Department' has 2 attributes"},
       {},
       2},
      {"rename_surplus_and_spaced_names",
       WithQuery("rename(Department, D (did ,title,x))"),
       {"1:20: warning: the new table name is 'D ', spaces included",
        "1:23: warning: the new attribute name is 'did ', spaces included",
        "1:34: warning: rename gives 3 names, but 'Department' has 2 attributes: the rest are "
        "ignored"},
       {},
       1},
      {"table_after_tab",
       WithQuery("select(\tEmployee, EQ(id,1))"),
       {"1:8: error: '\tEmployee' names no table"},
       {"the white space beside the name"},
       2},
      {"union_shapes",
       WithQuery("union(Employee, Department)"),
       {"1:1: error: union needs two tables with the same number of attributes"},
       {"first:  Employee(id int, name char(20)", "second: Department(id int, title char(20))"},
       2},
      // Conditions.
      {"space_before_text_literal",
       WithQuery("select(Employee, EQ(city, 'Szeged'))"),
       {"1:27: warning: the space after the comma is part of the literal: \" 'Szeged'\" equals "
        "no city"},
       {"write EQ(city,'Szeged')"},
       1},
      {"space_before_attribute",
       WithQuery("select(Employee, EQ(dept, id))"),
       {"1:26: warning: the space makes ' id' a literal, not the attribute id: it reads as 0"},
       {"write EQ(dept,id)"},
       1},
      {"keyword_lower_case",
       WithQuery("select(Employee, eq(id,1))"),
       {"1:18: warning: 'eq' is not a condition keyword"},
       {"did you mean EQ?", "holds for every row"},
       1},
      {"keyword_space_before_parenthesis",
       WithQuery("select(Employee, EQ (id,1))"),
       {"1:18: warning: 'EQ ' is not a condition keyword"},
       {"write EQ("},
       1},
      {"keyword_space_after_not",
       WithQuery("select(Employee, NOT( EQ(id,1)))"),
       {"1:22: warning: ' EQ' is not a condition keyword"},
       {"write EQ("},
       1},
      {"keyword_after_tab",
       WithQuery("select(Employee, AND(EQ(id,1),\tEQ(dept,10)))"),
       {"1:31: warning: '\tEQ' is not a condition keyword"},
       {"the white space beside"},
       1},
      {"text_without_quotes",
       WithQuery("select(Employee, EQ(city,Budapest))"),
       {"1:26: warning: 'Budapest' names no attribute of 'Employee', so it is a literal"},
       {"'Budapest'"},
       1},
      {"text_in_double_quotes",
       WithQuery("select(Employee, EQ(city,\"Budapest\"))"),
       {"1:26: warning: only single quotes make a text literal"},
       {"write 'Budapest'"},
       1},
      {"text_in_typographic_quotes",
       WithQuery("select(Employee, EQ(city,\xE2\x80\x98Pecs\xE2\x80\x99))"),
       {"1:26: warning: only single quotes make a text literal"},
       {"write 'Pecs'"},
       1},
      {"quoted_number",
       WithQuery("select(Employee, EQ(salary,'2500'))"),
       {"1:28: warning: a quoted number in a numeric comparison reads as 0"},
       {"write 2500"},
       1},
      {"misspelt_attribute",
       WithQuery("select(Employee, EQ(nmae,'Kiss Anna'))"),
       {"1:18: error: neither 'nmae' nor ''Kiss Anna'' names an attribute of 'Employee'"},
       {"did you mean 'name'?"},
       2},
      {"qualified_name",
       WithQuery("select(Employee, EQ(Employee.city,'Szeged'))"),
       {"1:18: error: neither 'Employee.city'"},
       {"qualified names such as Employee.city are not supported"},
       2},
      {"and_with_three",
       WithQuery("select(Employee, AND(EQ(dept,10),GT(salary,2000),LT(id,3)))"),
       {"1:49: warning: AND takes exactly two conditions"},
       {"AND(c1,AND(c2,c3))"},
       1},
      {"kinds_differ",
       WithQuery("select(Employee, EQ(id,name))"),
       {"1:18: error: a comparison of two attributes of different kinds"},
       {},
       2},
      {"shared_name_condition",
       WithQuery("select(product(Employee, Department), EQ(dept,id))"),
       {"1:47: warning: two attributes of 'Employee' are named 'id' (after a product): a "
        "condition takes the first"},
       {},
       1},
      {"shared_name_projection",
       WithQuery("project(product(Employee, Department), id)"),
       {"1:40: warning: two attributes of 'Employee' are named 'id' (after a product): a "
        "projection takes the last"},
       {},
       1},
      {"no_comma",
       WithQuery("select(Employee, EQ(id))"),
       {"1:18: error: a comparison needs two operands"},
       {},
       2},
      {"condition_without_parenthesis",
       WithQuery("select(Employee, id)"),
       {"1:18: error: 'id' is not a condition: a condition is KEYWORD(...)"},
       {},
       2},
      {"and_without_second",
       WithQuery("select(Employee, AND(EQ(id,1)))"),
       {"1:18: error: AND needs two conditions"},
       {},
       2},
      // Parts no row reached: warnings, since relalg does not fail there.
      {"misspelt_over_empty_table",
       WithQuery("select(Empty, EQ(nmae,'x'))"),
       {"1:15: warning: neither 'nmae' nor ''x'' names an attribute of 'Empty'"},
       {"no row reaches this part"},
       1},
      {"misspelt_in_skipped_branch",
       WithQuery("select(Employee, OR(GT(id,0),EQ(nmae,'x')))"),
       {"1:30: warning: neither 'nmae' nor ''x''"},
       {"no row reaches this part"},
       1},
      {"kinds_differ_unreached",
       WithQuery("select(Employee, AND(EQ(id,0),EQ(id,name)))"),
       {"1:31: warning: a comparison of two attributes of different kinds"},
       {},
       1},
      {"quote_slip_unreached",
       WithQuery("select(Empty, EQ(name, 'x'))"),
       {"1:24: warning: the space after the comma is part of the literal"},
       {},
       1},
  };
  for (const CheckCase& c : cases) RunCheckCase(c);
}

TEST(Check, FileFindings) {
  const std::string header = "Employee\n\nEmployee(id int, name char(20))\n";
  const CheckCase cases[] = {
      {"line_two_header",
       "Employee\nEmployee(id int, name char(20))\n1,'x'\n",
       {"1:1: error: 'Employee' names no table",
        "2:1: warning: line 2 is skipped whatever it "
        "holds: the table declared here is lost",
        "3:1: warning: a header line without \"(\""},
       {"leave line 2 empty and start the table on line 3"},
       2},
      {"line_two_continues_query",
       "project(Employee,\nid)\n\nEmployee(id int)\n1\n",
       {"1:1: error: 'project(Employee,' names no table",
        "1:8: warning: this \"(\" is never closed",
        "2:1: warning: line 2 is skipped whatever it holds: a query cannot continue on it"},
       {},
       2},
      {"line_one_empty",
       "\nEmployee\n\nEmployee(id int)\n1\n",
       {"1:1: error: an argument is empty", "1:1: warning: line 1 is the query, and it is empty"},
       {},
       2},
      {"line_one_comment",
       "# my query\nEmployee\n\nEmployee(id int)\n1\n",
       {"1:1: error: '# my query' names no table",
        "1:1: warning: line 1 is the query, and it is a comment"},
       {},
       2},
      {"header_without_empty_line",
       header + "1,'x'\nDepartment(id int, title char(20))\n10,'y'\n",
       {"5:1: warning: no empty line stands before this header line"},
       {"put an empty line before it"},
       1},
      {"row_after_empty_line",
       header + "1,'x'\n\n2,'y'\n",
       {"6:1: warning: an empty line ends a table block: this row line is read as the header "
        "line of a new table named '2,'y''"},
       {"remove the empty line 5 above it"},
       1},
      {"cell_counts",
       header + "1\n2,'x',3\n",
       {"4:2: warning: the row has 1 cell but 'Employee' has 2 attributes",
        "5:7: warning: the row has more cells than 'Employee' has attributes (2)"},
       {},
       1},
      {"comma_in_quotes",
       header + "1,'Kiss, Anna'\n",
       {"4:8: warning: a comma always ends a cell, even inside quotes"},
       {},
       1},
      {"text_cells",
       header + "1,Kiss Anna\n2,\"Nagy\"\n3,x'Toth'\n",
       {"4:3: warning: a text cell without single quotes is read whole",
        "5:3: warning: only single quotes enclose a text",
        "6:3: warning: the bytes outside the quotes are dropped: the text is 'Toth'"},
       {"write 'Kiss Anna'"},
       1},
      {"numeric_cells",
       header + "'8','a'\n12abc,'b'\n4200.5,'c'\n99999999999,'d'\n",
       {"4:1: warning: a numeric cell in quotes reads as 0",
        "5:1: warning: '12abc' is not a plain "
        "integer",
        "6:1: warning: '4200.5' is not a plain integer",
        "7:1: warning: the number is outside the "
        "32-bit range: it reads as 2147483647"},
       {"write 8", "reads as 12", "reads as 4200"},
       1},
      {"types_that_look_numeric",
       "R\n\nR(a INT, b float, c decimal(10,2), d int)\n'1','2','3','x',4\n",
       {"3:5: warning: the type 'INT' makes 'a' textual",
        "3:12: warning: the type 'float' makes "
        "'b' textual",
        "3:31: warning: a comma always cuts the attributes, even inside a type's parentheses"},
       {"write a int"},
       1},
      {"line_of_spaces",
       header + "1,'x'\n\n   \n",
       {"6:1: warning: a line of spaces is not empty: it declares a table named '   '"},
       {},
       1},
      {"lone_quote",
       header + "1,'Kiss\n",
       {"4:3: warning: a text cell with one single quote is the text after it: 'Kiss'"},
       {},
       1},
      {"second_table_of_a_name",
       header + "1,'x'\n\nEmployee(id int)\n2\n",
       {"6:1: warning: a second table named 'Employee' can never be queried: a query uses the "
        "first, on line 3"},
       {},
       1},
      {"row_findings_are_capped",
       header + "'1','a'\n'2','b'\n'3','c'\n'4','d'\n'5','e'\n'6','f'\n",
       {"4:1: warning: a numeric cell in quotes", "5:1: warning: a numeric cell in quotes",
        "6:1: warning: a numeric cell in quotes",
        "7:1: note: 3 more rows of 'Employee' from here on have a number in quotes"},
       {},
       1},
      {"crlf_lines",
       "Employee\r\n\r\nEmployee(id int, name char(20))\r\n1,Kiss\r\n",
       {"4:3: warning: a text cell without single quotes"},
       {},
       1},
  };
  for (const CheckCase& c : cases) RunCheckCase(c);
}

TEST(Check, TreeExpectAndCommandLine) {
  const std::string query = "select(Employee, AND(EQ(city,'Szeged'),GT(salary,2600)))";
  const std::string report3 = "q\n\nX(a int)\n3\n\nX(a int, b char(20))\n3,'Toth Csilla'\n";
  const CheckCase cases[] = {
      {"tree",
       WithQuery(query),
       {},
       {"select  -> Employee(id int, name char(20), city char(12), salary int, dept int), 1 row",
        "  Employee  -> Employee(", "    EQ(city,'Szeged')  reached 3, held 2",
        "    GT(salary,2600)  reached 2, held 1"},
       0,
       "--tree input.txt"},
      {"expect_matches",
       WithQuery("project(select(Employee, EQ(id,3)), id, name)"),
       {},
       {"result matches (1 row)"},
       0,
       "--expect report.txt input.txt",
       {{"report.txt", report3}}},
      {"expect_differs",
       WithQuery("project(Employee, id, name)"),
       {},
       {"result differs: 0 rows missing, 2 rows surplus", "surplus 1,'Kiss Anna'"},
       3,
       "--expect report.txt input.txt",
       {{"report.txt", report3}}},
      {"expect_other_kinds",
       WithQuery("project(Employee, name, id)"),
       {},
       {"result differs: its attributes are (text, number), expected (number, text)"},
       3,
       "--expect report.txt input.txt",
       {{"report.txt", report3}}},
      {"expect_several_inputs",
       WithQuery("project(select(Employee, EQ(id,3)), id, name)"),
       {},
       {"input.txt: result matches (1 row)",
        "other.txt: result differs: 0 rows missing, 1 row "
        "surplus",
        "bad.txt: no result to compare", "3 inputs: 1 match, 1 differ, 1 fail"},
       3,
       "--expect report.txt input.txt other.txt bad.txt",
       {{"report.txt", report3},
        {"other.txt", WithQuery("project(select(Employee, GT(id,1)), id, name)")},
        {"bad.txt", WithQuery("Select(Employee, EQ(id,1))")}}},
      {"expect_report_without_result",
       WithQuery("Employee"),
       {},
       {},
       4,
       "--expect report.txt input.txt",
       {{"report.txt", "q\n\nX(a int)\n3\n\n"}}},
      // Reports of runs cut short (by "Nincs eleg memoria!" during the echo, say).
      {"expect_report_cut_inside_a_line",
       WithQuery("Employee"),
       {},
       {},
       4,
       "--expect report.txt input.txt",
       {{"report.txt", report3.substr(0, report3.size() - 5)}}},
      {"expect_report_cut_in_its_first_table",
       WithQuery("Employee"),
       {},
       {},
       4,
       "--expect report.txt input.txt",
       {{"report.txt", "q\n\nX(a int, b char(20))\n3,'Toth Csilla'\n"}}},
      {"long_line_shows_a_window",
       WithQuery("select(Employee, " + std::string(40, ' ') + "AND(EQ(id,1)," +
                 std::string(150, ' ') + "eq(id,1)))"),
       {"1:221: warning: 'eq' is not a condition keyword"},
       {"\n...", "  eq(id,1)))\n", "\n" + std::string(43, ' ') + "^~\n"},
       1},
      {"stdin",
       WithQuery("select(Employee, eq(id,1))"),
       {"1:18: warning: 'eq' is not a condition keyword"},
       {"<stdin>:1:18"},
       1,
       "- < input.txt"},
      {"help", "", {}, {"usage: relalg-check", "Exit status"}, 0, "--help"},
      {"version", "", {}, {"relalg-check "}, 0, "--version"},
      {"no_input", "", {}, {}, 4, ""},
      {"unknown_option", "", {}, {}, 4, "--frobnicate input.txt"},
      {"missing_input", "", {}, {}, 4, "nowhere.txt"},
      {"most_severe_of_several",
       WithQuery("Employee"),
       {},
       {},
       2,
       "input.txt bad.txt",
       {{"bad.txt", WithQuery("Select(Employee, EQ(id,1))")}}},
  };
  for (const CheckCase& c : cases) RunCheckCase(c);
}

TEST(Check, NearestNames) {
  const std::vector<std::string> attributes = {"id", "name", "city", "salary"};
  const std::vector<std::string> operators = {"union",   "minus",  "product",
                                              "project", "rename", "select"};
  struct Case {
    const char* word;
    const std::vector<std::string>& candidates;
    std::vector<std::string> nearest;
  };
  const Case cases[] = {
      {"nmae", attributes, {"name"}},       // two letters swapped
      {"cty", attributes, {"city"}},        // one left out
      {"Name", attributes, {"name"}},       // case
      {"salary ", attributes, {"salary"}},  // a space beside it
      {"zzz", attributes, {}},              // nothing near
      {"Select", operators, {"select"}},    //
      {"projekt", operators, {"project"}},  //
      {"join", operators, {}},              // no slip of a keyword
      {"name", attributes, {}},             // the name itself is no suggestion
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestNames(c.word, c.candidates), c.nearest) << c.word;
  }
  EXPECT_EQ(EditDistance("nmae", "name"), 1u);
  EXPECT_EQ(EditDistance("", "abc"), 3u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

TEST(Check, BundledExamplesGetNoFinding) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(RELALG_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().string());
    ScratchDir dir;
    RunResult run = RunCheck(dir, "'" + entry.path().string() + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.errors, "");
  }
}

// An error exactly when relalg fails: queries built from fixed byte sequences over fixed tables,
// and raw variations of an input file.
TEST(Check, ErrorsExactlyWhenRelalgFails) {
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  size_t failures = 0, successes = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes(1 + next() % 64);
    for (uint8_t& b : bytes) b = next();
    ByteChoices in(bytes.data(), bytes.size());
    int products = 0;
    std::string input = Query(in, 0, products) + "\n\n" + FuzzDatabase();
    std::string report, console;
    bool fails = RunInMemory(input, report, console) != 0;
    (fails ? failures : successes)++;
    CheckResult check = CheckInput(input, false);
    ASSERT_EQ(FindingsStatus(check.findings) == 2, fails) << input;
  }
  // Inputs that once disagreed, or that stress the caps on the number of findings.
  const std::string handPicked[] = {
      WithQuery("X(p, q)" + std::string(60, ')')),  // the error past 50 warnings
      WithQuery(std::string(60, ')') + "select(Employe, EQ(id,1))"),
      WithQuery("select(Empty, " + std::string(80, '(') + "EQ(nmae,1))"),
  };
  for (const std::string& input : handPicked) {
    std::string report, console;
    bool fails = RunInMemory(input, report, console) != 0;
    EXPECT_EQ(FindingsStatus(CheckInput(input, true).findings) == 2, fails) << input;
  }
  // The generator must give both outcomes often, or the test says little.
  EXPECT_GT(failures, 300u);
  EXPECT_GT(successes, 300u);
}

}  // namespace
}  // namespace relalg_test
