// The facts the engine records for tools: why a query fails (QueryError's reason and the pieces
// involved), what the trace decides for a condition that no row reaches, and the loader's events.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "eval/database.h"
#include "eval/evaluation.h"
#include "eval/operator_kernels.h"
#include "query/error.h"
#include "query/operators.h"
#include "support/output.h"
#include "tables/loader.h"

namespace {

constexpr const char* kTables =
    "R(a int, b char(5))\n1,'x'\n2,'y'\n\nS(c char(5))\n'x'\n\nE(a int)\n";

std::string InputWith(const std::string& query) { return query + "\n--\n" + kTables; }

struct FailureCase {
  const char* query;
  FailureReason reason;
  std::vector<std::string> involved;  // the texts of the pieces involved
  int column;
};

TEST(EngineFacts, QueryErrorSaysWhyAndWhere) {
  const FailureCase cases[] = {
      {"unio(R,S)", FailureReason::kUnknownOperator, {"unio"}, -1},
      {"T", FailureReason::kNamesNoTable, {}, -1},
      {"union(R,S)", FailureReason::kShapesDiffer, {"R", "S"}, -1},
      {"minus(E,S)", FailureReason::kShapesDiffer, {"E", "S"}, 0},
      {"project(R, a, z)", FailureReason::kNoSuchAttribute, {"a, z", "z"}, -1},
      {"project(R, )", FailureReason::kEmptyProjection, {""}, -1},
      {"rename(R, T)", FailureReason::kTargetWithoutParenthesis, {"T"}, -1},
      {"rename(R, T(x))", FailureReason::kTooFewNames, {"T(x)"}, 1},
      {"select(R, a)", FailureReason::kNotACondition, {}, -1},
      {"select(R, AND(EQ(a,1)))", FailureReason::kNoSecondCondition, {"AND"}, -1},
      {"select(R, EQ(a))", FailureReason::kNoOperandComma, {"EQ"}, -1},
      {"select(R, EQ(x,'y'))", FailureReason::kNoAttributeOperand, {"x", "'y'"}, -1},
      {"select(R, EQ(a,b))", FailureReason::kOperandKindsDiffer, {"a", "b"}, 0},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string input = InputWith(c.query);
    LineReader reader(input);
    DataBase database(reader);
    const std::string& query = database.Query();
    const QueryTree tree(query, [&](std::string_view name) { return database.GetTable(name); });
    EvaluationTrace trace;
    try {
      database.Evaluate(tree, &trace);
      ADD_FAILURE() << "evaluates";
      continue;
    } catch (const QueryError& error) {
      EXPECT_EQ(error.reason(), c.reason);
      std::vector<std::string> involved;
      for (TextSpan span : error.involved()) involved.emplace_back(tree.Text(span));
      EXPECT_EQ(involved, c.involved);
      EXPECT_EQ(error.facts().column, c.column);
      // The text relalg prints is the failing piece, which the span points at.
      if (error.kind() == QueryError::Kind::kUndefined) {
        EXPECT_EQ(error.text(), tree.Text(error.span()));
      }
      // The trace records the same facts at the failing node.
      bool traced = false;
      for (const NodeOutcome& outcome : trace.nodes) {
        traced = traced || (outcome.failure.reason == c.reason && outcome.failure.span == error.span());
      }
      for (const ConditionDecision& decision : trace.decisions) {
        traced = traced || (decision.decided && decision.failure == c.reason);
      }
      EXPECT_TRUE(traced);
    }
  }
}

// The header an application has by its arguments' headers alone (what the checker's completion
// works with) is the header its kernel gives, and there is none where the kernel refuses the
// application for its header.
TEST(EngineFacts, ResultHeaderIsTheKernelsHeader) {
  const char* const cases[] = {
      "union(R,R)",
      "minus(E,E)",
      "product(R,S)",
      "project(R, b, a)",
      "project(product(R,rename(S,T(a))), a)",  // the last attribute of a name
      "rename(R, T(x,y,z))",                    // surplus names are ignored
      "select(R, EQ(a,1))",
      "project(R, z)",
      "rename(R, T)",
      "rename(R, T(x))",
  };
  for (const char* query : cases) {
    SCOPED_TRACE(query);
    const std::string input = InputWith(query);
    LineReader reader(input);
    DataBase database(reader);
    const QueryTree tree(database.Query(),
                         [&](std::string_view name) { return database.GetTable(name); });
    const QueryNode& root = tree.Node(tree.Root());
    const TableHeader first = database.Exec(tree.Text(tree.Node(root.first))).Header();
    std::optional<TableHeader> second;
    if (TakesTwoTables(root.kind)) second = database.Exec(tree.Text(tree.Node(root.second))).Header();
    const auto header =
        ResultHeader(tree, tree.Root(), first, second ? &*second : nullptr);
    try {
      const Table result = database.Exec(database.Query());
      ASSERT_TRUE(header.has_value());
      EXPECT_EQ(*header, result.Header());
    } catch (const QueryError&) {
      EXPECT_FALSE(header.has_value());
    }
  }
}

// No row reaches a condition of a selection over an empty table, so relalg does not fail; the
// trace still holds the decision that a row reaching it would meet.
TEST(EngineFacts, TraceDecidesConditionsNoRowReaches) {
  const std::string input = InputWith("select(E, OR(EQ(a,1),EQ(x,2)))");
  LineReader reader(input);
  DataBase database(reader);
  const QueryTree tree(database.Query(),
                       [&](std::string_view name) { return database.GetTable(name); });
  EvaluationTrace trace;
  EXPECT_EQ(database.Evaluate(tree, &trace).get().RowCount(), 0u);
  std::vector<FailureReason> comparisons;
  for (NodeId id = 0; id < tree.NodeCount(); ++id) {
    if (tree.Node(id).kind != NodeKind::kComparison) continue;
    ASSERT_TRUE(trace.decisions[id].decided);
    EXPECT_EQ(trace.conditions[id].reached, 0u);
    comparisons.push_back(trace.decisions[id].failure);
    if (trace.decisions[id].failure == FailureReason::kNone) {
      EXPECT_EQ(trace.decisions[id].leftColumn, 0);
      EXPECT_EQ(trace.decisions[id].rightColumn, -1);
      EXPECT_TRUE(trace.decisions[id].numeric);
    }
  }
  EXPECT_EQ(comparisons,
            (std::vector<FailureReason>{FailureReason::kNone, FailureReason::kNoAttributeOperand}));
}

// Writes every event as one short line.
class Recorder : public InputEvents {
 public:
  explicit Recorder(Detail detail) : detail_(detail) {}
  Detail RowDetail() const override { return detail_; }
  void QueryLine(std::string_view line) override { Note("query", line); }
  void SeparatorLine(std::string_view line) override { Note("separator", line); }
  void BlockStart(std::string_view line, const HeaderLine& header, size_t number,
                  const InputPlace&) override {
    Note("block " + std::to_string(number) + " " + std::to_string(header.attributes.size()), line);
  }
  void RowRun(std::string_view lines, const InputPlace&) override { Note("run", lines); }
  void RowLine(std::string_view line, size_t number) override {
    Note("row " + std::to_string(number), line);
  }
  void Cell(size_t attribute, std::string_view cell, bool numeric, CellForm form) override {
    Note("cell " + std::to_string(attribute) + (numeric ? " number " : " text ") +
             std::to_string(static_cast<int>(form)),
         cell);
  }
  void SurplusCells(std::string_view rest) override { Note("surplus", rest); }
  void BlankLine(size_t number) override { Note("blank " + std::to_string(number), ""); }
  void End() override { Note("end", ""); }

