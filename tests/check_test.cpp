// relalg-check: one table of end-to-end cases run through the real binary (input, arguments,
// expected findings as "LINE:COL: severity: phrase" prefixes, key phrases of the rest of the
// output, exit status), the bundled examples (no finding), and the agreement of the checker's
// errors with relalg's own outcome over many generated inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../fuzz/fuzz_gen.h"
#include "check/checker.h"
#include "check/finding_table.h"
#include "eval/driver.h"
#include "run_binary.h"
#include "support/edit_distance.h"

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
  std::string input;  // written to input.txt
  // Every finding, in order: "LINE:COL: severity [id]", and when it offers a fix, " fix " and its
  // edits: "LINE:COL+LENGTH=replacement", joined by " & ".
  std::vector<std::string> findings;
  std::vector<std::string> phrases;  // further text the output must hold (messages, notes)
  int status;
  std::string args = "input.txt";
  std::vector<std::pair<std::string, std::string>> files = {};  // further files
  // What the input meant, where that is clear: the input as its author intended it. With all
  // the case's fixes applied, relalg must give the result it gives for this input.
  std::string meant = {};
};

// Runs relalg-check from inside `dir`.
RunResult RunCheck(const ScratchDir& dir, const std::string& args) {
  return RunProgram(dir, RELALG_CHECK_BINARY, args);
}

// "LINE:COL: severity [id]" of every finding the output reports for input.txt.
std::vector<std::string> FindingLines(const std::string& output) {
  static const std::regex kFinding(
      R"(^(?:input\.txt|<stdin>):(\d+:\d+): (error|warning|note): .* \[([a-z-]+)\]$)");
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::smatch match;
    std::string line = output.substr(start, end - start);
    if (std::regex_match(line, match, kFinding)) {
      lines.push_back(match[1].str() + ": " + match[2].str() + " [" + match[3].str() + "]");
    }
    start = end + 1;
  }
  return lines;
}

// " fix 1:18+17=EQ(city,'Szeged')", or nothing for a finding without a fix.
std::string FixText(const Finding& finding) {
  std::string text;
  for (const Fix& fix : finding.fixes) {
    text += text.empty() ? " fix " : " & ";
    text += std::to_string(fix.line) + ':' + std::to_string(fix.column) + '+' +
            std::to_string(fix.length) + '=' + fix.replacement;
  }
  return text;
}

// The findings of `input` in the cases' form.
std::vector<std::string> Described(const std::vector<Finding>& findings) {
  std::vector<std::string> described;
  for (const Finding& f : findings) {
    described.push_back(std::to_string(f.line) + ':' + std::to_string(f.column) + ": " +
                        SeverityName(f.severity) + " [" + std::string(f.id) + "]" + FixText(f));
  }
  return described;
}

void RunCheckCase(const CheckCase& c) {
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  WriteFile(dir / "input.txt", c.input);
  for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
  RunResult run = RunCheck(dir, c.args);
  SCOPED_TRACE("output:\n" + run.console + run.errors);
  EXPECT_EQ(run.status, c.status);
  // The text output shows each finding's place, severity and id; the fixes are data, read from
  // the checker itself.
  std::vector<std::string> shown = FindingLines(run.console);
  std::vector<std::string> expected;
  for (const std::string& finding : c.findings) {
    expected.push_back(finding.substr(0, finding.find(" fix ")));
  }
  EXPECT_EQ(shown, expected);
  if (!c.findings.empty()) {
    EXPECT_EQ(Described(CheckInput(c.input, false).findings), c.findings);
  }
  for (const std::string& phrase : c.phrases) {
    EXPECT_NE(run.console.find(phrase), std::string::npos) << "missing: " << phrase;
  }
}

