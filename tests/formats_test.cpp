// relalg-check's machine formats read back as the tools that consume them read them: the JSON
// document's fields, SARIF's rules and fixes, and that nothing but the document reaches standard
// output. The documents are also validated against their schemas by tests/formats/validate.mjs.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>
#include <tuple>
#include <vector>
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

// The byte offset of code point column `column` (1-based) of `line`.
size_t ByteOfColumn(const std::string& line, size_t column) {
  size_t at = 0;
  for (size_t seen = 1; at < line.size() && seen < column; ++seen) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// The first fix of a SARIF document applied to the query line as an editor applies it: its
// regions counted in code points, the last replaced first.
std::string WithFirstSarifFix(const Json& sarif, const std::string& input) {
  for (const Json& result : sarif["runs"][0]["results"]) {
    if (!result.contains("fixes")) continue;
    std::vector<std::tuple<size_t, size_t, std::string>> edits;
    const size_t lineEnd = input.find('\n');
    const std::string line = input.substr(0, lineEnd);
    for (const Json& replacement : result["fixes"][0]["artifactChanges"][0]["replacements"]) {
      const Json& region = replacement["deletedRegion"];
      EXPECT_EQ(region["startLine"], 1);
      edits.emplace_back(ByteOfColumn(line, region["startColumn"].get<size_t>()),
                         ByteOfColumn(line, region["endColumn"].get<size_t>()),
                         replacement["insertedContent"]["text"].get<std::string>());
    }
    std::sort(edits.rbegin(), edits.rend());
    std::string fixed = line;
    for (const auto& [begin, end, text] : edits) fixed.replace(begin, end - begin, text);
    return fixed + input.substr(lineEnd);
  }
  return input;
}

// The result table of relalg's report on `input`: the text after its last empty line.
std::string RelalgResult(const ScratchDir& dir, const std::string& input) {
  WriteFile(dir / "run.txt", input);
  EXPECT_EQ(relalg_test::RunRelalg(dir, "run.txt report.txt").status, 0) << input;
  const std::string report = relalg_test::ReadFile(dir / "report.txt");
  const size_t gap = report.rfind("\n\n");
  return gap == std::string::npos ? report : report.substr(gap + 2);
}

// Each slip of `cases` over `tables`, mended by its first SARIF fix, gives relalg's rows of the
// query it meant.
void ExpectFirstFixesGiveTheMeantRows(std::span<const std::pair<std::string, std::string>> cases,
                                      const std::string& tables) {
  for (const auto& [query, meant] : cases) {
    SCOPED_TRACE(query);
    ScratchDir dir;
    const std::string input = query + "\n" + tables;
    WriteFile(dir / "input.txt", input);
    RunResult run = RunProgram(dir, RELALG_CHECK_BINARY, "--format=sarif input.txt");
    const std::string fixed = WithFirstSarifFix(Json::parse(run.console), input);
    ASSERT_NE(fixed, input) << "no fix";
    EXPECT_EQ(RelalgResult(dir, fixed), RelalgResult(dir, meant + "\n" + tables)) << fixed;
  }
}

// Slips written as on paper or typed by an editor, each mended by its first SARIF fix: applied by
// code point columns (non-ASCII bytes stand before and inside the edits), relalg gives the rows
// that the query meant gives.
TEST(Formats, SarifFixesAppliedByColumnGiveTheMeantRows) {
  const std::pair<std::string, std::string> cases[] = {
      {"project(Student, name) \u222a project(Student, city)",
       "union(project(Student, name), project(Student, city))"},
      {"project(Student, id) \u2229 project(select(Student, EQ(city,'Szeged')), id)",
       "minus(project(Student, id), minus(project(Student, id), "
       "project(select(Student, EQ(city,'Szeged')), id)))"},
      {"select(Student, EQ(city,'Szeged') \u2227 GT(id,1))",
       "select(Student, AND(EQ(city,'Szeged'),GT(id,1)))"},
      {"select(Student, \u00acEQ(city,'Szeged'))", "select(Student, NOT(EQ(city,'Szeged')))"},
      {"rename(S2(a, b, c), Student)", "rename(Student, S2(a, b, c))"},
      {"select(OR(EQ(id,1),EQ(id,3)), Student)", "select(Student, OR(EQ(id,1),EQ(id,3)))"},
      {"\xEF\xBB\xBFproject(Student, name)", "project(Student, name)"},
      {"project(Student,\u00a0name)", "project(Student,name)"},
      {"select(Student, EQ(city,\u201eSzeged\u201d))", "select(Student, EQ(city,'Szeged'))"},
      {"select(Student, AND(EQ(city,'Szeged'),GT(id,1),LT(id,9)))",
       "select(Student, AND(EQ(city,'Szeged'),AND(GT(id,1),LT(id,9))))"},
      {"select(Student, GT(id,\"1\"))", "select(Student, GT(id,1))"},
      {"project(select(Student, EQ(city,'Szeged')), *)",
       "project(select(Student, EQ(city,'Szeged')), id, name, city)"},
      {"project(rename(Student, S2 a, b, c), c)", "project(rename(Student, S2(a, b, c)), c)"},
      // Comparisons, commas, conditions and numbers.
      {"select(Student, \u2265(id,2))", "select(Student, GTE(id,2))"},
      {"select(Student, OR(IS(city,'Budapest'),IS(id,3)))",
       "select(Student, OR(EQ(city,'Budapest'),EQ(id,3)))"},
      {"select(Student, GT(id 1))", "select(Student, GT(id,1))"},
      {"select(Student EQ(city,'Szeged'))", "select(Student, EQ(city,'Szeged'))"},
      {"select(Student, EQ(city,'Szeged'), GT(id,1))",
       "select(Student, AND(EQ(city,'Szeged'),GT(id,1)))"},
      {"select(select(Student, EQ(city,'Szeged'), GT(id,1)))",
       "select(Student, AND(EQ(city,'Szeged'),GT(id,1)))"},
      {"select(Student, LT(id,1 000))", "select(Student, LT(id,1000))"},
      {"select(Student, EQ(id,2.0))", "select(Student, EQ(id,2))"},
      // Argument order, projection lists, rename targets, parentheses and quotes.
      {"project(name, select(Student, EQ(city,'Szeged')))",
       "project(select(Student, EQ(city,'Szeged')), name)"},
      {"project(Student, (name, city))", "project(Student, name, city)"},
      {"project(Student, name; city)", "project(Student, name, city)"},
      {"project(rename(Student, S2[a, b, c]), c)", "project(rename(Student, S2(a, b, c)), c)"},
      {"project(rename(Student, S2(id, label, town)), city)",
       "project(rename(Student, S2(id, label, town)), town)"},
      {"select(Student, AND(EQ(city,'Szeged'),GT(id,1)",
       "select(Student, AND(EQ(city,'Szeged'),GT(id,1)))"},
      {"select(Student, GT(id,1))))", "select(Student, GT(id,1))"},
      {"select(product(Student, rename(Student, S2(id2, name2, city2))), EQ(id,'id2'))",
       "select(product(Student, rename(Student, S2(id2, name2, city2))), EQ(id,id2))"},
      {"select(Student, EQ(name,Kiss \"Bogi\" Anna))",
       "select(Student, EQ(name,'Kiss \"Bogi\" Anna'))"},
      // Operators of other notations and their other names.
      {"\u03c0_name(\u03c3_city='Szeged'(Student))",
       "project(select(Student, EQ(city,'Szeged')), name)"},
      {"\u03c1_S(a, b, c)(Student)", "rename(Student, S(a, b, c))"},
      {"\u03c0(city, Student)", "project(Student, city)"},
      {"cross(project(Student, id), project(Student, name))",
       "product(project(Student, id), project(Student, name))"},
      {"difference(project(Student, city), project(select(Student, GT(id,2)), city))",
       "minus(project(Student, city), project(select(Student, GT(id,2)), city))"},
      {"intersect(project(Student, city), project(select(Student, GT(id,2)), city))",
       "minus(project(Student, city), minus(project(Student, city), "
       "project(select(Student, GT(id,2)), city)))"},
      {"\u222a(project(Student, name), project(Student, city))",
       "union(project(Student, name), project(Student, city))"},
      {"project(Student, id) x project(Student, name)",
       "product(project(Student, id), project(Student, name))"},
      {"project(select(project(Student, id) X project(Student, name), GT(id,1)), name)",
       "project(select(product(project(Student, id), project(Student, name)), GT(id,1)), name)"},
      {"project(Student, name) + project(Student, city)",
       "union(project(Student, name), project(Student, city))"},
  };
  ExpectFirstFixesGiveTheMeantRows(cases, kTables);
}

// Names the tables do not have, each mended by its first SARIF fix: an attribute written as the
// end of its name or by a word of the same meaning, and qualified names, which relalg does not
// have, written as the attribute their qualifier names (a side renamed where both share it).
TEST(Formats, SarifFixesOfNamesGiveTheMeantRows) {
  const std::string tables =
      "\n"
      "Member(mid int, name char(20), city char(12), born int)\n"
      "1,'Kovacs Eva','Szeged',1998\n"
      "2,'Horvath Peter','Debrecen',2001\n"
      "3,'Szabo Lili','Szeged',2003\n"
      "\n"
      "Film(id int, title char(20))\n"
      "1,'Alien'\n"
      "2,'Amelie'\n"
      "\n"
      "Wishlist(title char(20), member int)\n"
      "'Alien',1\n"
      "'Solaris',3\n";
  const std::pair<std::string, std::string> cases[] = {
      {"minus(project(Member, id), project(Wishlist, member))",
       "minus(project(Member, mid), project(Wishlist, member))"},
      {"project(select(Member, EQ(town,'Szeged')), name)",
       "project(select(Member, EQ(city,'Szeged')), name)"},
      {"select(Member, GT(year,2000))", "select(Member, GT(born,2000))"},
      {"project(select(product(Member, rename(Member, M2(mid2, name2, city2, born2))), "
       "AND(EQ(city,city2),LT(mid,mid2))), name, M2.name)",
       "project(select(product(Member, rename(Member, M2(mid2, name2, city2, born2))), "
       "AND(EQ(city,city2),LT(mid,mid2))), name, name2)"},
      {"project(select(product(Member, rename(Member, M2(mid2, name2, city2, born2))), "
       "AND(EQ(city,M2.city),LT(mid,mid2))), name, name2)",
       "project(select(product(Member, rename(Member, M2(mid2, name2, city2, born2))), "
       "AND(EQ(city,city2),LT(mid,mid2))), name, name2)"},
      {"project(select(product(Film, rename(Wishlist, W(wtitle, member))), "
       "EQ(Film.title,W.title)), title, member)",
       "project(select(product(Film, rename(Wishlist, W(wtitle, member))), "
       "EQ(title,wtitle)), title, member)"},
      {"project(select(product(Film, Wishlist), EQ(Film.title,Wishlist.title)), id, member)",
       "project(select(product(Film, rename(Wishlist, W(wtitle, member))), EQ(title,wtitle)), "
       "id, member)"},
      {"project(select(product(Member, Member), AND(EQ(city,city),LT(mid,mid))), name, name)",
       "project(select(product(Member, rename(Member, M2(mid2, name2, city2, born2))), "
       "AND(EQ(city,city2),LT(mid,mid2))), name, name2)"},
  };
  ExpectFirstFixesGiveTheMeantRows(cases, tables);
}

// A year with its century left out, and an attribute's name in quotes, over tables that have
// them: the first SARIF fix gives the rows meant.
TEST(Formats, SarifFixesOfNumbersGiveTheMeantRows) {
  const std::string tables =
      "\n"
      "Member(mid int, name char(20), born int)\n"
      "1,'Kiss Anna',1998\n"
      "2,'Nagy Bence',2001\n"
      "\n"
      "Visit(member int, day int)\n"
      "2,5\n";
  const std::pair<std::string, std::string> cases[] = {
      {"select(Member, EQ(born,'98))", "select(Member, EQ(born,1998))"},
      {"project(select(product(Member, Visit), EQ(mid,'member')), name)",
       "project(select(product(Member, Visit), EQ(mid,member)), name)"},
  };
  ExpectFirstFixesGiveTheMeantRows(cases, tables);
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
