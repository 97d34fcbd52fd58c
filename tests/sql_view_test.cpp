// relalg-check --sql: the script after the findings is relalg-sql's, for a file and for standard
// input, in every dialect; it runs on sqlite3 and gives relalg's rows; a query relalg cannot
// evaluate gets no SQL and its errors; and the options that do not go together are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_binary.h"
#include "sql/run.h"

namespace {

using namespace std::string_literals;

using relalg_test::ReadFile;
using relalg_test::RunProgram;
using relalg_test::RunResult;
using relalg_test::ScratchDir;
using relalg_test::WriteFile;

// Texts that differ by case and by a trailing space, a negative number, a selection, a
// projection that removes a duplicate, a union and a product: the parts whose order and
// duplicates SQL gets wrong unless the script states relalg's rules.
const std::string kInput =
    "project(union(select(product(Student, rename(Course, C(c, credits))), GT(credits, -2)), "
    "select(product(Student, rename(Course, C(c, credits))), EQ(city,'szeged'))), name, c)\n"
    "\n"
    "Student(id int, name char(20), city char(12))\n"
    "1,'Kiss Anna','Szeged'\n"
    "2,'Nagy Bence','szeged'\n"
    "3,'Kiss Anna','Szeged '\n"
    "4,'kiss anna','Pecs'\n"
    "\n"
    "Course(code char(6), credits int)\n"
    "'MAT1',5\n"
    "'mat1',-3\n"
    "'INF2',-1\n";

RunResult RunCheck(const ScratchDir& dir, const std::string& args) {
  return RunProgram(dir, RELALG_CHECK_BINARY, args);
}

// relalg-sql's script for `input` (a file in `dir`), through its own run.
std::string RelalgSqlScript(const ScratchDir& dir, const std::string& input,
                            const std::string& dialect) {
  const std::string output = (dir / "relalg-sql.out").string();
  const std::string dialectOption = "--dialect=" + dialect;
  const std::string outputOption = "--output=" + output;
  const std::string inputPath = (dir / input).string();
  const char* argv[] = {"relalg-sql", inputPath.c_str(), dialectOption.c_str(),
                        outputOption.c_str()};
  std::string console, errors;
  EXPECT_EQ(RunSqlCommandLine(4, argv, console, errors), 0) << errors;
  // The heading names the input as it was given: here by its path, there by its name.
  std::string script = ReadFile(output);
  if (size_t at = script.find(inputPath); at != std::string::npos) {
    script.replace(at, inputPath.size(), input);
  }
  return script;
}

// The text after the findings, where `withSql` and `without` are the outputs of the same check
// with --sql and without it.
std::string AfterFindings(const std::string& withSql, const std::string& without) {
  EXPECT_EQ(withSql.substr(0, without.size()), without);
  return withSql.substr(std::min(without.size(), withSql.size()));
}

// The rows of the last table of a relalg report, as lines.
std::vector<std::string> ResultRows(const std::string& report) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    lines.push_back(report.substr(start, end - start));
    start = end + 1;
  }
  size_t header = lines.size();
  while (header > 0 && !lines[header - 1].empty()) --header;
  return {lines.begin() + static_cast<long>(header) + 1, lines.end()};
}

TEST(CheckSql, IsRelalgSqlsScriptAfterTheFindings) {
  ScratchDir dir;
  WriteFile(dir / "input.txt", kInput);
  const RunResult plain = RunCheck(dir, "input.txt");
  for (const std::string dialect : {"sqlite", "postgres", "duckdb", "standard"}) {
    const std::string script = RelalgSqlScript(dir, "input.txt", dialect);
    ASSERT_NE(script.find("SELECT"), std::string::npos);
    const RunResult file = RunCheck(dir, "--sql --dialect=" + dialect + " input.txt");
    EXPECT_EQ(file.status, plain.status);
    EXPECT_EQ(AfterFindings(file.console, plain.console),
              "input.txt: SQL (" + dialect + "):\n" + script);
    // Standard input is held in memory rather than read from the disk: the same script, under
    // the name the findings use.
    const RunResult piped = RunCheck(dir, "--dialect=" + dialect + " --sql - < input.txt");
    std::string named = script;
    named.replace(named.find("input.txt"), 9, "<stdin>");
    EXPECT_EQ(AfterFindings(piped.console, RunCheck(dir, "- < input.txt").console),
              "<stdin>: SQL (" + dialect + "):\n" + named);
  }
  // With --tree, the script comes after the tree.
  EXPECT_EQ(AfterFindings(RunCheck(dir, "--sql --tree input.txt").console,
                          RunCheck(dir, "--tree input.txt").console),
            "input.txt: SQL (standard):\n" + RelalgSqlScript(dir, "input.txt", "standard"));
  // Without --dialect, relalg-sql's default.
  EXPECT_EQ(AfterFindings(RunCheck(dir, "--sql input.txt").console, plain.console),
            "input.txt: SQL (standard):\n" + RelalgSqlScript(dir, "input.txt", "standard"));
}

