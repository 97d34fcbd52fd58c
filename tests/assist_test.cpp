// Completion and hover: what an editor offers at the cursor of half-typed queries over a small
// school database, and what it shows over table names, operators and condition parts.
#include "check/assist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kTables =
    "\n"
    "Student(id int, name char(20), city char(12))\n"
    "1,'Kiss Anna','Szeged'\n"
    "2,'Nagy Bence','Budapest'\n"
    "3,'Toth Csilla','Szeged'\n"
    "\n"
    "Enrolment(student int, course char(6), grade int)\n"
    "1,'MAT1',5\n"
    "3,'FIZ1',2\n";

// The labels offered with the cursor at "|" of `query` (the "|" removed).
std::vector<std::string> Labels(std::string query) {
  size_t cursor = query.find('|');
  query.erase(cursor, 1);
  std::vector<std::string> labels;
  for (const Completion& completion : CompleteAt(query + "\n" + kTables, cursor)) {
    labels.push_back(completion.label);
  }
  return labels;
}

const std::vector<std::string> kTableStart = {"select", "project", "rename",  "product",
                                              "union",  "minus",   "Student", "Enrolment"};
const std::vector<std::string> kKeywords = {"EQ", "NEQ", "LT",  "LTE", "GT",
                                            "GTE", "AND", "OR", "NOT"};
const std::vector<std::string> kStudent = {"id", "name", "city"};
const std::vector<std::string> kJoined = {"id", "name", "city", "student", "course", "grade"};

TEST(Assist, CompletesWhatFitsTheCursor) {
  struct Case {
    const char* query;
    std::vector<std::string> labels;
  } cases[] = {
      {"|", kTableStart},
      {"sel|", kTableStart},
      {"select(|", kTableStart},
      {"union(Student, |", kTableStart},
      {"select(Student, |", kKeywords},
      {"select(Student, AND(|", kKeywords},
      {"select(Student, EQ(|", kStudent},
      {"select(Student, EQ(ci|", kStudent},
      {"select(Student, EQ(city,|", kStudent},
      // Half typed: nothing is closed, yet the selection's table is known.
      {"select(product(Student, Enrolment), AND(EQ(id,student),GT(|", kJoined},
      {"select(Student, NOT(OR(EQ(id,1),LT(|))), x", kStudent},
      {"project(Student, |", kStudent},
      {"project(Student, name, |)", kStudent},
      {"project(project(Student, city, id), |", {"city", "id"}},
      {"project(rename(Student, S(a, b, c)), |", {"a", "b", "c"}},
      {"project(select(Student, EQ(id,1)), |", kStudent},
      // A misspelt keyword is still a comparison: its operands are attributes.
      {"select(Student, eq(|", kStudent},
      // Nothing inside quotes, nothing for new names, nothing for a table that is not there.
      {"select(Student, EQ(city,'Sz|", {}},
      {"rename(Student, S(|", {}},
      {"project(Studnet, |", {}},
      {"select(Student, EQ(id,1)) |", kTableStart},
  };
  for (const Case& c : cases) EXPECT_EQ(Labels(c.query), c.labels) << c.query;
}

TEST(Assist, CompletionsReplaceTheWordAndCarryTheirForm) {
  std::string input = "select(Student, EQ(ci\n" + kTables;
  std::vector<Completion> items = CompleteAt(input, 21);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[2].label, "city");
  EXPECT_EQ(items[2].replaceBegin, 19u);
  EXPECT_EQ(items[2].replaceEnd, 21u);
  EXPECT_EQ(items[2].detail, "char(12), of Student");

  items = CompleteAt("sel\n" + kTables, 3);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].insert, "select(${1:TABLE}, ${2:CONDITION})");
  EXPECT_TRUE(items[0].snippet);
  EXPECT_EQ(items[0].replaceBegin, 0u);
  EXPECT_EQ(items[7].detail, "Enrolment(student int, course char(6), grade int), 2 rows");
  // Before a "(" already written, only the word.
  items = CompleteAt("sel(Student, EQ(id,1))\n" + kTables, 3);
  EXPECT_EQ(items[0].insert, "select");
  EXPECT_FALSE(items[0].snippet);
  // Off the query line, and past the end: nothing, and no crash.
  EXPECT_TRUE(CompleteAt("Student\n" + kTables, 12).empty());
  EXPECT_TRUE(CompleteAt("Student", 100).empty());
}

TEST(Assist, HoverTellsHeadersCountsAndConditionParts) {
  const std::string query = "project(select(Student, AND(EQ(city,'Szeged'),GT(id,1))), name)";
  const std::string input = query + "\n" + kTables;
  struct Case {
    std::string at;  // the hover is asked at the first byte of this piece of the query
    std::string text;
    std::string piece;  // what the hover is about
  } cases[] = {
      {"project", "project(TABLE, NAMES): the named columns of TABLE, rows sorted, each distinct "
                  "row once\nresult: Student(name char(20)), 1 row",
       "project"},
      {"select", "select(TABLE, CONDITION): the rows of TABLE that satisfy CONDITION, in TABLE's "
                 "order\nresult: Student(id int, name char(20), city char(12)), 1 row",
       "select"},
      {"Student", "table Student(id int, name char(20), city char(12))\n3 rows, declared on line 3",
       "Student"},
      {"AND", "AND(EQ(city,'Szeged'),GT(id,1))\nreached by 3 rows, held for 1",
       "AND(EQ(city,'Szeged'),GT(id,1))"},
      {"EQ", "EQ(city,'Szeged')\nreached by 3 rows, held for 2", "EQ(city,'Szeged')"},
      {"GT", "GT(id,1)\nreached by 2 rows, held for 1", "GT(id,1)"},
  };
  InputOutline outline = OutlineInput(input);
  for (const Case& c : cases) {
    size_t at = query.find(c.at);
    std::optional<Hover> hover = HoverAt(outline, input, at);
    ASSERT_TRUE(hover) << c.at;
    EXPECT_EQ(hover->text, c.text);
    EXPECT_EQ(input.substr(hover->begin, hover->end - hover->begin), c.piece);
  }
  // Over a header line's table name.
  std::optional<Hover> header = HoverAt(input, input.find("Enrolment("));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->text, "table Enrolment(student int, course char(6), grade int)\n2 rows");
  EXPECT_FALSE(HoverAt(input, input.find("'Kiss")));
  // A query edited since its outline: headers still, counts no longer.
  std::string edited = "select(Student, GT(id,2))\n" + kTables;
  std::optional<Hover> stale = HoverAt(outline, edited, 0);
  ASSERT_TRUE(stale);
  EXPECT_NE(stale->text.find("result: (id int, name char(20), city char(12)), rows not counted"),
            std::string::npos)
      << stale->text;
  // A query that fails: what ran before the failure keeps its counts.
  std::string failing = "union(select(Student, GT(id,1)), Enrolment)\n" + kTables;
  std::optional<Hover> part = HoverAt(failing, failing.find("GT"));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->text, "GT(id,1)\nreached by 3 rows, held for 2");
  // An operator name that is none of the operators: its name, and the names there are.
  std::string unknown = "Union(Student, Student)\n" + kTables;
  std::optional<Hover> notOperator = HoverAt(unknown, 0);
  ASSERT_TRUE(notOperator);
  EXPECT_EQ(unknown.substr(notOperator->begin, notOperator->end - notOperator->begin), "Union");
  EXPECT_EQ(notOperator->text,
            "not an operator: the six are union, minus, product, project, rename and select "
            "(lower case)");
}

}  // namespace
