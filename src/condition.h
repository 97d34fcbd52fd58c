// Condition: the selection condition of "select", read once and evaluated for every row.
//
// A condition is a keyword, "(", a body and ")": NOT(c), AND(c1,c2), OR(c1,c2) or a comparison
// EQ, NEQ, LT, LTE, GT, GTE of two operands; any other keyword is cut like a comparison and holds
// for every row. An operand that names an attribute stands for the row's value, anything else is
// a literal used exactly as written (quotes and spaces included).
//
// The text is read once into a flat program: comparisons, NOT, and jumps that give AND and OR
// their short-circuit. Rows are then run through the program in a loop, so neither reading nor
// evaluating recurses, however deep the nesting. Pieces that cannot be evaluated (a comparison of
// two literals, an AND without a second operand, ...) become instructions that throw QueryError
// with their text, so they fail only when a row actually reaches them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "record.h"

class Table;

class Condition {
 public:
  // Reads `text` against the attributes of `table`; `text` must outlive the Condition.
  Condition(std::string_view text, const Table& table);
  // True when `row`, a row of the table, satisfies the condition.
  bool Holds(Row row) const;

 private:
  enum class Op : uint8_t { kNumbers, kTexts, kTrue, kFail, kNot, kJumpIfFalse, kJumpIfTrue };
  enum class Relation : uint8_t { kEq, kNeq, kLt, kLte, kGt, kGte };
  struct Operand {
    int column = -1;  // an attribute's position, or -1 for a literal
    int32_t number = 0;
    std::string_view text;
  };
  struct Instruction {
    explicit Instruction(Op kind) : op(kind) {}
    Op op;
    Relation relation = Relation::kEq;
    size_t target = 0;          // jumps
    Operand left, right;        // comparisons
    std::string_view failText;  // kFail
  };
  friend class ConditionCompiler;

  template <typename T>
  static bool Relate(Relation relation, const T& a, const T& b);

  std::vector<Instruction> program_;
};
