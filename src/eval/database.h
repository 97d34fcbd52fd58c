// DataBase: the loaded input file, the report, and the evaluation of its query.
//
// Loading reads the query line, skips the second line and reads the table blocks: a header line
// and its row lines, blocks separated by empty lines. The report is the query line, every table
// of the input, an empty line, and then the table that the query evaluates to; the driver has the
// first part written while the input is read and WriteResult add the result.
//
// Loading and the report are in database.cpp. Evaluation (Exec and the six operators) is in
// evaluation.cpp: the query line is read once into a QueryTree, which Evaluate walks with an
// explicit stack, in the order the language fixes (for union, minus and product the second
// argument first).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/line_reader.h"
#include "support/output.h"
#include "query/tree.h"
#include "tables/table.h"
#include "values/value_store.h"

struct ConditionCount;
struct EvaluationTrace;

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
  // With `onlyNameable`, keeps only the tables that the query can name even without a report,
  // as a checker that needs the query's result but not the report does.
  DataBase(LineReader& input, Output* report, bool onlyNameable);
  DataBase(const DataBase&) = delete;
  DataBase& operator=(const DataBase&) = delete;

  // Writes the report to `out` (only the result, when the constructor wrote the rest). Throws
  // QueryError when the query cannot be evaluated; everything up to and including the empty line
  // after the loaded tables is then already flushed to `out`.
  void WriteResult(Output& out) const;

  // The position of the first loaded table named exactly `name`, or -1.
  int GetTable(std::string_view name) const;
  const std::vector<Table>& Tables() const { return tables_; }
  // The query line, as read.
  const std::string& Query() const { return query_; }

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

  // The table `expression` evaluates to. Throws QueryError.
  Table Exec(std::string_view expression) const;
  // Evaluates `tree`, read with GetTable as its table lookup; with `trace`, records what every
  // node gave. Throws QueryError, whose span() is where the failing piece stands in the tree's
  // text.
  Evaluated Evaluate(const QueryTree& tree, EvaluationTrace* trace = nullptr) const;
  // Evaluates `tree` and prints its table to `out` as PrintTable does. A union or difference at
  // the root is printed as it is worked out, without a table of its own. Throws QueryError.
  void PrintEvaluation(const QueryTree& tree, Output& out) const;

  // The operators. Each returns a new table and leaves its arguments unchanged; the second
  // argument of project, rename and select is the node that the query reader made of it.
  Table Union(const Table& first, const Table& second) const;
  Table Minus(const Table& first, const Table& second) const;
  Table Product(const Table& first, const Table& second) const;
  // Empty when the list requests no name, or a name that no attribute has.
  std::optional<Table> Project(const Table& table, const QueryTree& tree, NodeId list) const;
  // Empty when the target has no "(" or fewer names than the table has attributes.
  std::optional<Table> Rename(const Table& table, const QueryTree& tree, NodeId target) const;
  // Throws QueryError when a row reaches a piece of the condition that cannot be evaluated.
  // With `counts`, counts the rows that reach each part of the condition (see Condition).
  Table Select(const Table& table, const QueryTree& tree, NodeId condition,
               std::vector<ConditionCount>* counts = nullptr) const;

 private:
  static constexpr size_t kRowsBeforeEstimate = 4096;
  // Evaluate, and with `printRoot` PrintEvaluation: then the result is empty when the root's table
  // has been printed already.
  Evaluated Evaluate(const QueryTree& tree, EvaluationTrace* trace, Output* printRoot) const;
  // Union and Minus printed to `out` row by row, without the header.
  void PrintUnion(const Table& first, const Table& second, Output& out) const;
  void PrintMinus(const Table& first, const Table& second, Output& out) const;
  static void ReserveForRest(Table& table, const LineReader& input, size_t blockStart);

  ValueStore store_;  // declared first: the tables point into it
  bool echoed_;
  std::string query_;
  std::vector<Table> tables_;
  std::unordered_map<std::string_view, int> firstTableNamed_;
  size_t longestName_ = 0;
};
