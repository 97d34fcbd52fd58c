// Condition: the selection condition of "select", compiled once and evaluated for every row.
//
// A condition is read by the query reader (query_tree.h) into NOT, AND, OR and comparison nodes.
// An operand that names an attribute stands for the row's value, anything else is a literal used
// exactly as written (quotes and spaces included); a comparison whose keyword is not one of the
// six holds for every row.
//
// The nodes are compiled into a flat program: comparisons, NOT, and jumps that give AND and OR
// their short-circuit. Rows are then run through the program in a loop, so neither compiling nor
// evaluating recurses, however deep the nesting. Pieces that cannot be evaluated (a comparison of
// two literals, an AND without a second operand, ...) become instructions that throw QueryError
// with their text, so they fail only when a row actually reaches them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "query/error.h"
#include "query/tree.h"
#include "tables/table.h"
#include "values/record.h"

// How many rows reached one part of a condition, and for how many of them it held.
struct ConditionCount {
  uint64_t reached = 0;
  uint64_t held = 0;
};

// What compiling decided for one condition node against the attributes, whether or not a row
// reaches it: the same decision a row that reaches it meets.
struct ConditionDecision {
  bool decided = false;                          // the node was compiled
  FailureReason failure = FailureReason::kNone;  // why a row that reaches it fails, if it does
  // Comparisons: the attribute each operand names (the first of that name), -1 for a literal;
  // whether the values compare as numbers (from the first operand that names an attribute).
  int leftColumn = -1, rightColumn = -1;
  bool numeric = false;
};

class Condition {
 public:
  // Compiles the condition node `root` of `tree` for rows with the attributes `header`. With
  // `counts` (indexed by NodeId, as large as the tree), every evaluation also counts, for each
  // condition node, the rows that reached it and those it held for.
  // With `decisions` (indexed by NodeId, as large as the tree), records what was decided for
  // each condition node.
  Condition(const QueryTree& tree, NodeId root, const TableHeader& header,
            std::vector<ConditionCount>* counts = nullptr,
            std::vector<ConditionDecision>* decisions = nullptr);
  // True when `row`, a row with the compiled-for attributes, satisfies the condition.
  bool Holds(Row row) const;

 private:
  enum class Op : uint8_t {
    kNumbers,
    kTexts,
    kTrue,
    kFail,
    kNot,
    kJumpIfFalse,
    kJumpIfTrue,
    kEnter,  // counting only: a row reached `node`
    kLeave,  // counting only: `node` is done; it held when the result so far holds
  };
  struct Operand {
    int column = -1;  // an attribute's position, or -1 for a literal
    int32_t number = 0;
    std::string_view text;
  };
  struct Instruction {
    explicit Instruction(Op kind) : op(kind) {}
    Op op;
    Relation relation = Relation::kEq;
    size_t target = 0;          // jumps; kEnter and kLeave: the node
    Operand left, right;        // comparisons
    std::string_view failText;  // kFail: the piece, at failure.span
    FailureFacts failure;
  };
  friend class ConditionCompiler;

  template <typename T>
  static bool Relate(Relation relation, const T& a, const T& b);

  std::vector<Instruction> program_;
  std::vector<ConditionCount>* counts_ = nullptr;
};
