// QueryError: how evaluation ends the run early, and why.
//
// Two outcomes exist. An operator name that is none of the operator keywords ends the run silently
// (exit status 1, no message). A query, or a piece of one, that the language leaves undefined ends
// the run with "Hiba a lekerdezesben: " and the offending text. In both cases the report keeps
// everything that was written before the evaluation began.
//
// Besides the text, the error says where the piece stands in the text that was read (span()),
// why it cannot be evaluated (reason()), and which of its pieces are involved (involved()): the
// operand that names no attribute, both operands when their kinds differ, both arguments when
// their shapes differ. Each reason is decided once, where the evaluator or the condition compiler
// applies the rule; tools explain a failure from these facts rather than work the rule out again.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "support/text_span.h"

// Why a piece of a query cannot be evaluated. What involved() holds is given for each.
enum class FailureReason : uint8_t {
  kNone,
  kUnknownOperator,           // an operator name that is no keyword; involved: the name
  kNamesNoTable,              // names no table and cannot be split; involved: nothing
  kShapesDiffer,              // union or minus of tables whose attribute counts or kinds differ;
                              // involved: the first and the second argument; column(): the first
                              // position whose kinds differ, or -1 when the counts differ
  kEmptyProjection,           // project onto a list that requests no name; involved: the list
  kNoSuchAttribute,           // project onto a name no attribute has; involved: the list, the name
  kTargetWithoutParenthesis,  // rename to a target without "("; involved: the target
  kTooFewNames,               // rename to fewer names than the table has attributes; involved: the
                              // target; column(): how many names it gives
  kNotACondition,             // a condition without "("; involved: nothing
  kNoSecondCondition,         // AND or OR whose body does not split in two; involved: the keyword
  kNoOperandComma,      // a comparison without a comma between its operands; involved: keyword
  kNoAttributeOperand,  // neither operand of a comparison names an attribute; involved: both
                        // operands
  kOperandKindsDiffer,  // a comparison of a numeric and a textual attribute; involved: both
                        // operands; column(): the first operand's attribute
};

// The facts of a failure besides its text: the reason, the piece, and the pieces involved.
struct FailureFacts {
  FailureReason reason = FailureReason::kNone;
  TextSpan span = {};                     // the piece that cannot be evaluated
  std::array<TextSpan, 2> involved = {};  // see FailureReason
  size_t involvedCount = 0;
  int column = -1;  // see FailureReason
};

class QueryError : public std::exception {
 public:
  enum class Kind { kUnknownOperator, kUndefined };

  // `span` is the application whose operator name is not a keyword.
  static QueryError UnknownOperator(TextSpan span = {}, TextSpan name = {}) {
    return QueryError(Kind::kUnknownOperator, {},
                      {FailureReason::kUnknownOperator, span, {name, {}}, 1, -1});
  }
  // `text` is the piece of the query that cannot be evaluated, exactly as it stands, at `span`.
  static QueryError Undefined(std::string_view text, TextSpan span = {}) {
    return QueryError(Kind::kUndefined, text, {FailureReason::kNone, span, {}, 0, -1});
  }
  // The same, with the facts of the failure (whose span is the piece's).
  static QueryError Undefined(std::string_view text, const FailureFacts& facts) {
    return QueryError(Kind::kUndefined, text, facts);
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  TextSpan span() const { return facts_.span; }
  FailureReason reason() const { return facts_.reason; }
  const FailureFacts& facts() const { return facts_; }
  std::span<const TextSpan> involved() const {
    return std::span<const TextSpan>(facts_.involved).first(facts_.involvedCount);
  }
  const char* what() const noexcept override { return "query cannot be evaluated"; }

 private:
  QueryError(Kind kind, std::string_view text, const FailureFacts& facts)
      : kind_(kind), text_(text), facts_(facts) {}
  Kind kind_;
  std::string text_;
  FailureFacts facts_;
};