  std::string events;

 private:
  void Note(const std::string& what, std::string_view text) {
    events += what + " [" + std::string(text) + "]\n";
  }
  Detail detail_;
};

TEST(EngineFacts, LoaderTellsWhatItReads) {
  const std::string input = "R\r\n--\nR(a int, b char(2))\n1,'x'\n+2,y,z\n\nS()\n";
  Recorder cells(InputEvents::Detail::kCells);
  LineReader reader(input);
  ReadInput(reader, cells);
  EXPECT_EQ(cells.events,
            "query [R]\n"
            "separator [--]\n"
            "block 3 2 [R(a int, b char(2))]\n"
            "row 4 [1,'x']\n"
            "cell 0 number 0 [1]\n"
            "cell 1 text 2 ['x']\n"
            "row 5 [+2,y,z]\n"
            "cell 0 number 1 [+2]\n"
            "cell 1 text 5 [y]\n"
            "surplus [z]\n"
            "blank 6 []\n"
            "block 7 0 [S()]\n"
            "end []\n");
  // Asked for runs, the loader hands the same row lines out in runs, without line numbers.
  Recorder runs(InputEvents::Detail::kRuns);
  LineReader again(input);
  ReadInput(again, runs);
  EXPECT_EQ(runs.events,
            "query [R]\n"
            "separator [--]\n"
            "block 0 2 [R(a int, b char(2))]\n"
            "run [1,'x'\n+2,y,z\n]\n"
            "blank 0 []\n"
            "block 0 0 [S()]\n"
            "end []\n");
}

// A checker loads the tables and reads the file's cells in one pass (BothEvents): the loader then
// takes every row line on its own instead of in runs. Its tables, and the other consumer's
// events, must be what each gets alone, blocks large enough for runs included.
TEST(EngineFacts, LoadingWhileTellingAnotherGivesTheSameTables) {
  std::string large = "R\n\nR(a int, b char(9))\n";
  for (int i = 0; i < 50000; ++i) {
    large += std::to_string(i % 977 - 400) + (i % 7 == 0 ? ", 'x" : ",'y") + std::to_string(i) +
             "'\n";
  }
  const std::string inputs[] = {
      InputWith("R"),
      "R\r\n--\nR(a int, b char(2))\n1,'x'\n+2,y,z\n007,\n\nS()\n'q'\n",
      "R\n\nR(a int)\n1\n\n\nR(b int)\n2",
      large};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 60));
    auto report = [](LineReader& reader, InputEvents* also) {
      DataBase database(reader, nullptr, {.alsoTell = also});
      std::string printed;
      Output out(&printed);
      database.WriteResult(out);
      out.Flush();
      return printed;
    };
    LineReader alone(input);
    const std::string expected = report(alone, nullptr);
    Recorder cells(InputEvents::Detail::kCells);
    LineReader both(input);
    EXPECT_EQ(report(both, &cells), expected);
    Recorder cellsAlone(InputEvents::Detail::kCells);
    LineReader again(input);
    ReadInput(again, cellsAlone);
    EXPECT_EQ(cells.events, cellsAlone.events);
  }
}

}  // namespace
