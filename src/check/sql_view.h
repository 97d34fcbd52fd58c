// The query of an input in SQL, for the faces that show it beside the findings: relalg-check
// --sql, the language server's relalg.showSql command and the page's SQL tab.
//
// It is relalg-sql's translation (sql/translate.h), made the same way: relalg loads the input and
// evaluates the query first, and only a query relalg evaluates gets a script. When there is
// none, the view says why in a line; the findings say more (a query relalg cannot evaluate has
// its errors among them).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "sql/translate.h"

// The dialect a face uses when none is asked for: relalg-sql's.
inline constexpr std::string_view kDefaultSqlDialect = "standard";
// The dialects' names as relalg-sql's --dialect takes them.
inline constexpr std::string_view kSqlDialectNames = "sqlite, postgres, duckdb or standard";

struct SqlView {
  enum class Outcome {
    kWritten,         // `script` holds the translation
    kQueryFails,      // relalg cannot read the input or evaluate the query
    kUntranslatable,  // relalg evaluates it, but SQL cannot state it (a NUL byte, say)
    kOutOfMemory,
  };
  Outcome outcome = Outcome::kQueryFails;
  std::string script;
  std::string reason;  // why there is no script, one line without a full stop; empty with one
};

// The translation of `input` (an input file's bytes) into `dialect`; `source` names the input in
// the script's heading. Running out of memory gives kOutOfMemory, never an exception.
SqlView TranslateForView(std::string_view input, SqlDialect dialect, std::string_view source);
// The same for a regular file, read from its start.
SqlView TranslateFileForView(std::FILE* file, SqlDialect dialect, std::string_view source);

// relalg-check's --sql and --dialect=DIALECT.
struct SqlOption {
  bool wanted = false;
  bool dialectGiven = false;
  std::string dialectName = std::string(kDefaultSqlDialect);
  SqlDialect dialect = *DialectNamed(kDefaultSqlDialect);

  // Takes `argument` when it is one of the two options, and says then in `problem` what is
  // wrong with it (an unknown dialect), if anything.
  bool Read(std::string_view argument, std::string& problem);
  // What is wrong with the options taken together (--dialect without --sql, --sql with a machine
  // format), or empty.
  std::string Problem(bool textFormat) const;
  // The text after an input's findings (FormatSqlView), empty without --sql.
  std::string ViewOf(std::string_view input, std::string_view name) const;
  std::string ViewOfFile(std::FILE* file, std::string_view name) const;
};

// relalg-check's text after an input's findings: "NAME: SQL (DIALECT):" and the script, or
// "NAME: no SQL: REASON".
std::string FormatSqlView(std::string_view name, std::string_view dialectName, SqlView view);