std::vector<CheckCase> QueryCases() {
  return {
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
       {"1:1: error [unknown-operator] fix 1:1+6=select"},
       {"note: write select\n"},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
      {"operator_join",
       WithQuery("join(Employee, Department)"),
       {"1:1: error [unknown-operator]"},
       {"select(product(R, S), EQ(a,b))"},
       2},
      {"operator_intersect",
       WithQuery("intersect(Department, Department)"),
       {"1:1: error [unknown-operator]"},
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
      {"unmatched_close",
       WithQuery("select(Employee, EQ(id,1)))"),
       {"1:27: warning [unmatched-close-parenthesis]"},
       {},
       1},
      {"unclosed_open",
       WithQuery("select(project(Employee, id, EQ(id,1))"),
       {"1:1: error [unknown-table]", "1:7: warning [unclosed-parenthesis]"},
       {"an operator application needs two arguments"},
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
      {"table_after_tab",
       WithQuery("select(\tEmployee, EQ(id,1))"),
       {"1:8: error [unknown-table] fix 1:8+9=Employee"},
       {"the white space beside the name"},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
      {"union_shapes",
       WithQuery("union(Employee, Department)"),
       {"1:1: error [shapes-differ]"},
       {"first:  Employee(id int, name char(20)", "second: Department(id int, title char(20))"},
       2},
      // Conditions.
      {"space_before_text_literal",
       WithQuery("select(Employee, EQ(city, 'Szeged'))"),
       {"1:27: warning [space-in-literal] fix 1:18+18=EQ(city,'Szeged')"},
       {"write EQ(city,'Szeged')"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Szeged'))")},
      {"space_before_attribute",
       WithQuery("select(Employee, EQ(dept, id))"),
       {"1:26: warning [space-makes-literal] fix 1:18+12=EQ(dept,id)"},
       {"write EQ(dept,id)"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(dept,id))")},
      {"keyword_lower_case",
       WithQuery("select(Employee, eq(id,1))"),
       {"1:18: warning [unknown-condition-keyword] fix 1:18+2=EQ"},
       {"note: write EQ(\n", "true for every row"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
      {"keyword_space_before_parenthesis",
       WithQuery("select(Employee, EQ (id,1))"),
       {"1:18: warning [unknown-condition-keyword] fix 1:18+3=EQ"},
       {"write EQ("},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(id,1))")},
      {"keyword_space_after_not",
       WithQuery("select(Employee, NOT( EQ(id,1)))"),
       {"1:22: warning [unknown-condition-keyword] fix 1:22+3=EQ"},
       {"write EQ("},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, NOT(EQ(id,1)))")},
      {"keyword_after_tab",
       WithQuery("select(Employee, AND(EQ(id,1),\tEQ(dept,10)))"),
       {"1:31: warning [unknown-condition-keyword] fix 1:31+3=EQ"},
       {"the white space beside"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, AND(EQ(id,1),EQ(dept,10)))")},
      {"text_without_quotes",
       WithQuery("select(Employee, EQ(city,Budapest))"),
       {"1:26: warning [unquoted-text-literal] fix 1:26+8='Budapest'"},
       {"'Budapest'"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Budapest'))")},
      {"text_in_double_quotes",
       WithQuery("select(Employee, EQ(city,\"Budapest\"))"),
       {"1:26: warning [other-quotes-in-literal] fix 1:26+10='Budapest'"},
       {"write 'Budapest'"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Budapest'))")},
      {"text_in_typographic_quotes",
       WithQuery("select(Employee, EQ(city,\xE2\x80\x98Pecs\xE2\x80\x99))"),
       {"1:26: warning [other-quotes-in-literal] fix 1:26+10='Pecs'"},
       {"write 'Pecs'"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Pecs'))")},
      {"quoted_number",
       WithQuery("select(Employee, EQ(salary,'2500'))"),
       {"1:28: warning [quoted-number] fix 1:28+6=2500"},
       {"write 2500"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(salary,2500))")},
      {"misspelt_attribute",
       WithQuery("select(Employee, EQ(nmae,'Kiss Anna'))"),
       {"1:18: error [no-attribute-in-comparison]"},
       {"did you mean 'name'?"},
       2},
      {"qualified_name",
       WithQuery("select(Employee, EQ(Employee.city,'Szeged'))"),
       {"1:18: error [no-attribute-in-comparison] fix 1:21+13=city"},
       {"qualified names such as Employee.city are not supported"},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Szeged'))")},
      {"and_with_three",
       WithQuery("select(Employee, AND(EQ(dept,10),GT(salary,2000),LT(id,3)))"),
       {"1:49: warning [extra-condition]"},
       {"AND(c1,AND(c2,c3))"},
       1},
      {"kinds_differ",
       WithQuery("select(Employee, EQ(id,name))"),
       {"1:18: error [kinds-differ]"},
       {},
       2},
      {"shared_name_condition",
       WithQuery("select(product(Employee, Department), EQ(dept,id))"),
       {"1:47: warning [shared-attribute-name]"},
       {},
       1},
      {"shared_name_projection",
       WithQuery("project(product(Employee, Department), id)"),
       {"1:40: warning [shared-attribute-name]"},
       {},
       1},
      {"no_comma",
       WithQuery("select(Employee, EQ(id))"),
       {"1:18: error [comparison-without-comma]"},
       {},
       2},
      {"condition_without_parenthesis",
       WithQuery("select(Employee, id)"),
       {"1:18: error [not-a-condition]"},
       {},
       2},
      // A slip and what follows from it: one finding, at the slip, with its fix.
      {"logical_keyword_lower_case",
       WithQuery("select(Employee, and(EQ(city,'Szeged'),GT(salary,2000)))"),
       {"1:18: error [unknown-condition-keyword] fix 1:18+3=AND"},
       {"so relalg fails at 1:18: neither 'EQ(city'"},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, AND(EQ(city,'Szeged'),GT(salary,2000)))")},
      {"and_without_second",
       WithQuery("select(Employee, AND(EQ(id,1)))"),
       {"1:18: error [missing-second-condition]"},
       {},
       2},
      // Parts no row reached: warnings, since relalg does not fail there.
      {"misspelt_over_empty_table",
       WithQuery("select(Empty, EQ(nmae,'x'))"),
       {"1:15: warning [no-attribute-in-comparison]"},
       {"no row reaches this part"},
       1},
      {"misspelt_in_skipped_branch",
       WithQuery("select(Employee, OR(GT(id,0),EQ(nmae,'x')))"),
       {"1:30: warning [no-attribute-in-comparison]"},
       {"no row reaches this part"},
       1},
      {"kinds_differ_unreached",
       WithQuery("select(Employee, AND(EQ(id,0),EQ(id,name)))"),
       {"1:31: warning [kinds-differ]"},
       {},
       1},
      {"quote_slip_unreached",
       WithQuery("select(Empty, EQ(name, 'x'))"),
       {"1:24: warning [space-in-literal] fix 1:15+13=EQ(name,'x')"},
       {},
       1,
       "input.txt",
       {},
       WithQuery("select(Empty, EQ(name,'x'))")},
  };
}

TEST(Check, QueryFindings) {
  for (const CheckCase& c : QueryCases()) RunCheckCase(c);
}

std::vector<CheckCase> FileCases() {
  const std::string header = "Employee\n\nEmployee(id int, name char(20))\n";
  return {
      {"line_two_header",
       "Employee\nEmployee(id int, name char(20))\n1,'x'\n",
       {"1:1: error [unknown-table]", "2:1: warning [table-on-line-two] fix 2:1+0=\n",
        "3:1: warning [header-without-parenthesis]"},
       {"leave line 2 empty and start the table on line 3"},
       2},
      {"line_two_continues_query",
       "project(Employee,\nid)\n\nEmployee(id int)\n1\n",
       {"1:1: error [unknown-table]", "1:8: warning [unclosed-parenthesis]",
        "2:1: warning [query-continues-on-line-two]"},
       {},
       2},
      {"line_one_empty",
       "\nEmployee\n\nEmployee(id int)\n1\n",
       {"1:1: error [empty-argument]", "1:1: warning [query-not-on-line-one]"},
       {},
       2},
      {"line_one_comment",
       "# my query\nEmployee\n\nEmployee(id int)\n1\n",
       {"1:1: error [unknown-table]", "1:1: warning [query-not-on-line-one]"},
       {},
       2},
      {"header_without_empty_line",
       header + "1,'x'\nDepartment(id int, title char(20))\n10,'y'\n",
       {"5:1: warning [header-read-as-row] fix 5:1+0=\n"},
       {"put an empty line before it"},
       1,
       "input.txt",
       {},
       header + "1,'x'\n\nDepartment(id int, title char(20))\n10,'y'\n"},
      {"row_after_empty_line",
       header + "1,'x'\n\n2,'y'\n",
       {"6:1: warning [row-after-empty-line]"},
       {"remove the empty line 5 above it"},
       1},
      {"cell_counts",
       header + "1\n2,'x',3\n",
       {"4:2: warning [too-few-cells]", "5:7: warning [too-many-cells]"},
       {},
       1},
      {"comma_in_quotes", header + "1,'Kiss, Anna'\n", {"4:8: warning [comma-in-quotes]"}, {}, 1},
      {"text_cells",
       header + "1,Kiss Anna\n2,\"Nagy\"\n3,x'Toth'\n",
       {"4:3: warning [unquoted-text-cell] fix 4:3+9='Kiss Anna'",
        "5:3: warning [other-quotes-in-cell] fix 5:3+6='Nagy'",
        "6:3: warning [text-outside-quotes]"},
       {"write 'Kiss Anna'"},
       1},
      {"numeric_cells",
       header + "'8','a'\n12abc,'b'\n4200.5,'c'\n99999999999,'d'\n",
       {"4:1: warning [quoted-number-cell] fix 4:1+3=8", "5:1: warning [not-a-plain-integer]",
        "6:1: warning [not-a-plain-integer]", "7:1: warning [number-out-of-range]"},
       {"write 8", "reads as 12", "reads as 4200"},
       1},
      {"types_that_look_numeric",
       "R\n\nR(a INT, b float, c decimal(10,2), d int)\n'1','2','3','x',4\n",
       {"3:5: warning [numeric-looking-type] fix 3:5+3=int",
        "3:12: warning [numeric-looking-type] fix 3:12+5=int", "3:31: warning [comma-in-type]"},
       {"write a int"},
       1},
      {"numeric_type_in_capitals",
       "select(P, GT(age,18))\n\nP(name char(10), age INT)\n'a',17\n'b',19\n'c',20\n'd',30\n",
       {"3:22: warning [numeric-looking-type] fix 3:22+3=int"},
       {"note: write age int\n", "so 4 numbers written in this column without quotes read as texts",
        "so at 1:18: '18' is not an attribute"},
       1,
       "input.txt",
       {},
       "select(P, GT(age,18))\n\nP(name char(10), age int)\n'a',17\n'b',19\n'c',20\n'd',30\n"},
      {"line_of_spaces",
       header + "1,'x'\n\n   \n",
       {"6:1: warning [line-of-spaces] fix 6:1+3="},
       {},
       1},
      {"lone_quote", header + "1,'Kiss\n", {"4:3: warning [lone-quote]"}, {}, 1},
      {"second_table_of_a_name",
       header + "1,'x'\n\nEmployee(id int)\n2\n",
       {"6:1: warning [duplicate-table]"},
       {},
       1},
      {"row_findings_are_capped",
       header + "'1','a'\n'2','b'\n'3','c'\n'4','d'\n'5','e'\n'6','f'\n",
       {"4:1: warning [quoted-number-cell] fix 4:1+3=1",
        "5:1: warning [quoted-number-cell] fix 5:1+3=2",
        "6:1: warning [quoted-number-cell] fix 6:1+3=3", "7:1: note [more-rows-of-kind]"},
       {},
       1},
      {"crlf_lines",
       "Employee\r\n\r\nEmployee(id int, name char(20))\r\n1,Kiss\r\n",
       {"4:3: warning [unquoted-text-cell] fix 4:3+4='Kiss'"},
       {},
       1,
       "input.txt",
       {},
       "Employee\r\n\r\nEmployee(id int, name char(20))\r\n1,'Kiss'\r\n"},
  };
}

TEST(Check, FileFindings) {
  for (const CheckCase& c : FileCases()) RunCheckCase(c);
}

std::vector<CheckCase> CommandLineCases() {
  const std::string query = "select(Employee, AND(EQ(city,'Szeged'),GT(salary,2600)))";
  const std::string report3 = "q\n\nX(a int)\n3\n\nX(a int, b char(20))\n3,'Toth Csilla'\n";
  return {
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
       {"1:221: warning [unknown-condition-keyword] fix 1:221+2=EQ"},
       {"\n...", "  eq(id,1)))\n", "\n" + std::string(43, ' ') + "^~\n"},
       1},
      {"stdin",
       WithQuery("select(Employee, eq(id,1))"),
       {"1:18: warning [unknown-condition-keyword] fix 1:18+2=EQ"},
       {"<stdin>:1:18"},
       1,
       "- < input.txt"},
      {"help", "", {}, {"usage: relalg-check", "Exit status"}, 0, "--help"},
      {"version", "", {}, {"relalg-check "}, 0, "--version"},
      {"no_input", "", {}, {}, 4, ""},
      {"unknown_option", "", {}, {}, 4, "--frobnicate input.txt"},
      {"missing_input", "", {}, {}, 4, "nowhere.txt"},
      // Machine formats: the document alone on standard output, the same statuses.
      {"format_json",
       WithQuery("select(Employee, eq(id,1))"),
       {},
       {"\"version\": 1", "\"severity\": \"warning\"", "\"line\": 1", "\"column\": 18",
        "\"endColumn\": 20", "\"relalgStatus\": 0"},
       1,
       "--format=json input.txt"},
      {"format_sarif",
       WithQuery("Select(Employee, EQ(id,1))"),
       {},
       {"\"version\": \"2.1.0\"", "\"level\": \"error\"", "\"startColumn\": 1",
        "\"text\": \"select\""},
       2,
       "--format sarif input.txt"},
      {"format_junit_with_expect",
       WithQuery("project(Employee, id, name)"),
       {},
       {"tests=\"1\" failures=\"1\"", "<failure message=\"result differs: 0 rows missing, 2 rows",
        "surplus 1,'Kiss Anna'"},
       3,
       "--format=junit --expect report.txt input.txt",
       {{"report.txt", report3}}},
      {"format_csv_with_expect",
       WithQuery("project(select(Employee, EQ(id,3)), id, name)"),
       {},
       {"file,verdict,errors,warnings,missing_rows,surplus_rows,first_finding\r\n"
        "input.txt,matches,0,0,0,0,\r\nbad.txt,fails,1,0,,,"},
       3,
       "--format=csv --expect report.txt input.txt bad.txt",
       {{"report.txt", report3}, {"bad.txt", WithQuery("Select(Employee, EQ(id,1))")}}},
      {"format_text_is_the_default", WithQuery("select(Employee, eq(id,1))"),
       {"1:18: warning [unknown-condition-keyword] fix 1:18+2=EQ"}, {}, 1, "--format=text input.txt"},
      {"format_unknown", WithQuery("Employee"), {}, {}, 4, "--format=xml input.txt"},
      {"most_severe_of_several",
       WithQuery("Employee"),
       {},
       {},
       2,
       "input.txt bad.txt",
       {{"bad.txt", WithQuery("Select(Employee, EQ(id,1))")}}},
  };
}

TEST(Check, TreeExpectAndCommandLine) {
  for (const CheckCase& c : CommandLineCases()) RunCheckCase(c);
}

// Fixes that would be wrong: the finding stays, without the fix.
std::vector<CheckCase> ProofCases() {
  const std::string people = "P(name char(10), age INT)\n'a',17\n'b',19\n";
  return {
      // "age int" would make the union's shapes differ, and the run fail.
      {"numeric_type_fix_would_break_a_union",
       "union(P, Q)\n\n" + people + "\nQ(name char(10), note char(5))\n'c','x'\n",
       {"3:22: warning [numeric-looking-type]"},
       {"the type 'INT' makes 'age' hold texts"},
       1},
      // The query reads age as the text it is: with "age int", '19' would read as 0.
      {"numeric_type_read_as_text",
       "select(P, EQ(age,'19'))\n\n" + people,
       {"3:22: warning [numeric-looking-type]"},
       {},
       1},
      // "EQ(name,name)" would let rows reach the outer condition, which fails where reached.
      {"fix_would_reach_a_failing_part",
       WithQuery("select(select(Employee, EQ( name,name)), x)"),
       {"1:28: warning [space-makes-literal]", "1:42: warning [not-a-condition]"},
       {"no row reaches this part"},
       1},
      // The type's fix, kept where the run with it succeeds: it is tried, not assumed.
      {"numeric_type_fix_tried_on_a_comparison",
       "select(P, GT(age,age))\n\n" + people,
       {"3:22: warning [numeric-looking-type] fix 3:22+3=int"},
       {"note: write age int\n"},
       1,
       "input.txt",
       {},
       "select(P, GT(age,age))\n\nP(name char(10), age int)\n'a',17\n'b',19\n"},
  };
}

TEST(Check, UncertainFixesAreNotOffered) {
  for (const CheckCase& c : ProofCases()) RunCheckCase(c);
}

// Whether `finding` is gone once its fix is applied: `after`, the findings of the mended input,
// have none of its id from its start to the end of the text the fix wrote.
bool Mended(const Finding& finding, const std::vector<Finding>& after) {
  const Fix& fix = finding.fixes.front();
  const size_t begin = fix.line == finding.line ? std::min(finding.column, fix.column) : fix.column;
  const size_t end = fix.column + std::max<size_t>(fix.replacement.size(), 1);
  return std::none_of(after.begin(), after.end(), [&](const Finding& f) {
    return f.id == finding.id && f.line == fix.line && f.column >= begin && f.column <= end;
  });
}

// The result table at the end of a report: the text after its last empty line.
std::string ResultTable(const std::string& report) {
  const size_t gap = report.rfind("\n\n");
  return gap == std::string::npos ? report : report.substr(gap + 2);
}

// Every fix of every case, applied alone: the finding it mends is gone, no error
// appears that was not there, and an input relalg ran still runs. Where the case says what the
// input meant, all its fixes applied together give the result relalg gives for that.
TEST(Check, FixesWorkWhenApplied) {
  size_t applied = 0, meant = 0;
  for (const std::vector<CheckCase>& cases :
       {QueryCases(), FileCases(), CommandLineCases(), ProofCases()}) {
    for (const CheckCase& c : cases) {
      SCOPED_TRACE(c.name);
      if (!c.meant.empty()) {
        std::vector<Fix> all;
        for (const Finding& f : CheckInput(c.input, false).findings) {
          all.insert(all.end(), f.fixes.begin(), f.fixes.end());
        }
        std::string report, console, meantReport;
        const std::string fixed = ApplyFixes(c.input, all);
        EXPECT_EQ(RunInMemory(c.meant, meantReport, console), 0) << c.meant;
        EXPECT_EQ(RunInMemory(fixed, report, console), 0) << fixed;
        EXPECT_EQ(ResultTable(report), ResultTable(meantReport)) << fixed;
        ++meant;
      }
      const std::vector<Finding> before = CheckInput(c.input, false).findings;
      std::string report, console;
      const bool ranBefore = RunInMemory(c.input, report, console) == 0;
      std::set<std::string_view> errorsBefore;
      for (const Finding& f : before) {
        if (f.severity == Finding::Severity::kError) errorsBefore.insert(f.id);
      }
      for (const Finding& finding : before) {
        if (finding.fixes.empty()) continue;
        SCOPED_TRACE(std::string(finding.id) + FixText(finding));
        const std::string fixed = ApplyFixes(c.input, finding.fixes);
        const std::vector<Finding> after = CheckInput(fixed, false).findings;
        EXPECT_TRUE(Mended(finding, after)) << fixed;
        for (const Finding& f : after) {
          if (f.severity == Finding::Severity::kError) {
            EXPECT_TRUE(errorsBefore.contains(f.id)) << f.id << " in " << fixed;
          }
        }
        if (ranBefore) {
          EXPECT_EQ(RunInMemory(fixed, report, console), 0) << fixed;
        }
        ++applied;
      }
    }
  }
  EXPECT_GE(applied, 25u);
  EXPECT_GE(meant, 20u);
}

// Every finding of the end-to-end cases in words: a first line of at most 120 characters, and
// a text literal shown once in its own quotes (never ''Szeged'').
TEST(Check, MessagesAreShortAndQuoteOnce) {
  size_t rendered = 0;
  for (const std::vector<CheckCase>& cases :
       {QueryCases(), FileCases(), CommandLineCases(), ProofCases()}) {
    for (const CheckCase& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<Finding> findings = CheckInput(c.input, false).findings;
      const std::string text = FormatFindings("input.txt", c.input, findings);
      for (const Finding& f : findings) {
        EXPECT_LE(f.message.size(), 120u) << f.message;
        EXPECT_EQ(f.message.find('\n'), std::string::npos) << f.message;
        ++rendered;
      }
      // Quotes are doubled only where a literal is quoted again; the source lines under the
      // findings are the input's own bytes, and none of the cases holds "''".
      EXPECT_EQ(text.find("''"), std::string::npos) << text;
    }
  }
  EXPECT_GE(rendered, 60u);
}

// The fixes of the findings of generated queries: applied alone, each mends its finding, and a
// run that succeeded fails after it only where a finding already said it would.
TEST(Check, GeneratedFixesWorkWhenApplied) {
  uint32_t state = 987;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  size_t applied = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes(1 + next() % 64);
    for (uint8_t& b : bytes) b = next();
    ByteChoices in(bytes.data(), bytes.size());
    int products = 0;
    const std::string input = Query(in, 0, products) + "\n\n" + FuzzDatabase();
    std::string report, console;
    const bool ranBefore = RunInMemory(input, report, console) == 0;
    const std::vector<Finding> before = CheckInput(input, false).findings;
    for (const Finding& finding : before) {
      if (finding.fixes.empty()) continue;
      const std::string fixed = ApplyFixes(input, finding.fixes);
      const std::vector<Finding> after = CheckInput(fixed, false).findings;
      EXPECT_TRUE(Mended(finding, after)) << finding.id << "\n" << input << "\n" << fixed;
      // A fix may let rows reach a part no row reached before ("NOT(eq(...))" held for every row);
      // such a part may fail, but only where a finding already said it would.
      if (ranBefore && RunInMemory(fixed, report, console) != 0) {
        for (const Finding& f : after) {
          if (f.severity != Finding::Severity::kError) continue;
          EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                                  [&](const Finding& b) { return b.id == f.id; }))
              << f.id << "\n"
              << input << "\n"
              << fixed;
        }
      }
      ++applied;
    }
  }
  EXPECT_GT(applied, 100u);
}

TEST(Check, ApplyFixes) {
  const std::string input = "ab\ncd\r\nef";
  EXPECT_EQ(ApplyFixes(input, {Fix{2, 2, 1, "XY"}, Fix{1, 1, 0, ">"}, Fix{3, 3, 0, "!"}}),
            ">ab\ncXY\r\nef!");
  EXPECT_EQ(ApplyFixes(input, {Fix{2, 1, 0, "\n"}}), "ab\n\ncd\r\nef");
  // Of two edits that overlap, the later one is made.
  EXPECT_EQ(ApplyFixes(input, {Fix{1, 1, 2, "x"}, Fix{1, 2, 1, "y"}}), "ay\ncd\r\nef");
}

// README's list of findings and the manual page's list the table's ids, in its order, README with
// each severity.
TEST(Check, DocumentationListsEveryFinding) {
  const std::filesystem::path source(RELALG_SOURCE_DIR);
  const std::string readme = ReadFile(source / "README.md");
  const std::string manual = ReadFile(source / "man/relalg-check.1");
  auto section = [](const std::string& text, const std::string& begin, const std::string& end) {
    size_t from = text.find(begin);
    if (from == std::string::npos) return std::string();
    size_t to = text.find(end, from + begin.size());
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  };
  auto matches = [](const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
      std::string id = (*it)[1].str();
      for (size_t at; (at = id.find("\\-")) != std::string::npos;) id.erase(at, 1);
      found.push_back(it->size() > 2 ? id + " " + (*it)[2].str() : id);
    }
    return found;
  };
  std::vector<std::string> ids, idsWithSeverity;
  for (const FindingRule& rule : FindingRules()) {
    static constexpr const char* kSeverities[] = {"error", "warning", "note", "error or warning"};
    ids.emplace_back(rule.id);
    idsWithSeverity.push_back(std::string(rule.id) + " " +
                              kSeverities[static_cast<int>(rule.severity)]);
  }
  EXPECT_EQ(matches(section(readme, "### Every finding", "\n#"),
                    std::regex(R"(\n\| `([a-z-]+)` \| ([a-z ]+) \|)")),
            idsWithSeverity);
  EXPECT_EQ(
      matches(section(manual, ".SH FINDINGS", "\n.SH"), std::regex(R"(\n\.TP\n\.B ([a-z\\-]+)\n)")),
      ids);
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
