// QueryError: how evaluation ends the run early.
//
// Two outcomes exist. An operator name that is not one of the six keywords ends the run silently
// (exit status 1, no message). A query, or a piece of one, that the language leaves undefined ends
// the run with "Hiba a lekerdezesben: " and the offending text. In both cases the report keeps
// everything that was written before the evaluation began.
#pragma once

#include <exception>
#include <string>
#include <string_view>

class QueryError : public std::exception {
 public:
  enum class Kind { kUnknownOperator, kUndefined };

  static QueryError UnknownOperator() { return QueryError(Kind::kUnknownOperator, {}); }
  // `text` is the piece of the query that cannot be evaluated, exactly as it stands.
  static QueryError Undefined(std::string_view text) { return QueryError(Kind::kUndefined, text); }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return "query cannot be evaluated"; }

 private:
  QueryError(Kind kind, std::string_view text) : kind_(kind), text_(text) {}
  Kind kind_;
  std::string text_;
};
