// relalg-check: one table of end-to-end cases run through the real binary (input, arguments,
// expected findings as "LINE:COL: severity: phrase" prefixes, key phrases of the rest of the
// output, exit status), the bundled examples (no finding), and the agreement of the checker's
// errors with relalg's own outcome over many generated inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <sstream>
#include <vector>

#include "../fuzz/fuzz_gen.h"
#include "check_cases.h"
#include "check/checker.h"
#include "check/file_lint.h"
#include "check/finding_table.h"
#include "check/model_answer.h"
#include "check/near_values.h"
#include "eval/driver.h"
#include "run_binary.h"
#include "support/edit_distance.h"
#include "support/line_reader.h"

namespace relalg_test {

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

namespace {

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
      // Parts no row reached: warnings, since relalg does not fail there.
      {"misspelt_over_empty_table",
       WithQuery("select(Empty, EQ(nmae,'x'))"),
       {"1:18: warning [no-attribute-in-comparison] fix 1:18+4=name"},
       {"no row reaches this part"},
       1},
      {"misspelt_in_skipped_branch",
       WithQuery("select(Employee, OR(GT(id,0),EQ(nmae,'x')))"),
       {"1:33: warning [no-attribute-in-comparison] fix 1:33+4=name"},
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
       {"file,verdict,errors,warnings,missing_rows,surplus_rows,first_finding,reason\r\n"
        "input.txt,matches,0,0,0,0,,\r\nbad.txt,fails,1,0,,,",
        ",no result to compare: the query fails\r\n"},
       3,
       "--format=csv --expect report.txt input.txt bad.txt",
       {{"report.txt", report3}, {"bad.txt", WithQuery("Select(Employee, EQ(id,1))")}}},
      // The reason of a difference, as the text says it.
      {"format_csv_gives_the_reason",
       WithQuery("project(select(Employee, EQ(id,3)), name, id)"),
       {},
       {"input.txt,differs,0,0,0,0,,\"result differs: columns in another order: "
        "project(select(Employee, EQ(id,3)), id, name) would match (1 row)\"\r\n"},
       3,
       "--format=csv --expect report.txt input.txt",
       {{"report.txt", report3}}},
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

// --- Grading: a model answer given as an input file or a report, --details, columns in another
// order, an input file given where a report belongs ---------------------------------------------

struct GradeCase {
  const char* name;
  std::string args;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> output;  // phrases standard output holds; none: it is empty
  std::vector<std::string> errors;  // phrases standard error holds; none: it is empty
  int status;
};

// The report relalg writes for `input`.
std::string ReportOf(const std::string& input) {
  std::string report, console;
  EXPECT_EQ(RunInMemory(input, report, console), 0) << input;
  return report;
}

std::vector<GradeCase> GradeCases() {
  const std::string model = WithQuery("project(select(Employee, EQ(city,'Szeged')), id, name)");
  const std::string byId = WithQuery("project(Employee, id, name)");
  // N holds 1..8, M 1..16: a submission that gives N's rows, or M's, against a model of N's.
  std::string numbers = "N(a int)\n";
  for (int i = 1; i <= 8; ++i) numbers += std::to_string(i) + "\n";
  numbers += "\nM(a int)\n";
  for (int i = 1; i <= 16; ++i) numbers += std::to_string(i) + "\n";
  auto overNumbers = [&](const std::string& query) { return query + "\n\n" + numbers; };
  const std::vector<std::pair<std::string, std::string>> submissions = {
      {"model.txt", overNumbers("select(N, GT(a,0))")},
      {"few.txt", overNumbers("select(N, GT(a,8))")},
      {"right.txt", overNumbers("N")},
      {"many.txt", overNumbers("M")},
      {"fails.txt", overNumbers("Select(N, GT(a,0))")}};
  const std::string several = "model.txt few.txt right.txt many.txt fails.txt";  // 4 INPUTs
  return {
      // --model: the model answer's result is worked out here.
      {"model_matches",
       "--model model.txt input.txt",
       {{"model.txt", model},
        {"input.txt", WithQuery("project(select(Employee, LT(salary,3000)), id, name)")}},
       {"result matches (2 rows)\n"},
       {},
       0},
      {"model_differs",
       "--model model.txt input.txt",
       {{"model.txt", model}, {"input.txt", byId}},
       {"result differs: 0 rows missing, 1 row surplus (3 rows, expected 2)\n",
        "  surplus 2,'Nagy Bence'\n"},
       {},
       3},
      {"model_from_standard_input",
       "--model - input.txt < model.txt",
       {{"model.txt", model}, {"input.txt", model}},
       {"result matches (2 rows)"},
       {},
       0},
      {"model_and_input_both_standard_input",
       "--model - - < model.txt",
       {{"model.txt", model}},
       {},
       {"standard input can be read once"},
       4},
      {"model_that_fails",
       "--model model.txt input.txt",
       {{"model.txt", WithQuery("Select(Employee, EQ(id,1))")}, {"input.txt", model}},
       {},
       {"relalg-check: the model answer model.txt holds no result: relalg fails on it at 1:1: "
        "error: ",
        "[unknown-operator]\n"},
       4},
      {"model_unreadable",
       "--model nowhere.txt input.txt",
       {{"input.txt", model}},
       {},
       {"relalg-check: cannot read nowhere.txt\n"},
       4},
      // A slip in the model answer shows in every comparison: the teacher is told, the run goes on.
      {"model_with_a_slip",
       "--model model.txt input.txt",
       {{"model.txt", WithQuery("select(Employee, EQ(city, 'Szeged'))")},
        {"input.txt", WithQuery("select(Employee, EQ(id,9))")}},
       {"result matches (0 rows)"},
       {"relalg-check: the model answer model.txt has 1 finding of its own (relalg-check "
        "model.txt shows it); the first: 1:27: warning: ",
        "[space-in-literal]"},
       0},
      {"model_and_expect_together",
       "--model model.txt --expect report.txt input.txt",
       {{"model.txt", model}, {"report.txt", ReportOf(model)}, {"input.txt", model}},
       {},
       {"give one model answer"},
       4},
      // --expect: a report relalg wrote, and an input file given in its place.
      {"expect_report_relalg_wrote",
       "--expect report.txt input.txt",
       {{"report.txt", ReportOf(model)}, {"input.txt", byId}},
       {"result differs: 0 rows missing, 1 row surplus (3 rows, expected 2)\n"},
       {},
       3},
      {"expect_given_an_input_file",
       "--expect model.txt input.txt",
       {{"model.txt", model}, {"input.txt", byId}},
       {},
       {"relalg-check: model.txt reads as an input file, not a report relalg wrote: its last "
        "table is not the result of its query; give it with --model model.txt to compare with "
        "the result of its query\n"},
       4},
      {"expect_given_an_input_file_of_one_table",
       "--expect model.txt input.txt",
       {{"model.txt", "project(T, a)\n\nT(a int, b int)\n1,2\n"}, {"input.txt", byId}},
       {},
       {"model.txt is cut short in the echo of its first table",
        "; if it is an input file (a query and its tables), give it with --model model.txt\n"},
       4},
      // The same rows with the columns in another order: the projection that would match.
      {"columns_in_another_order",
       "--model model.txt input.txt",
       {{"model.txt", byId}, {"input.txt", WithQuery("project(Employee, name, id)")}},
       {"result differs: columns in another order: project(Employee, id, name) would match (3 "
        "rows)\n"},
       {},
       3},
      {"columns_in_another_order_same_kinds",
       "--expect report.txt input.txt",
       {{"report.txt", ReportOf(WithQuery("project(Employee, name, city)"))},
        {"input.txt", WithQuery("project(Employee, city, name)")}},
       {"result differs: columns in another order: project(Employee, name, city) would match"},
       {},
       3},
      {"columns_in_another_order_long_query",
       "--model model.txt input.txt",
       {{"model.txt", byId},
        {"input.txt", WithQuery("select(project(Employee, name, id), GT(id,0))")}},
       {"result differs: columns in another order: project(..., id, name) would match (3 rows)\n"},
       {},
       3},
      // Text after the query's last ")": no projection is written around what relalg ignores.
      {"columns_in_another_order_text_after_query",
       "--model model.txt input.txt",
       {{"model.txt", byId}, {"input.txt", WithQuery("project(Employee, name, id) x")}},
       {"result differs: columns in another order: project(..., id, name) would match (3 rows)\n"},
       {},
       3},
      {"columns_in_another_order_names_not_writable",
       "--model model.txt input.txt",
       {{"model.txt", byId}, {"input.txt", WithQuery("rename(project(Employee, name, id), T(n,i d))")}},
       {"result differs: columns in another order: its columns 2, 1 in that order would match"},
       {},
       3},
      {"columns_in_another_order_json",
       "--format=json --model model.txt input.txt",
       {{"model.txt", byId}, {"input.txt", WithQuery("project(Employee, name, id)")}},
       {"\"columnOrder\": [\n          2,\n          1\n        ]",
        "\"projection\": \"project(Employee, id, name)\""},
       {},
       3},
      // Several submissions: summary lines, with --details each one's rows under its line.
      {"several_with_details",
       "--details --model " + several,
       submissions,
       {"few.txt: result differs: 8 rows missing, 0 rows surplus (0 rows, expected 8)\n"
        "  missing 1\n  missing 2\n  missing 3\n  missing 4\n  missing 5\n"
        "  ... and 3 more rows missing\n"
        "right.txt: result matches (8 rows)\n"
        "many.txt: result differs: 0 rows missing, 8 rows surplus (16 rows, expected 8)\n"
        "  surplus 9\n  surplus 10\n  surplus 11\n  surplus 12\n  surplus 13\n"
        "  ... and 3 more rows surplus\n",
        "fails.txt: no result to compare: the query fails\n"
        "4 inputs: 1 match, 2 differ, 1 fail\n"},
       {},
       3},
      {"several_without_details",
       "--model " + several,
       submissions,
       {"few.txt: result differs: 8 rows missing, 0 rows surplus (0 rows, expected 8)\n"
        "right.txt: result matches (8 rows)\n"
        "many.txt: result differs: 0 rows missing, 8 rows surplus (16 rows, expected 8)\n"},
       {},
       3},
      {"details_without_a_model",
       "--details right.txt",
       submissions,
       {},
       {"--details lists rows against a model answer"},
       4},
      {"help_names_the_model", "--help", {}, {"--model MODEL", "--details"}, {}, 0},
  };
}

void RunGradeCase(const GradeCase& c) {
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
  RunResult run = RunCheck(dir, c.args);
  SCOPED_TRACE("output:\n" + run.console + "errors:\n" + run.errors);
  EXPECT_EQ(run.status, c.status);
  for (const auto& [text, phrases] : {std::pair{&run.console, &c.output}, {&run.errors, &c.errors}}) {
    if (phrases->empty()) {
      EXPECT_EQ(*text, "");
    }
    for (const std::string& phrase : *phrases) {
      EXPECT_NE(text->find(phrase), std::string::npos) << "missing: " << phrase;
    }
  }
}

TEST(Check, ModelAnswers) {
  for (const GradeCase& c : GradeCases()) RunGradeCase(c);
}

// Column orders that hold the expected rows, and pairings of columns that only look right.
TEST(Check, ColumnsInAnotherOrder) {
  struct Case {
    const char* name;
    ResultRows expected, actual;
    std::vector<size_t> order;
    std::string projection;
  };
  auto rows = [](std::vector<bool> numeric, std::vector<std::string> names,
                 std::vector<std::string> lines) {
    ResultRows result;
    result.numeric = std::move(numeric);
    result.names = std::move(names);
    result.rows = std::move(lines);
    return result;
  };
  const Case cases[] = {
      {"two_kinds_swapped", rows({true, false}, {"id", "name"}, {"1,'a'", "2,'b'"}),
       rows({false, true}, {"name", "id"}, {"'b',2", "'a',1"}), {1, 0}, "project(..., id, name)"},
      // Both columns hold 1 and 2, but the rows pair them otherwise: no order matches.
      {"same_values_other_pairs", rows({true, true}, {"a", "b"}, {"1,2", "2,1"}),
       rows({true, true}, {"a", "b"}, {"1,1", "2,2"}), {}, ""},
      // The first pairing tried (by the columns' values alone) is wrong; the next one is right.
      {"first_pairing_wrong", rows({true, true, false}, {"a", "b", "c"}, {"1,2,'x'", "2,1,'y'"}),
       rows({false, true, true}, {"c", "b", "a"}, {"'x',2,1", "'y',1,2"}), {2, 1, 0},
       "project(..., a, b, c)"},
      {"rotated", rows({true, true, true}, {"a", "b", "c"}, {"1,2,3", "4,5,6"}),
       rows({true, true, true}, {"b", "c", "a"}, {"2,3,1", "5,6,4"}), {2, 0, 1},
       "project(..., a, b, c)"},
      {"a_row_too_many", rows({true, false}, {"a", "b"}, {"1,'x'"}),
       rows({false, true}, {"b", "a"}, {"'x',1", "'x',1"}), {}, ""},
      {"names_shared", rows({true, false}, {"a", "b"}, {"1,'x'"}),
       rows({false, true}, {"a", "a"}, {"'x',1"}), {1, 0}, ""},
      {"matches", rows({true, true}, {"a", "b"}, {"1,2", "2,1"}),
       rows({true, true}, {"x", "y"}, {"2,1", "1,2"}), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Comparison comparison = CompareResults(c.expected, c.actual);
    EXPECT_EQ(comparison.columnOrder, c.order);
    EXPECT_EQ(MatchingProjection(comparison, c.actual), c.projection);
  }
}

// A report relalg wrote is never taken for an input file, and comparing with the input's result
// (--model) and with its report's (--expect) agree, over generated queries.
TEST(Check, ModelAndReportAgree) {
  uint32_t state = 4242;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  size_t compared = 0, unreadable = 0;
  for (int i = 0; i < 1000; ++i) {
    std::vector<uint8_t> bytes(1 + next() % 64);
    for (uint8_t& b : bytes) b = next();
    ByteChoices in(bytes.data(), bytes.size());
    int products = 0;
    const std::string input = Query(in, 0, products) + "\n\n" + FuzzDatabase();
    std::string report, console;
    if (RunInMemory(input, report, console) != 0) continue;
    std::string problem;
    std::optional<ResultRows> fromReport = ReadReportResult(report, problem);
    if (!fromReport) continue;  // a result without attributes, which a report cannot show
    EXPECT_EQ(ReportReadsAsInput(report, *fromReport), "") << input;
    std::optional<ResultRows> fromModel;
    CheckInput(input, false, &fromModel);
    ASSERT_TRUE(fromModel.has_value()) << input;
    // A header whose names a rename left empty does not read back with its kinds (docs/grading.md): there
    // only the model input gives the result.
    if (fromReport->numeric != fromModel->numeric) {
      ++unreadable;
      continue;
    }
    EXPECT_TRUE(CompareResults(*fromReport, *fromModel).Matches()) << input;
    ++compared;
  }
  EXPECT_GT(compared, 200u);
  EXPECT_LT(unreadable, compared / 10);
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

// Found by fuzzing, inputs that relalg runs and a fix that would make the run fail: a lower-case
// "and" holds for every row without relalg reading its body, and written AND its operands are
// compiled; a table declared on line 2 is skipped, and moved to line 3 it is the first of its
// name and the one the query reads. Such fixes are tried and not offered; the findings stay.
TEST(Check, NoFixMakesARunThatSucceededFail) {
  using namespace std::string_literals;
  const struct {
    std::string input;
    std::string_view finding;
  } cases[] = {
      {"select(Loan, and(EY(town,'Szeged'),GT(isbn,0wn,'Szeged'),GT(isbn,1MMMMMMMMMM"
       "\001\000\000\000\000\000\000\000\n\nLoan(isna','Szeged'\n2,'Bela',#B\222dapest'\n"s,
       "unknown-condition-keyword"},
      {"select(Book, NOT( EQ(genre,\"horror\")\t)\r\nBook(isbn int\254 \000Bole char(3\2340))\n"
       "'1',t\344itle char(30(3\2340))\n'1',t\344itle )\n\nBook(isbn int\254 \000Bole char(30), "
       "genre char(10),\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377"
       "\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377"
       "\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377e','siifc',1Dune\n"
       "2,\"It\"\n3,x'Emma9"s,
       "table-on-line-two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finding);
    std::string report, console;
    ASSERT_EQ(RunInMemory(c.input, report, console), 0);
    bool found = false;
    for (const Finding& finding : CheckInput(c.input, false).findings) {
      found = found || finding.id == c.finding;
      if (finding.fixes.empty()) continue;
      const std::string fixed = ApplyFixes(c.input, finding.fixes);
      EXPECT_EQ(RunInMemory(fixed, report, console), 0) << finding.id << "\n" << fixed;
    }
    EXPECT_TRUE(found);
  }
}

// Every table of end-to-end cases.
std::vector<std::vector<CheckCase>> EndToEndTables() {
  return {QueryCases(),       FileCases(),       StructureCases(),   CommandLineCases(), NearCases(),
          MeaningCases(),     SyntaxCases(),     ProofCases(),       QueryTextCases(),
          TableNamesCases(),  ShapesCases(),     ProjectionCases(),  RenameCases(),
          ComparisonsCases(), LiteralsCases(),     SqlCases()};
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
  for (const std::vector<CheckCase>& cases : EndToEndTables()) {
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
  for (const std::vector<CheckCase>& cases : EndToEndTables()) {
    for (const CheckCase& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<Finding> findings = CheckInput(c.input, false).findings;
      const std::string text = FormatFindings("input.txt", c.input, findings);
      for (const Finding& f : findings) {
        EXPECT_LE(f.message.size(), 120u) << f.message;
        EXPECT_EQ(f.message.find('\n'), std::string::npos) << f.message;
        ++rendered;
      }
      // Quotes are doubled only where a literal is quoted again. The source lines under the
      // findings are the input's own bytes (a case may hold "''" there): only the words count.
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("input.txt:") && !line.starts_with("note:")) continue;
        EXPECT_EQ(line.find("''"), std::string::npos) << line;
      }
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

// Conditions written as on paper, generated over the fuzz tables: the checker's errors agree with
// relalg, and every fix of a slip of notation mends it and keeps a run that succeeded running.
TEST(Check, WrittenByMeaningAgreesWithRelalg) {
  uint32_t state = 4242;
  auto next = [&](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  auto pick = [&](const std::vector<std::string>& choices) { return choices[next(choices.size())]; };
  const std::vector<std::string> operands = {"a", "b", "c", "d", "1", "3", "-2", "'x'", "'ab'", "zz"};
  const std::vector<std::string> signs = {"=", "==", "<>", "!=", "<", "<=", ">", ">="};
  const std::vector<std::string> keywords = {"EQ", "NEQ", "LT", "GTE", "GE", "ne"};
  const std::vector<std::string> connectives = {" AND ", " OR ", " and ", " || ", " && ", " OR"};
  const std::vector<std::string> spaces = {"", "", " "};
  std::function<std::string(int)> condition = [&](int depth) -> std::string {
    switch (depth > 2 ? next(3) : next(8)) {
      case 0:
        return pick(operands) + pick(spaces) + pick(signs) + pick(spaces) + pick(operands);
      case 1:
        return pick(keywords) + "(" + pick(operands) + "," + pick(operands) + ")";
      case 2:
        return pick(keywords) + "(" + pick(operands) + pick(signs) + pick(operands) + ")";
      case 3:
      case 4:
        return condition(depth + 1) + pick(connectives) + " " + condition(depth + 1);
      case 5:
        return "NOT " + condition(depth + 1);
      case 6:
        return "(" + condition(depth + 1) + ")";
      default:
        return pick({"AND(", "OR("}) + condition(depth + 1) + "," + pick(spaces) +
               condition(depth + 1) + ")";
    }
  };
  const std::vector<std::string_view> slipIds = {"infix-logic", "infix-comparison",
                                                 "sign-for-comma"};
  size_t slips = 0, fixed = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::string input =
        "select(" + pick({"R", "S", "T", "E"}) + ", " + condition(0) + ")\n\n" + FuzzDatabase();
    std::string report, console;
    const bool ranBefore = RunInMemory(input, report, console) == 0;
    const std::vector<Finding> before = CheckInput(input, false).findings;
    ASSERT_EQ(FindingsStatus(before) == 2, !ranBefore) << input;
    for (const Finding& finding : before) {
      if (std::find(slipIds.begin(), slipIds.end(), finding.id) == slipIds.end()) continue;
      ++slips;
      if (finding.fixes.empty()) continue;
      ++fixed;
      const std::string mended = ApplyFixes(input, finding.fixes);
      EXPECT_TRUE(Mended(finding, CheckInput(mended, false).findings)) << input << mended;
      if (ranBefore) {
        EXPECT_EQ(RunInMemory(mended, report, console), 0) << input << mended;
      }
    }
  }
  // The generator must give slips, and fixes for many of them, or the test says little.
  EXPECT_GT(slips, 300u);
  EXPECT_GT(fixed, 100u);
}

// The check's limits come from the tuning it is handed, so that small ones reach their
// boundaries with small inputs: past them the rest is counted in one note.
TEST(Check, TuningSetsTheLimits) {
  const std::string input = WithQuery(
      "select(Employee, OR(EQ(city, 'a'),OR(EQ(city, 'b'),EQ(city, 'c'))))");
  LineReader reader(input);
  const DataBase database(reader);
  for (size_t most : {1u, 2u, 3u}) {
    SCOPED_TRACE(most);
    QueryCheckRequest request;
    request.tuning.mostQueryFindings = most;
    std::vector<Finding> findings;
    CheckQuery(database, request, findings);
    std::vector<FindingId> rules;
    for (const Finding& finding : findings) rules.push_back(finding.rule);
    std::vector<FindingId> expected(most, FindingId::kSpaceInLiteral);
    if (most < 3) expected.push_back(FindingId::kFindingsLeftOut);
    EXPECT_EQ(rules, expected);
    if (most < 3) {
      EXPECT_EQ(findings.back().message,
                std::to_string(3 - most) + " more findings in the query are not shown; only the "
                "first " + std::to_string(most) + " are");
    }
  }
  // Rows of one kind in a block: the first few are shown, the rest counted.
  const std::string rows = "Employee\n\nEmployee(id int, name char(20))\n1\n2\n3\n4\n";
  for (size_t shown : {1u, 2u, 4u}) {
    SCOPED_TRACE(shown);
    CheckTuning tuning;
    tuning.rowsShownPerKind = shown;
    std::vector<Finding> findings;
    LintFile(rows, findings, nullptr, tuning);
    const size_t tooFew = static_cast<size_t>(std::count_if(
        findings.begin(), findings.end(),
        [](const Finding& f) { return f.rule == FindingId::kTooFewCells; }));
    const size_t counted = static_cast<size_t>(std::count_if(
        findings.begin(), findings.end(),
        [](const Finding& f) { return f.rule == FindingId::kMoreRowsOfKind; }));
    EXPECT_EQ(tooFew, std::min<size_t>(shown, 4));
    EXPECT_EQ(counted, shown < 4 ? 1u : 0u);
  }
}

TEST(Check, ApplyFixes) {
  const std::string input = "ab\ncd\r\nef";
  EXPECT_EQ(ApplyFixes(input, {Fix{2, 2, 1, "XY"}, Fix{1, 1, 0, ">"}, Fix{3, 3, 0, "!"}}),
            ">ab\ncXY\r\nef!");
  EXPECT_EQ(ApplyFixes(input, {Fix{2, 1, 0, "\n"}}), "ab\n\ncd\r\nef");
  // Of two edits that overlap, the later one is made.
  EXPECT_EQ(ApplyFixes(input, {Fix{1, 1, 2, "x"}, Fix{1, 2, 1, "y"}}), "ay\ncd\r\nef");
}

// The manual's list of findings (docs/checking.md) and the man page's list the table's ids, in its
// order, the manual with each severity.
TEST(Check, DocumentationListsEveryFinding) {
  const std::filesystem::path source(RELALG_SOURCE_DIR);
  const std::string checking = ReadFile(source / "docs/checking.md");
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
  EXPECT_EQ(matches(section(checking, "## Every finding", "\n#"),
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
      {"ID", attributes, {"id"}},           // a short name, in another case
      {"di", attributes, {}},               // a short name one edit away reads as anything
      {"J2", operators, {}},                //
      {"except", operators, {}},            // a word of another language, no slip
      {"difference", operators, {}},        //
      {"relabel", operators, {}},           // three edits in seven letters: another word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestNames(c.word, c.candidates), c.nearest) << c.word;
  }
  EXPECT_EQ(EditDistance("nmae", "name"), 1u);
  EXPECT_EQ(EditDistance("", "abc"), 3u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

// The folding near-value compares by: case, the accents of Latin letters and edge spaces go; other
// bytes stay as they are.
TEST(Check, FoldedTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"Szeged", "szeged"},
      {"  Gy\xC5\x91r ", "gyor"},                                // ő, spaces at the edges
      {"\xC3\x81RV\xC3\x8DZT\xC5\xB0R\xC5\x90", "arvizturo"},    // Á Í Ű Ő
      {"\xC5\x81\xC3\xB3\xC5\xBA", "loz"},                       // Ł ó ź
      {"\xC5\xBDi\xC5\xBEkov \xC3\xBF", "zizkov y"},             // Ž ž, ÿ, an inner space
      {"\xC3\x97\xC3\x9F\xC3\x86", "\xC3\x97\xC3\x9F\xC3\x86"},  // ×, ß, Æ: no base letter
      {"\xC3", "\xC3"},                                          // a cut sequence
  };
  for (const auto& [text, folded] : cases) {
    EXPECT_EQ(FoldedText(text), folded) << text;
    EXPECT_TRUE(FoldsTo(text, folded)) << text;
  }
  EXPECT_FALSE(FoldsTo("Szegedi", "szeged"));
  EXPECT_FALSE(FoldsTo("Szege", "szeged"));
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
