// The check an editor keeps per version of a document: its findings are the checker's, and the
// outline that completion and hover read, laid out from the check's own evaluation, is the one a
// separate evaluation of the same text gives, node for node; so hover says the same at every
// place of the query line either way.
#include "check/document_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/checker.h"
#include "check/query_outline.h"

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
    "3,'FIZ1',2\n"
    "\n"
    "Student(id int)\n"
    "9\n";

// Queries that reach every kind of node, that succeed, fail partway, or do not read.
const std::vector<std::string> kQueries = {
    "select(Student, OR(EQ(city,'Szeged'), AND(GT(id,1), NOT(EQ(name,'x')))))",
    "project(rename(Student, sid, sname, scity), sid, scity)",
    "product(Student, select(Enrolment, GTE(grade, 3)))",
    "union(Student, Enrolment)",
    "minus(project(Student, id), rename(project(Enrolment, student), id))",
    "select(Studnet, EQ(id, 1))",
    "select(Student, EQ(city, Szeged))",
    "select(Student, EQ(city,'Szeged')",
    "selct(Student)",
    "",
};

void ExpectSameOutline(const QueryOutline& kept, const QueryOutline& fresh) {
  EXPECT_EQ(kept.query, fresh.query);
  EXPECT_EQ(kept.truncated, fresh.truncated);
  ASSERT_EQ(kept.nodes.size(), fresh.nodes.size());
  for (size_t i = 0; i < kept.nodes.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    const OutlineNode& a = kept.nodes[i];
    const OutlineNode& b = fresh.nodes[i];
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.parent, b.parent);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.span.begin, b.span.begin);
    EXPECT_EQ(a.span.end, b.span.end);
    EXPECT_EQ(a.evaluated, b.evaluated);
    EXPECT_EQ(a.tableName, b.tableName);
    EXPECT_EQ(a.header.ToVector(), b.header.ToVector());
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.reached, b.reached);
    EXPECT_EQ(a.held, b.held);
    EXPECT_EQ(a.names, b.names);
  }
}

TEST(DocumentCheck, KeepsTheRunThatASeparateEvaluationGives) {
  for (const std::string& query : kQueries) {
    SCOPED_TRACE(query);
    const std::string input = query + "\n" + kTables;
    const DocumentCheck document = CheckDocument(input);
    ASSERT_TRUE(document.assist.has_value());
    ASSERT_TRUE(document.assist->query.has_value());
    const std::optional<QueryOutline> fresh = OutlineQuery(input);
    ASSERT_TRUE(fresh.has_value());
    ExpectSameOutline(*document.assist->query, *fresh);
    EXPECT_EQ(document.assist->tables.size(), SummarizeTables(input).size());

    for (size_t offset = 0; offset <= query.size(); ++offset) {
      const std::optional<Hover> kept = HoverAt(*document.assist, input, offset);
      const std::optional<Hover> separate = HoverAt(input, offset);
      ASSERT_EQ(kept.has_value(), separate.has_value()) << "at " << offset;
      if (kept) {
        EXPECT_EQ(kept->text, separate->text) << "at " << offset;
      }
    }
  }
}

TEST(DocumentCheck, AskingForTheOutlineChangesNoFinding) {
  for (const std::string& query : kQueries) {
    SCOPED_TRACE(query);
    const std::string input = query + "\n" + kTables;
    const std::vector<Finding> expected = CheckInput(input, false).findings;
    const std::vector<Finding> kept = CheckDocument(input).findings;
    EXPECT_EQ(FormatFindings("doc", input, kept), FormatFindings("doc", input, expected));
  }
}

}  // namespace
