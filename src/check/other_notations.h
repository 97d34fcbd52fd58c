// What the readers of other notations share (operators of other names, set operators written
// between operands, textbook notation): the small readings of a piece of text, the signs written
// between operands and their reader. Internal to check/; written_by_meaning.h is the interface.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "check/written_by_meaning.h"
#include "support/text_span.h"

namespace other_notation {

std::string Upper(std::string_view word);
// Without the spaces at either end.
std::string_view Trimmed(std::string_view text);
// Whether a name can be written in a rename target and read back as itself.
bool WritableName(std::string_view name);
// Whether `name` is one of this language's six operators.
bool IsKeyword(std::string_view name);

// The text cut at its first comma outside parentheses (or its last, for `last`), each side
// trimmed of spaces; nothing when there is none.
std::optional<std::pair<std::string_view, std::string_view>> SplitAtTopComma(std::string_view text,
                                                                             bool last = false);
// Whether `text` is KEYWORD(... with one of the condition keywords: a condition, not a table.
bool StartsAsCondition(std::string_view text);
// Whether `text` is a loaded table's name or an operator applied, of this language or another.
bool StartsAsTableExpression(std::string_view text, const TableHeaderLookup& table);
// Whether `text` is NAME(NAMES), a rename target, rather than a table or an operator applied:
// the name before "(" is no loaded table, no operator of this language and none of another.
bool StartsAsTarget(std::string_view text, const TableHeaderLookup& table);

// The operator written anew as `text`, in place of the whole application.
void WriteAnew(OperatorRewrite& rewrite, std::string text);
// A join (natural, or with a condition) of tables `left`, whose header is `first`, and `right`.
void RewriteJoin(OperatorRewrite& rewrite, OperatorMeaning meaning, std::string_view left,
                 const TableHeader* first, std::string_view right, const TableHeaderLookup& table,
                 const ConditionCompiles& compiles);

// KEYWORD(left, right).
std::string Applied(std::string_view keyword, std::string_view left, std::string_view right);

enum class SetOperation : uint8_t { kUnion, kMinus, kProduct, kIntersect, kDivide, kJoin };

struct InfixSign {
  SetOperation operation;
  TextSpan span;
};

// The signs written between two operands, outside any word: ∪ ∩ − ∖ × ÷ ⋈ and the ASCII ones.
inline constexpr std::pair<std::string_view, SetOperation> kInfixSigns[] = {
    {"\xE2\x88\xAA", SetOperation::kUnion},      // ∪
    {"\xE2\x88\xA9", SetOperation::kIntersect},  // ∩
    {"\xE2\x88\x92", SetOperation::kMinus},      // −
    {"\xE2\x88\x96", SetOperation::kMinus},      // ∖
    {"\xC3\x97", SetOperation::kProduct},        // ×
    {"\xC3\xB7", SetOperation::kDivide},         // ÷
    {"\xE2\x8B\x88", SetOperation::kJoin},       // ⋈
    {"-", SetOperation::kMinus},
    {"\\", SetOperation::kMinus},
    {"*", SetOperation::kProduct},
    {"+", SetOperation::kUnion},
};

// "*" between two tables is the product in some books and the natural join in others; the two
// give the same rows only when no attribute name is shared, which is known when both operands
// are loaded tables.
bool StarReadsAsProduct(std::string_view left, std::string_view right,
                        const TableHeaderLookup& table);
inline constexpr std::string_view kStarNote =
    "* is the product in some books and the natural join in others, which differ where the "
    "operands share an attribute name: write product(A, B), or rename the shared names and "
    "select where they are equal";

// Reads a chain of operands and the signs between them, from byte `at` of the text on.
class InfixReader {
 public:
  InfixReader(std::string_view text, const TableHeaderLookup& table, size_t at = 0)
      : text_(text), table_(table), at_(at) {}

  size_t At() const { return at_; }
  bool AtEnd();
  // A sign at the reading place, if one stands there.
  std::optional<InfixSign> Sign();
  // An operand: a loaded table's name, or an application of an operator with its parentheses
  // balanced (quotes respected).
  std::optional<TextSpan> Operand();
  // ON CONDITION after a join's right operand: the condition, when it is KEYWORD(...).
  std::optional<TextSpan> OnCondition();

 private:
  void SkipSpaces();
  size_t WordLength() const;
  InfixSign Took(SetOperation operation, size_t length);
  bool IsNameByte(size_t i) const;
  std::optional<size_t> Balanced(size_t open) const;

  std::string_view text_;
  const TableHeaderLookup& table_;
  size_t at_ = 0;
};

}  // namespace other_notation
