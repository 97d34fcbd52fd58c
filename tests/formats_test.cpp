// relalg-check's machine formats read back as the tools that consume them read them: the JSON
// document's fields, SARIF's rules and fixes, and that nothing but the document reaches standard
// output. The documents are also validated against their schemas by tests/formats/validate.mjs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "run_binary.h"

namespace {

using relalg_test::RunProgram;
using relalg_test::RunResult;
using relalg_test::ScratchDir;
using relalg_test::WriteFile;
using Json = nlohmann::json;

const std::string kTables =
    "\n"
    "Student(id int, name char(20), city char(12))\n"
    "1,'Kiss Anna','Szeged'\n"
    "2,'Nagy Bence','Budapest'\n"
    "3,'Toth Csilla','Szeged'\n";

Json RunJson(const ScratchDir& dir, const std::string& args, int status) {
  RunResult run = RunProgram(dir, RELALG_CHECK_BINARY, args);
  EXPECT_EQ(run.status, status) << run.console << run.errors;
  return Json::parse(run.console);  // throws, failing the test, when anything else is mixed in
}

TEST(Formats, JsonFindingsFixesTreeAndComparison) {
  ScratchDir dir;
  WriteFile(dir / "typo.txt", "project(student, name)\n" + kTables);
  WriteFile(dir / "good.txt", "project(select(Student, EQ(city,'Szeged')), name)\n" + kTables);
  WriteFile(dir / "report.txt",
            "q\n\nX(name char(20))\n'Kiss Anna'\n\nX(name char(20))\n'Kiss Anna'\n'Nagy Bence'\n");
  Json document = RunJson(dir, "--format=json --tree --expect report.txt typo.txt good.txt", 3);
  EXPECT_EQ(document["version"], 1);
  EXPECT_EQ(document["status"], 3);
  EXPECT_EQ(document["summary"]["fail"], 1);
  EXPECT_EQ(document["summary"]["differ"], 1);
  const Json& typo = document["inputs"][0];
  EXPECT_EQ(typo["file"], "typo.txt");
  EXPECT_EQ(typo["relalgStatus"], 1);
  const Json& finding = typo["findings"][0];
  EXPECT_EQ(finding["severity"], "error");
  EXPECT_EQ(finding["line"], 1);
  EXPECT_EQ(finding["column"], 9);
  EXPECT_EQ(finding["endColumn"], 16);
  EXPECT_EQ(finding["notes"][0], "write Student");
  EXPECT_EQ(finding["fixes"][0],
            (Json{{"line", 1}, {"column", 9}, {"endLine", 1}, {"endColumn", 16},
                  {"replacement", "Student"}}));
  EXPECT_EQ(typo["comparison"]["outcome"], "fails");

  const Json& good = document["inputs"][1];
  EXPECT_EQ(good["status"], 3);
  EXPECT_EQ(good["relalgStatus"], 0);
  EXPECT_TRUE(good["findings"].empty());
  const Json& comparison = good["comparison"];
  EXPECT_EQ(comparison["outcome"], "differs");
  EXPECT_EQ(comparison["missing"], Json::array({"'Nagy Bence'"}));
  EXPECT_EQ(comparison["surplus"], Json::array({"'Toth Csilla'"}));
  EXPECT_EQ(comparison["rows"], 2);
  // The tree: project, its select (table, condition), its list; parents before children.
  const Json& nodes = good["tree"]["nodes"];
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[0]["operator"], "project");
  EXPECT_EQ(nodes[0]["result"]["header"][0],
            (Json{{"name", "name"}, {"type", "char(20)"}, {"numeric", false}}));
  EXPECT_EQ(nodes[0]["result"]["rows"], 2);
  EXPECT_EQ(nodes[1]["operator"], "select");
  EXPECT_EQ(nodes[1]["parent"], 0);
  EXPECT_EQ(nodes[2]["kind"], "table");
  EXPECT_EQ(nodes[2]["result"]["rows"], 3);
  EXPECT_EQ(nodes[3]["kind"], "comparison");
  EXPECT_EQ(nodes[3]["reached"], 3);
  EXPECT_EQ(nodes[3]["held"], 2);
  EXPECT_EQ(nodes[3]["text"], "EQ(city,'Szeged')");
  EXPECT_EQ(nodes[4]["names"], Json::array({"name"}));
}

TEST(Formats, SarifRulesLocationsAndFixes) {
  ScratchDir dir;
  // A non-ASCII byte before the piece: SARIF counts code points, JSON bytes.
  WriteFile(dir / "input.txt", "select(Student, AND(EQ(name,'\xC3\xA9'),eq(id,1)))\n" + kTables);
  WriteFile(dir / "typo.txt", "Select(Student, EQ(id,1))\n" + kTables);
  RunResult run = RunProgram(dir, RELALG_CHECK_BINARY, "--format=sarif input.txt typo.txt");
  EXPECT_EQ(run.status, 2);
  Json sarif = Json::parse(run.console);
  EXPECT_EQ(sarif["version"], "2.1.0");
  const Json& sarifRun = sarif["runs"][0];
  const Json& results = sarifRun["results"];
  ASSERT_EQ(results.size(), 2u);
  const Json& rules = sarifRun["tool"]["driver"]["rules"];
  for (const Json& result : results) {
    EXPECT_EQ(rules[result["ruleIndex"].get<size_t>()]["id"], result["ruleId"]);
  }
  const Json& region = results[0]["locations"][0]["physicalLocation"]["region"];
  EXPECT_EQ(results[0]["level"], "warning");
  EXPECT_EQ(region["startColumn"], 34);  // byte column 35
  EXPECT_EQ(region["endColumn"], 36);
  const Json& fix = results[1]["fixes"][0]["artifactChanges"][0];
  EXPECT_EQ(fix["artifactLocation"]["uri"], "typo.txt");
  EXPECT_EQ(fix["replacements"][0]["insertedContent"]["text"], "select");
  EXPECT_EQ(sarifRun["invocations"][0]["exitCode"], 2);
}

TEST(Formats, OnlyTheDocumentOnStandardOutput) {
  ScratchDir dir;
  WriteFile(dir / "input.txt", "Student\n" + kTables);
  for (const char* format : {"json", "sarif", "junit", "csv"}) {
    SCOPED_TRACE(format);
    RunResult run = RunProgram(dir, RELALG_CHECK_BINARY,
                               std::string("--format=") + format + " input.txt missing.txt");
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.errors, "relalg-check: cannot read missing.txt\n");
    EXPECT_EQ(run.console.find("relalg-check:"), std::string::npos);
    if (std::string(format) == "json") {
      Json document = Json::parse(run.console);
      EXPECT_EQ(document["inputs"][1]["readable"], false);
    }
  }
  // Bytes that are not UTF-8, in a file name and in a message, still give a valid document.
  WriteFile(dir / "bad\xFF.txt", "Stud\xFF\n" + kTables);
  Json document = RunJson(dir, "--format=json 'bad\xFF.txt'", 2);
  EXPECT_EQ(document["inputs"][0]["file"], "bad\xEF\xBF\xBD.txt");
  RunResult junit = RunProgram(dir, RELALG_CHECK_BINARY, "--format=junit 'bad\xFF.txt'");
  EXPECT_NE(junit.console.find("name=\"bad\xEF\xBF\xBD.txt\""), std::string::npos);
  EXPECT_NE(junit.console.find("failures=\"1\""), std::string::npos);
}

}  // namespace