// The script shown gives relalg's rows in relalg's order: sqlite3 prints them in its quote mode,
// which writes a row as relalg does for these values.
TEST(CheckSql, RunsOnSqliteAndGivesRelalgsRows) {
  if (std::system("command -v sqlite3 > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the sqlite3 shell is not installed (tools/install-deps sql)";
  }
  ScratchDir dir;
  WriteFile(dir / "input.txt", kInput);
  ASSERT_EQ(relalg_test::RunRelalg(dir, "input.txt report.txt").status, 0);
  const std::vector<std::string> relalgRows = ResultRows(ReadFile(dir / "report.txt"));
  ASSERT_GT(relalgRows.size(), 3u);
  const RunResult plain = RunCheck(dir, "input.txt");
  const std::string shown =
      AfterFindings(RunCheck(dir, "--sql --dialect=sqlite input.txt").console, plain.console);
  WriteFile(dir / "script.sql", ".mode quote\n" + shown.substr(shown.find('\n') + 1));
  const RunResult sqlite = RunProgram(dir, "sqlite3", ":memory: < script.sql");
  ASSERT_EQ(sqlite.status, 0) << sqlite.errors;
  EXPECT_EQ(sqlite.errors, "");
  // Under a header line of its own, sqlite3's rows read as a report's last table.
  std::vector<std::string> sqliteRows = ResultRows("\nheader\n" + sqlite.console);
  if (!sqliteRows.empty() && sqliteRows.back().empty()) sqliteRows.pop_back();
  EXPECT_EQ(sqliteRows, relalgRows);
}

// No SQL when relalg cannot evaluate the query or cannot read the input: the findings, as
// without --sql, then one line; the status is the findings'.
TEST(CheckSql, NoSqlWhereRelalgFails) {
  ScratchDir dir;
  const struct {
    std::string input;
    std::string line;
  } cases[] = {
      {"project(Nope, name)\n\nStudent(id int, name char(20))\n1,'A'\n",
       "input.txt: no SQL: relalg cannot evaluate the query; its errors say why\n"},
      {"union(Student, Course)\n\nStudent(id int, name char(20))\n1,'A'\n\n"
       "Course(code char(4))\n'X'\n",
       "input.txt: no SQL: relalg cannot evaluate the query; its errors say why\n"},
      {"project(Student,\n\nStudent(id int)\n1\n",
       "input.txt: no SQL: relalg cannot evaluate the query; its errors say why\n"},
      // relalg evaluates it, but no engine holds a NUL byte in a text: relalg-sql's reason.
      {"project(Student, name)\n\nStudent(id int, name char(4))\n1,'a\0b'\n"s,
       "input.txt: no SQL: "},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "input.txt", c.input);
    const RunResult plain = RunCheck(dir, "input.txt");
    const RunResult withSql = RunCheck(dir, "--sql input.txt");
    EXPECT_EQ(withSql.status, plain.status) << c.input;
    const std::string after = AfterFindings(withSql.console, plain.console);
    EXPECT_EQ(after.substr(0, c.line.size()), c.line) << c.input;
    EXPECT_EQ(after.find("SELECT"), std::string::npos) << c.input;
    if (c.line.ends_with("say why\n")) {
      EXPECT_EQ(after, c.line);
      EXPECT_EQ(plain.status, 2) << c.input;
    }
  }
  // The NUL byte's line gives relalg-sql's own reason.
  const std::string inputPath = (dir / "input.txt").string();
  const char* argv[] = {"relalg-sql", inputPath.c_str()};
  std::string console, errors;
  ASSERT_EQ(RunSqlCommandLine(2, argv, console, errors), 3);
  ASSERT_TRUE(errors.starts_with("relalg-sql: "));
  EXPECT_EQ(
      AfterFindings(RunCheck(dir, "--sql input.txt").console, RunCheck(dir, "input.txt").console),
      "input.txt: no SQL: " + errors.substr(12));
}

TEST(CheckSql, OptionsThatDoNotGoTogetherAreRefused) {
  ScratchDir dir;
  WriteFile(dir / "input.txt", kInput);
  const struct {
    std::string args;
    std::string complaint;
  } cases[] = {
      {"--sql --dialect=mysql input.txt",
       "unknown dialect 'mysql' (sqlite, postgres, duckdb or standard; try --help)"},
      {"--dialect=sqlite input.txt", "--dialect chooses the SQL that --sql shows: add --sql"},
      {"--sql --format=json input.txt",
       "--sql shows the SQL in the text format only; relalg-sql INPUT writes the script alone"},
      {"--format=csv --sql input.txt",
       "--sql shows the SQL in the text format only; relalg-sql INPUT writes the script alone"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunCheck(dir, c.args);
    EXPECT_EQ(run.status, 4) << c.args;
    EXPECT_EQ(run.errors, "relalg-check: " + c.complaint + "\n") << c.args;
    // In a machine format the one document of the run still comes, with the reason in it.
    if (c.args.find("--format=json") != std::string::npos) {
      EXPECT_NE(run.console.find(c.complaint), std::string::npos) << run.console;
    }
  }
}

}  // namespace
