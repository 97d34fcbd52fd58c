// Names and texts as an SQL script writes them: identifiers that read back unchanged in every
// dialect, string literals, comments that hold any piece of a query, and the checks that keep
// out what no engine stores as relalg holds it (a NUL byte; bytes that are not UTF-8).
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

enum class SqlDialect { kSqlite, kPostgres, kDuckdb, kStandard };

// The dialect named `name` (sqlite, postgres, duckdb, standard), or nothing.
std::optional<SqlDialect> DialectNamed(std::string_view name);
std::string_view DialectName(SqlDialect dialect);

// A query that relalg evaluates but SQL cannot state: a NUL byte, a text that is not UTF-8 (for
// the dialects other than sqlite), a table without attributes, a result column without a name.
class Untranslatable : public std::exception {
 public:
  explicit Untranslatable(std::string reason) : reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }
  const char* what() const noexcept override { return "query cannot be written in SQL"; }

 private:
  std::string reason_;
};

// `text` with A-Z in lower case, as engines that ignore case compare names.
std::string Lower(std::string_view text);

// A name as SQL reads it back unchanged in every dialect: bare when it is a lower-case word
// that no engine reserves, otherwise in double quotes with inner double quotes doubled.
std::string Identifier(std::string_view name);

// `text` as an SQL string literal: in single quotes, inner single quotes doubled.
std::string QuotedLiteral(std::string_view text);

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
size_t Utf8Length(std::string_view text, size_t i);
bool IsUtf8(std::string_view text);

// True when every byte of `text` is ASCII and none is NUL: no further check is needed.
bool PlainAscii(std::string_view text);

// A piece of the query as a comment can hold it: one line, valid UTF-8, a bounded length.
std::string CommentText(std::string_view text);

// Throws Untranslatable when `text` holds a NUL byte or, for a dialect other than sqlite, is not
// UTF-8. `what` names the text in the message.
void CheckTextFor(SqlDialect dialect, std::string_view text, std::string_view what);
