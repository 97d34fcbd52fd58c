// The query of an input file written as one SQL script: the tables it uses, then one SELECT
// whose rows are relalg's result rows, in relalg's order, under relalg's column names.
//
// The script is for a student who wants to see the query in SQL and for a user who wants to run
// it where the data lives. It is written from the query tree and the facts evaluation recorded
// (each node's attributes, each condition part's decision), so it states relalg's rules rather
// than working them out again:
//
//   order     every table and every step carries row_no, the place of each row in relalg's
//             order; the final SELECT sorts by it, since SQL keeps no order of its own
//   texts     compare by their quoted form, byte by byte ('ab' sorts after 'ab c'): sort keys
//             and order comparisons append a quote, and PostgreSQL columns use COLLATE "C"
//   steps     one common table expression per operator, named after it (select1, union2, ...)
//
// Only a query whose evaluation succeeded is written; relalg's failures are the caller's to
// report. A condition part that fails when a row reaches it is written as FALSE: evaluation
// succeeded, so no row reaches it and its value decides nothing.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "eval/evaluation.h"
#include "query/tree.h"
#include "support/output.h"
#include "tables/database.h"

enum class SqlDialect { kSqlite, kPostgres, kDuckdb, kStandard };

// The dialect named `name` (sqlite, postgres, duckdb, standard), or nothing.
std::optional<SqlDialect> DialectNamed(std::string_view name);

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

// The reason SQL cannot hold a text of the tables `tree` uses (a NUL byte; for a dialect other
// than sqlite, bytes that are not UTF-8), or nothing. It only reads the tables, so it can run on
// a thread of its own beside the evaluation, which reads them too.
std::optional<std::string> CheckTableTexts(const Database& database, const QueryTree& tree,
                                           SqlDialect dialect);

// Writes the script for `tree` over `database`, whose evaluation with `trace` succeeded.
// `source` names the input in the script's heading. Throws Untranslatable before writing
// anything when the query cannot be written in SQL; with `textsChecked`, CheckTableTexts has
// already passed over the tables' texts.
void WriteSqlScript(const Database& database, const QueryTree& tree, const EvaluationTrace& trace,
                    SqlDialect dialect, std::string_view source, Output& out,
                    bool textsChecked = false);
