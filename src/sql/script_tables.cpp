// The tables' part of the script: CREATE TABLE with the column types of each dialect, and the
// rows, either as INSERT statements in the script or as CSV files beside it, which the script
// loads with the dialect's bulk load. The rows of a large table are formatted on two threads.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>
#include <system_error>
#include <thread>

#include "sql/translate.h"
#include "support/two_cores.h"
#include "values/record.h"
#include "values/value.h"

namespace {

// Rows per INSERT statement.
constexpr size_t kRowsPerInsert = 500;
// Rows that a thread formats at a time.
constexpr size_t kRowsPerPiece = kRowsPerInsert * 16;

// The byte length of the longest text in column `column` (at least 1), for VARCHAR(n).
size_t LongestText(const Table& table, size_t column) {
  size_t longest = 1;
  for (size_t r = 0; r < table.RowCount(); ++r) {
    longest = std::max(longest, static_cast<const String*>(table.RowAt(r)[column].get())->Text().size());
  }
  return longest;
}

void WriteRowNo(size_t r, Output& out) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, r + 1).ptr;
  out.Write(std::string_view(digits, static_cast<size_t>(end - digits)));
}

// Writes the rows [from, to) of `table` as the tuples of INSERT statements of kRowsPerInsert rows
// each, starting a statement with `head` where one starts.
void WriteTuples(const Table& table, const std::string& head, size_t from, size_t to,
                 Output& out) {
  for (size_t r = from; r < to; ++r) {
    out.Write(r % kRowsPerInsert == 0 ? std::string_view(head) : std::string_view(",\n"));
    out.Put('(');
    WriteRowNo(r, out);
    for (ValueRef cell : table.RowAt(r)) {
      out.Put(',');  // the tuple reads as the row line does: (row_no,cell,cell)
      if (cell->IsNumber()) {
        out.WriteInt(static_cast<const Number*>(cell.get())->GetValue());
        continue;
      }
      // The quoted form is the SQL literal unless the text holds a quote, which SQL doubles.
      std::string_view quoted = static_cast<const String*>(cell.get())->GetValue();
      std::string_view text = quoted.substr(1, quoted.size() - 2);
      if (std::find(text.begin(), text.end(), '\'') == text.end()) {
        out.Write(quoted);
        continue;
      }
      out.Put('\'');
      for (size_t quote; (quote = text.find('\'')) != std::string_view::npos;) {
        out.Write(text.substr(0, quote + 1));
        out.Put('\'');
        text.remove_prefix(quote + 1);
      }
      out.Write(text);
      out.Put('\'');
    }
    out.Put(')');
    if ((r + 1) % kRowsPerInsert == 0 || r + 1 == table.RowCount()) out.Write(";\n");
  }
}

// Writes the rows [from, to) of `table` as CSV records (RFC 4180): row_no, then the cells;
// numbers as they print, every text in double quotes with inner double quotes doubled, so that
// an empty text, a text with spaces around it, one that looks like a number, a comma or a CR in
// a text all read back exactly (a line end cannot occur in a text).
void WriteCsvRecords(const Table& table, size_t from, size_t to, Output& out) {
  for (size_t r = from; r < to; ++r) {
    WriteRowNo(r, out);
    for (ValueRef cell : table.RowAt(r)) {
      out.Put(',');
      if (cell->IsNumber()) {
        out.WriteInt(static_cast<const Number*>(cell.get())->GetValue());
        continue;
      }
      std::string_view text = static_cast<const String*>(cell.get())->Text();
      out.Put('"');
      for (size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
        out.Write(text.substr(0, quote + 1));
        out.Put('"');
        text.remove_prefix(quote + 1);
      }
      out.Write(text);
      out.Put('"');
    }
    out.Put('\n');
  }
}

// Runs here() on this thread and there(k) for k in [1, parts) on threads of their own, together;
// on this thread too, after here(), when the system grants no thread.
template <typename Here, typename There>
void RunBesideOwnThreads(size_t parts, Here&& here, There&& there) {
  std::vector<std::exception_ptr> failed(parts);
  std::vector<std::thread> threads;
  const auto runThere = [&](size_t k) {
    try {
      there(k);
    } catch (...) {
      failed[k] = std::current_exception();
    }
  };
  size_t started = 1;
  try {
    for (; started < parts; ++started) threads.emplace_back(runThere, started);
  } catch (const std::system_error&) {
  }
  try {
    here();
  } catch (...) {
    failed[0] = std::current_exception();
  }
  for (size_t k = started; k < parts; ++k) runThere(k);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failed) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Writes every row of `table` with write(from, to, out), in pieces, as the report prints a
