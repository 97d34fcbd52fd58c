// QueryError: how evaluation ends the run early.
//
// Two outcomes exist. An operator name that is not one of the six keywords ends the run silently
// (exit status 1, no message). A query, or a piece of one, that the language leaves undefined ends
// the run with "Hiba a lekerdezesben: " and the offending text. In both cases the report keeps
// everything that was written before the evaluation began. Either way the error also says where
// the piece stands in the text that was read, so that a tool can point at it.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "support/text_span.h"

class QueryError : public std::exception {
 public:
  enum class Kind { kUnknownOperator, kUndefined };

  // `span` is the application whose operator name is not a keyword.
  static QueryError UnknownOperator(TextSpan span = {}) {
    return QueryError(Kind::kUnknownOperator, {}, span);
  }
  // `text` is the piece of the query that cannot be evaluated, exactly as it stands, at `span`.
  static QueryError Undefined(std::string_view text, TextSpan span = {}) {
    return QueryError(Kind::kUndefined, text, span);
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  TextSpan span() const { return span_; }
  const char* what() const noexcept override { return "query cannot be evaluated"; }

 private:
  QueryError(Kind kind, std::string_view text, TextSpan span)
      : kind_(kind), text_(text), span_(span) {}
  Kind kind_;
  std::string text_;
  TextSpan span_;
};
