/*
 * Turns the query of one input into a printable block of SQL, or into one line saying why there is
 * none. Text and open files both pass through one guard against memory exhaustion, which loads the
 * input, evaluates its query and writes the script from the evaluation's trace. Failures travel as
 * an outcome with a reason, which the formatter puts after the input's name. The option object
 * gathers its state argument by argument, so its check of combinations and its views belong after
 * the last argument.
 */
#include "check/sql_view.h"

#include "eval/database.h"
#include "eval/evaluation.h"
#include "query/error.h"
#include "query/tree.h"
#include "support/line_reader.h"
#include "support/out_of_memory.h"
#include "support/output.h"

namespace {

SqlView Without(SqlView::Outcome outcome, std::string reason) {
  SqlView view;
  view.outcome = outcome;
  view.reason = std::move(reason);
  return view;
}

// relalg's loading and evaluation, then the script: exactly the steps of relalg-sql's run, so
// that every face shows what relalg-sql writes.
SqlView TranslateUnguarded(LineReader& reader, SqlDialect dialect, std::string_view source) {
  DataBase database(reader, nullptr, {.onlyNameable = true});
  if (reader.Failed()) {
    return Without(SqlView::Outcome::kQueryFails, "relalg cannot read the input");
  }
  const QueryTree tree(database.Query(),
                       [&](std::string_view name) { return database.GetTable(name); });
  EvaluationTrace trace;
  trace.rootHeaderOnly = true;  // the engine computes the rows
  try {
    // Evaluation has to come before writing: it fills the trace that WriteSqlScript takes.
    database.Evaluate(tree, &trace);
  } catch (const QueryError&) {
    return Without(SqlView::Outcome::kQueryFails,
                   "relalg cannot evaluate the query; its errors say why");
  }
  SqlView view;
  try {
    Output out(&view.script);
    WriteSqlScript(database.Storage(), tree, trace, dialect, source, out);
    out.Flush();
  } catch (const Untranslatable& untranslatable) {
    // The fresh view drops whatever part of the script was written before the throw.
    return Without(SqlView::Outcome::kUntranslatable, untranslatable.reason());
  }
  // Set only after the flush, since a new view starts as kQueryFails.
  view.outcome = SqlView::Outcome::kWritten;
  return view;
}

// The reader is built inside the guarded call, so its own allocations are covered too. `view` is
// filled whenever that call finishes, which makes the dereference valid.
template <typename Source>
SqlView Guarded(Source&& source, SqlDialect dialect, std::string_view name) {
  std::optional<SqlView> view;
  if (!RanOutOfMemory([&] {
        LineReader reader(source);
        view = TranslateUnguarded(reader, dialect, name);
      })) {
    return std::move(*view);
  }
  // The strings of a view built here are short enough to fit where the script did not.
  return Without(SqlView::Outcome::kOutOfMemory, "not enough memory to write the SQL");
}

}  // namespace

SqlView TranslateForView(std::string_view input, SqlDialect dialect, std::string_view source) {
  return Guarded(input, dialect, source);
}

SqlView TranslateFileForView(std::FILE* file, SqlDialect dialect, std::string_view source) {
  // Earlier reading may have left the position anywhere in the file.
  std::rewind(file);
  return Guarded(file, dialect, source);
}

std::string FormatSqlView(std::string_view name, std::string_view dialectName, SqlView view) {
  std::string heading(name);
  if (view.outcome != SqlView::Outcome::kWritten) {
    heading += ": no SQL: ";
    heading += view.reason;
    heading += '\n';
    return heading;
  }
  heading += ": SQL (";
  heading += dialectName;
  heading += "):\n";
  // The script of a large table runs to megabytes: it gets the heading in place of a copy.
  std::string& text = view.script;
  if (!text.empty() && text.back() != '\n') text += '\n';
  // Inserted last, so the newline test above sees the script alone: an empty script yields just
  // the heading.
  text.insert(0, heading);
  return std::move(text);
}

// True means the argument was consumed, even when `problem` is set, so the caller must look at
// both. "--dialect=duckdb" leaves the name "duckdb"; an unknown name changes no field, and a later
// valid dialect replaces an earlier one.
bool SqlOption::Read(std::string_view argument, std::string& problem) {
  if (argument == "--sql") {
    wanted = true;
    return true;
  }
  constexpr std::string_view kDialectOption = "--dialect=";
  if (!argument.starts_with(kDialectOption)) return false;
  const std::string_view name = argument.substr(kDialectOption.size());
  const std::optional<SqlDialect> named = DialectNamed(name);
  if (!named) {
    problem = "unknown dialect '" + std::string(name) + "' (" + std::string(kSqlDialectNames) +
              "; try --help)";
    return true;
  }
  dialectGiven = true;
  // Name and value change together, so the heading names the dialect the script is written in.
  dialectName = name;
  dialect = *named;
  return true;
}

std::string SqlOption::Problem(bool textFormat) const {
  if (dialectGiven && !wanted) return "--dialect chooses the SQL that --sql shows: add --sql";
  if (wanted && !textFormat) {
    return "--sql shows the SQL in the text format only; relalg-sql INPUT writes the script "
           "alone";
  }
  return {};
}

std::string SqlOption::ViewOf(std::string_view input, std::string_view name) const {
  if (!wanted) return {};
  return FormatSqlView(name, dialectName, TranslateForView(input, dialect, name));
}

std::string SqlOption::ViewOfFile(std::FILE* file, std::string_view name) const {
  if (!wanted) return {};
  return FormatSqlView(name, dialectName, TranslateFileForView(file, dialect, name));
}