// large table: this thread writes a piece while other threads format the pieces after it into
// texts of their own, which follow it. Ends early, between pieces, once work.stop is true.
template <typename WriteRange>
void WriteInPieces(const Table& table, WriteRange write, Output& out,
                   const SqlScript::TablesWork& work) {
  const size_t rows = table.RowCount();
  const auto stopped = [&] {
    return work.stop != nullptr && work.stop->load(std::memory_order_relaxed);
  };
  size_t row = 0;
  if (rows * table.AttrCount() * 8 >= kDefaultWorkTuning.parallelMinimum) {
    const size_t parts = work.ownThreads > 0 ? work.ownThreads + 1 : 2;
    std::vector<std::string> texts(parts);
    for (; rows - row >= parts * kRowsPerPiece && !stopped(); row += parts * kRowsPerPiece) {
      const auto here = [&] { write(row, row + kRowsPerPiece, out); };
      const auto there = [&](size_t k) {
        texts[k].clear();
        Output to(&texts[k]);
        write(row + k * kRowsPerPiece, row + (k + 1) * kRowsPerPiece, to);
        to.Flush();
      };
      if (work.ownThreads > 0) {
        RunBesideOwnThreads(parts, here, there);
      } else {
        RunBoth(here, [&] { there(1); });
      }
      for (size_t k = 1; k < parts; ++k) out.Write(texts[k]);
    }
  }
  if (!stopped()) write(row, rows, out);
}

// `text` as an argument of the sqlite shell's dot-commands: in double quotes, with backslash
// escapes for a backslash and a double quote.
std::string ShellArgument(std::string_view text) {
  std::string argument = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') argument += '\\';
    argument += c;
  }
  argument += '"';
  return argument;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void SqlScript::WriteCreateTable(const Table& table, const SqlRelation& relation,
                                  Output& out) const {
  std::string text = "CREATE TABLE " + relation.name + " (\n  " + std::string(kRowNo) +
                     (dialect_ == SqlDialect::kSqlite ? " INTEGER" : " BIGINT") + " NOT NULL";
  for (size_t i = 0; i < relation.columns.size(); ++i) {
    text += ",\n  " + relation.columns[i] + " ";
    if (relation.numeric[i]) {
      text += "INTEGER";
    } else {
      switch (dialect_) {
        case SqlDialect::kSqlite:
          text += "TEXT";
          break;
        case SqlDialect::kPostgres:
          text += "TEXT COLLATE \"C\"";
          break;
        case SqlDialect::kDuckdb:
          text += "VARCHAR";
          break;
        case SqlDialect::kStandard:
          text += "VARCHAR(" + std::to_string(LongestText(table, i)) + ")";
          break;
      }
    }
    text += " NOT NULL";
  }
  text += "\n);\n";
  out.Write("-- " + CommentText(table.Name()) + ": " + std::to_string(table.RowCount()) +
            " rows; " + std::string(kRowNo) + " is each row's place in the table\n");
  out.Write(text);
}

void SqlScript::WriteRows(const Table& table, const SqlRelation& relation, Output& out,
                          const TablesWork& work) const {
  std::string head = "INSERT INTO " + relation.name + " (" + std::string(kRowNo);
  for (const std::string& column : relation.columns) head += ", " + column;
  head += ") VALUES\n";
  WriteInPieces(
      table, [&](size_t from, size_t to, Output& to_out) { WriteTuples(table, head, from, to, to_out); },
      out, work);
}

std::string SqlScript::CsvPath(size_t entry) const {
  std::string path = csvFolder_;
  if (path.back() != '/') path += '/';
  return path + csvFiles_[entry];
}

void SqlScript::WriteCsvLoad(size_t entry, Output& out, const TablesWork& work) const {
  const Table& table = database_.At(tablesUsed_[entry]);
  const SqlRelation& relation = tableRelations_[entry];
  // An empty table needs no file (and DuckDB's reader takes an empty file for a fault).
  if (table.RowCount() == 0) return;
  const std::string path = CsvPath(entry);
  {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw CannotWrite(path);
    bool written;
    {
      Output csv(file.get());
      WriteInPieces(table, [&](size_t from, size_t to, Output& o) { WriteCsvRecords(table, from, to, o); },
                    csv, work);
      written = csv.Flush();
    }
    if (std::fclose(file.release()) != 0 || !written) throw CannotWrite(path);
  }
  switch (dialect_) {
    case SqlDialect::kSqlite:
      // The shell reads every record as data into the existing table, column by column.
      out.Write(".import --csv " + ShellArgument(path) + " " +
                ShellArgument(tableNamesBare_[entry]) + "\n");
      return;
    case SqlDialect::kPostgres: {
      // psql's \copy reads the file as the client, so the server needs no access to it.
      std::string columns(kRowNo);
      for (const std::string& column : relation.columns) columns += ", " + column;
      out.Write("\\copy " + relation.name + " (" + columns + ") FROM " + QuotedLiteral(path) +
                " WITH (FORMAT csv)\n");
      return;
    }
    case SqlDialect::kDuckdb:
      // The file's form is given, not guessed, and a quoted empty field is an empty text.
      out.Write("COPY " + relation.name + " FROM " + QuotedLiteral(path) +
                " (FORMAT csv, AUTO_DETECT false, HEADER false, DELIMITER ',', QUOTE '\"', "
                "ESCAPE '\"', ALLOW_QUOTED_NULLS false);\n");
      return;
    case SqlDialect::kStandard:
      return;  // refused before (CsvFolderRefused)
  }
}

std::optional<std::string> CsvFolderRefused(SqlDialect dialect, std::string_view folder) {
  if (dialect == SqlDialect::kStandard) {
    return "--csv-dir needs --dialect=sqlite, postgres or duckdb: standard SQL has no bulk load";
  }
  if (folder.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
    return "the --csv-dir path holds a line end or a NUL byte, which a bulk load cannot name";
  }
  return std::nullopt;
}
