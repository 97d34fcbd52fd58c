// Checker cases written as a reader checks them: the input, and under a line a caret line that
// marks the place a finding points at and names it,
//
//   select(Employee, EQ(salary,abc))
//                              ^~~ name-read-as-number
//
// The '^' stands at the finding's column, '^' and the '~' after it cover its length, and the id
// follows. A case lists every finding its input gets. Columns count bytes, so the cases keep to
// ASCII where a caret points.
//
// Also here: every id of the table of findings has a case somewhere in tests/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/checker.h"
#include "check/finding_table.h"
#include "run_binary.h"

namespace relalg_test {
namespace {

// What a case expects: the input with its caret lines taken out, and "LINE:COL+LENGTH id" of
// each finding, in the order of the caret lines.
struct Expected {
  std::string input;
  std::vector<std::string> findings;
};

// "      ^~~~ id": the caret line under the input line before it.
const std::regex kCaretLine(R"(^( *)(\^~*) ([a-z]+(?:-[a-z]+)*)$)");

Expected ReadCarets(const std::string& annotated) {
  Expected expected;
  size_t line = 0;
  size_t start = 0;
  while (start <= annotated.size()) {
    size_t end = annotated.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = annotated.size();
    const std::string text = annotated.substr(start, end - start);
    std::smatch caret;
    if (line > 0 && std::regex_match(text, caret, kCaretLine)) {
      expected.findings.push_back(std::to_string(line) + ':' +
                                  std::to_string(caret[1].length() + 1) + '+' +
                                  std::to_string(caret[2].length()) + ' ' + caret[3].str());
    } else if (!last || !text.empty()) {
      expected.input += text;
      if (!last) expected.input += '\n';
      ++line;
    }
    start = end + 1;
  }
  return expected;
}

std::vector<std::string> Placed(const std::vector<Finding>& findings) {
  std::vector<std::string> placed;
  for (const Finding& f : findings) {
    placed.push_back(std::to_string(f.line) + ':' + std::to_string(f.column) + '+' +
                     std::to_string(f.length) + ' ' + std::string(f.id));
  }
  return placed;
}

// The caret lines' findings, in the order the checker gives findings (by line, then column).
std::vector<std::string> InCheckerOrder(std::vector<std::string> findings) {
  auto place = [](const std::string& f) {
    const size_t colon = f.find(':');
    return std::pair(std::stoul(f.substr(0, colon)), std::stoul(f.substr(colon + 1)));
  };
  std::stable_sort(findings.begin(), findings.end(),
                   [&](const std::string& a, const std::string& b) { return place(a) < place(b); });
  return findings;
}

struct CaretCase {
  const char* name;
  std::string annotated;
};

const std::string kEmployees =
    "Employee(id int, name char(20), city char(12), salary int, dept int)\n"
    "1,'Kiss Anna','Szeged',2500,10\n"
    "2,'Nagy Bence','Budapest',3100,20\n";

// The helper itself: carets become places, caret lines leave the input, and a caret line with
// nothing above it is input.
TEST(CheckCarets, CaretLinesBecomePlaces) {
  const Expected read = ReadCarets(
      "^ not-under-a-line\n"
      "abc def\n"
      "    ^~~ first\n"
      "^ second\n"
      "\n"
      "x\n");
  EXPECT_EQ(read.input, "^ not-under-a-line\nabc def\n\nx\n");
  EXPECT_EQ(read.findings, (std::vector<std::string>{"2:5+3 first", "2:1+1 second"}));
  EXPECT_EQ(ReadCarets("a\n ^ b").input, "a\n");
  EXPECT_EQ(ReadCarets("a\n ^ b").findings, std::vector<std::string>{"1:2+1 b"});
}

TEST(CheckCarets, EveryFindingInPlace) {
  // Each caret stands under its place, as written.
  // clang-format off
  const CaretCase cases[] = {
      {"an empty name in a projection list",
       "project(Employee, id,,name)\n"
       "                     ^ project-empty-name\n"
       "\n" + kEmployees},
      {"a rename target without its list of names",
       "rename(Employee, T)\n"
       "                 ^ rename-without-parenthesis\n"
       "\n" + kEmployees},
      {"a word that is no attribute, compared with a number",
       "select(Employee, EQ(salary,abc))\n"
       "                           ^~~ name-read-as-number\n"
       "\n" + kEmployees},
      {"two words read as one numeric literal",
       "select(Employee, GT(salary,x y))\n"
       "                           ^~~ name-read-as-number\n"
       "\n" + kEmployees},
      {"a set operator written between its operands",
       "project(Employee, name) UNION project(Employee, city)\n"
       "                        ^~~~~ infix-set-operator\n"
       "\n" + kEmployees},
      {"a sign of logic between two conditions",
       "select(Employee, EQ(dept,10) \u2227 GT(salary,2600))\n"
       "                             ^~~ infix-logic\n"
       "\n" + kEmployees},
      // Operators of textbook notation, with their subscripts.
      {"a selection of textbook notation inside a projection",
       "project(sigma_dept=10(Employee), name)\n"
       "        ^~~~~~~~~~~~~ textbook-notation\n"
       "\n" + kEmployees},
      {"a projection of textbook notation with its subscript after a space",
       "pi_name (rho_E(a, b, c, d, e)(Employee))\n"
       "^~~~~~~ textbook-notation\n"
       "\n" + kEmployees},
      {"a rename given its new names before its table",
       "rename(E2(a, b, c, d, e), Employee)\n"
       "       ^~~~~~~~~~~~~~~~~~~~~~~~~~~ arguments-swapped\n"
       "\n" + kEmployees},
      // Argument order, lists and parentheses as students write them.
      {"a projection given its names before its table",
       "project(name, Employee)\n"
       "        ^~~~~~~~~~~~~~ arguments-swapped\n"
       "\n" + kEmployees},
      {"a projection list in brackets",
       "project(Employee, [name, city])\n"
       "                  ^~~~~~~~~~~~ project-list-notation\n"
       "\n" + kEmployees},
      {"two parentheses missing at the end",
       "select(Employee, AND(EQ(dept,10),GT(salary,2600)\n"
       "      ^ unclosed-parentheses\n"
       "\n" + kEmployees},
      {"a numeric attribute in quotes",
       "select(Employee, GT(salary,'dept'))\n"
       "                           ^~~~~~ quoted-attribute\n"
       "\n" + kEmployees},
      {"two parentheses too many at the end",
       "project(Employee, name)))\n"
       "                       ^~ unmatched-close-parentheses\n"
       "\n" + kEmployees},
      {"a no-break space after a comma",
       "project(Employee,\xC2\xA0name)\n"
       "                 ^~ invisible-space\n"
       "\n" + kEmployees},
      {"a byte-order mark before the query",
       "\xEF\xBB\xBFproject(Employee, name)\n"
       "^~~ byte-order-mark\n"
       "\n" + kEmployees},
      {"text on line two",
       "Employee\n"
       "Employee\n"
       "^~~~~~~~ line-two-not-empty\n" + kEmployees},
      {"a row of a table that declares no attributes",
       "T\n"
       "\n"
       "T\n"
       "^ header-without-parenthesis\n"
       "1\n"
       "^ row-without-attributes\n"},
      {"a space in a text literal, and one beside an attribute's name",
       "select(Employee, AND(EQ(city, 'Szeged'),GT(salary ,dept)))\n"
       "                              ^~~~~~~~ space-in-literal\n"
       "                                           ^~~~~~~ space-makes-literal\n"
       "\n" + kEmployees},
      {"nine numeric-looking types shown, the rest counted at the line's start",
       "T\n"
       "\n"
       "T(a INT,b INT,c INT,d INT,e INT,f INT,g INT,h INT,i INT,j INT)\n"
       "^ more-numeric-looking-types\n"
       "    ^~~ numeric-looking-type\n"
       "          ^~~ numeric-looking-type\n"
       "                ^~~ numeric-looking-type\n"
       "                      ^~~ numeric-looking-type\n"
       "                            ^~~ numeric-looking-type\n"
       "                                  ^~~ numeric-looking-type\n"
       "                                        ^~~ numeric-looking-type\n"
       "                                              ^~~ numeric-looking-type\n"
       "                                                    ^~~ numeric-looking-type\n"
       "'x',1,2,3,4,5,6,7,8,9\n"
       "                    ^ unquoted-text-cell\n"},
      // Comparisons and literals as students write them.
      {"an attribute's name in quotes compared with a number",
       "select(product(Employee, Department), EQ(salary,'unit'))\n"
       "                                                ^~~~~~ quoted-attribute\n"
       "\n" + kEmployees + "\nDepartment(unit int)\n10\n"},
      // Queries written in SQL: the caret is on the first SELECT, wherever it stands.
      {"a query written in SQL",
       "SELECT name FROM Employee WHERE city = 'Szeged'\n"
       "^~~~~~ sql-query\n"
       "\n" + kEmployees},
      {"SQL in lower case, in parentheses",
       "(select name from Employee) union (select city from Employee)\n"
       " ^~~~~~ sql-query\n"
       "\n" + kEmployees},
  };
  // clang-format on
  for (const CaretCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Expected expected = ReadCarets(c.annotated);
    SCOPED_TRACE("input:\n" + expected.input);
    EXPECT_EQ(Placed(CheckInput(expected.input, false).findings),
              InCheckerOrder(expected.findings));
  }
}

// Past the first 50 of the query's findings the rest are counted in one note at the start.
TEST(CheckCarets, FindingsPastTheFirstFiftyAreCounted) {
  std::string query = "T";
  for (int i = 0; i < 60; ++i) query = "select(" + query + ", EQ(a, 'x'))";
  const std::vector<Finding> findings =
      CheckInput(query + "\n\nT(a char(3))\n'x'\n", false).findings;
  ASSERT_EQ(findings.size(), 51u);
  EXPECT_EQ(Placed({findings.front()}), ReadCarets(query + "\n^ findings-left-out").findings);
  EXPECT_NE(findings.front().message.find("10 more findings"), std::string::npos);
  for (size_t i = 1; i < findings.size(); ++i) EXPECT_EQ(findings[i].id, "space-in-literal");
}

#if defined(__SANITIZE_ADDRESS__)
#define RELALG_ALLOCATOR_ABORTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RELALG_ALLOCATOR_ABORTS 1
#endif
#endif

// A product of four tables of 2,000 rows each has 16 * 10^12 rows: more than any memory holds.
TEST(CheckCarets, ResultThatDoesNotFit) {
#ifdef RELALG_ALLOCATOR_ABORTS
  GTEST_SKIP() << "the sanitizer's allocator aborts where the system's throws std::bad_alloc";
#endif
  std::string rows;
  for (int i = 0; i < 2000; ++i) rows += std::to_string(i) + "\n";
  const Expected expected = ReadCarets(
      "product(product(product(T,T),T),T)\n"
      "^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ result-does-not-fit\n"
      "\n"
      "T(a int)\n" +
      rows);
  EXPECT_EQ(Placed(CheckInput(expected.input, false).findings), expected.findings);
}

// Tables of some 40 MB under an address space of 32 MiB: the checker starts, the tables do not
// fit, and it says so where relalg would end with its out-of-memory message.
TEST(CheckCarets, TablesThatDoNotFit) {
#ifdef RELALG_ALLOCATOR_ABORTS
  GTEST_SKIP() << "the sanitizer's allocator aborts where the system's throws std::bad_alloc";
#endif
  if (!kLimitsApply) GTEST_SKIP() << "address-space limits do not apply to this build";
  ScratchDir dir;
  std::string input = "R\n\nR(a int, b char(30))\n";
  for (int i = 0; i < 1'000'000; ++i) {
    input += std::to_string(i) + ",'value number " + std::to_string(1'000'000'000 + i) + "'\n";
  }
  WriteFile(dir / "input.txt", input);
  const RunResult run = RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "input.txt", 32);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.console.substr(0, run.console.find('\n')),
            "input.txt:1:1: error: the tables do not fit in memory, so relalg ends with \"Nincs "
            "eleg memoria!\" [tables-do-not-fit]");
}

// The ids that no input can be given: backstops for a failure that no other finding names,
// where every failure the evaluator decides has a finding of its own. (One string, so that the
// search below does not take it for cases.)
std::set<std::string> Backstops() {
  std::istringstream words("query-fails condition-fails");
  return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// Where tests/ names an id as a case does: "[id]" in an expected finding line, "id" as an
// expected id, or after a caret line's marks.
std::set<std::string> IdsWithCases() {
  static const std::regex kNamed(
      R"re(\[([a-z]+(?:-[a-z]+)+)\]|"([a-z]+(?:-[a-z]+)+)"|\^~* ([a-z]+(?:-[a-z]+)+)\b)re");
  std::set<std::string> named;
  const std::filesystem::path tests = std::filesystem::path(RELALG_SOURCE_DIR) / "tests";
  for (auto it = std::filesystem::recursive_directory_iterator(tests);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "node_modules") {
      it.disable_recursion_pending();
      continue;
    }
    static const std::set<std::string> kSources = {".cpp", ".h", ".py", ".mjs", ".js", ".sh"};
    if (!it->is_regular_file() || !kSources.count(it->path().extension().string())) continue;
    const std::string text = ReadFile(it->path());
    for (auto m = std::sregex_iterator(text.begin(), text.end(), kNamed);
         m != std::sregex_iterator(); ++m) {
      for (int group = 1; group <= 3; ++group) {
        if ((*m)[group].matched) named.insert((*m)[group].str());
      }
    }
  }
  return named;
}

TEST(CheckCarets, EveryFindingHasACase) {
  const std::set<std::string> named = IdsWithCases();
  const std::set<std::string> kBackstops = Backstops();
  std::vector<std::string> missing, backstopsWithCases;
  for (const FindingRule& rule : FindingRules()) {
    const std::string id(rule.id);
    const bool backstop = kBackstops.count(id) > 0;
    if (!backstop && !named.count(id)) missing.push_back(id);
    if (backstop && named.count(id)) backstopsWithCases.push_back(id);
  }
  EXPECT_EQ(missing, std::vector<std::string>{})
      << "these findings have no case in tests/: add one (a caret case in this file)";
  EXPECT_EQ(backstopsWithCases, std::vector<std::string>{})
      << "an input gives these after all: take them out of kBackstops";
  for (const std::string& id : kBackstops) {
    EXPECT_TRUE(std::any_of(FindingRules().begin(), FindingRules().end(),
                            [&](const FindingRule& rule) { return rule.id == id; }))
        << id << " is no longer in the table of findings";
  }
}

}  // namespace
}  // namespace relalg_test
