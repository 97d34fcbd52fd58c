// DataBase: the loaded input file and the evaluation of its query.
//
// Loading reads the query line, skips the second line and reads the table blocks: a header line
// and its row lines, blocks separated by empty lines. The report is the query line, every table
// of the input, an empty line, and then the table that the query evaluates to; the driver has the
// first part written while the input is read and WriteResult add the result.
//
// Queries are nested prefix expressions: a loaded table's name, or an operator applied to two
// arguments, union(R,S), minus(R,S), product(R,S), project(R, a, b), rename(R, T(x, y)),
// select(R, EQ(a,1)). Evaluation never recurses on the query's nesting: Exec walks the expression
// with an explicit stack, in the order the language fixes (for union, minus and product the
// second argument first).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "line_reader.h"
#include "output.h"
#include "table.h"
#include "value_store.h"

class DataBase {
 public:
  // Loads everything `input` holds. A read error ends the loading early; the caller asks
  // input.Failed().
  //
  // With `report`, the first part of the report (the query line, every table, the empty line
  // after them) is written while loading, and only the tables that the query can name are kept:
  // a large table that the query does not use is printed row by row and never held in memory.
  // Without it every table is kept, and WriteResult writes the whole report.
  explicit DataBase(LineReader& input, Output* report = nullptr);
  DataBase(const DataBase&) = delete;
  DataBase& operator=(const DataBase&) = delete;

  // Writes the report to `out` (only the result, when the constructor wrote the rest). Throws
  // QueryError when the query cannot be evaluated; everything up to and including the empty line
  // after the loaded tables is then already flushed to `out`.
  void WriteResult(Output& out) const;

  // The position of the first loaded table named exactly `name`, or -1.
  int GetTable(std::string_view name) const;
  // The table `expression` evaluates to. Throws QueryError.
  Table Exec(std::string_view expression) const;

  Table Union(const Table& first, const Table& second) const;
  Table Minus(const Table& first, const Table& second) const;
  Table Product(const Table& first, const Table& second) const;
  // Empty when the list requests no name, or a name that no attribute has.
  std::optional<Table> Project(const Table& table, std::string_view list) const;
  // Empty when the target has no "(" or fewer names than the table has attributes.
  std::optional<Table> Rename(const Table& table, std::string_view target) const;
  // Throws QueryError when a row reaches a piece of the condition that cannot be evaluated.
  Table Select(const Table& table, std::string_view condition) const;

  const std::vector<Table>& Tables() const { return tables_; }

  // A table that evaluation produced, or a loaded table used as it is: a table name costs no
  // copy.
  struct Evaluated {
    std::optional<Table> owned;
    const Table* loaded = nullptr;
    const Table& get() const { return loaded != nullptr ? *loaded : *owned; }
    bool has_value() const { return loaded != nullptr || owned.has_value(); }
    void reset() {
      owned.reset();
      loaded = nullptr;
    }
  };

 private:
  static constexpr size_t kRowsBeforeEstimate = 4096;
  static void ReserveForRest(Table& table, const LineReader& input, size_t blockStart);

  // Exec without the final copy: a query that names a loaded table yields that table itself.
  Evaluated Evaluate(std::string_view expression) const;

  // Which table names a query can look up, as far as its text shows.
  class NameFilter {
   public:
    explicit NameFilter(std::string_view query);
    bool MayName(std::string_view name) const;

   private:
    std::unordered_set<std::string_view> names_;  // views into the query line
    bool everything_ = false;
  };

  ValueStore store_;  // declared first: the tables point into it
  bool echoed_;
  std::string query_;
  std::vector<Table> tables_;
  std::unordered_map<std::string_view, int> firstTableNamed_;
  size_t longestName_ = 0;
};
