// The classic interface: DataBase, and the members of Table that read a query's text.
//
// The program is built from rooms with one job each: Database (tables/database.h) stores the
// tables and finds one by name, the loader (tables/loader.h) reads the input and echoes it, the
// evaluator (eval/evaluator.h) walks the query, and the kernels (eval/operator_kernels.h) apply
// the operators. The names that the design of the language gives to these jobs stay available
// here, as thin wrappers over those rooms, so that code written against them keeps working:
//
//   DataBase                  loading, the report, GetTable, Exec and the operators
//   Table::RenameTable(target), Table::FilteredTable
//                             a table's rename and selection given as text
//
// The two members of Table are declared with their class and defined in database.cpp, since
// reading a rename target or a condition takes the query reader and the kernels; Table's other
// row-at-a-time members (addRow, addRowExtra) and Record::PrintRow are defined where their
// classes live. New code uses the rooms.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eval/evaluator.h"
#include "query/condition.h"
#include "query/tree.h"
#include "support/line_reader.h"
#include "support/output.h"
#include "tables/database.h"
#include "tables/loader.h"
#include "tables/table.h"

struct EvaluationTrace;

class DataBase {
 public:
  // How a database loads, beyond its input and report.
  struct Loading {
    // Keep only the tables that the query can name even without a report, as a checker that
    // needs the query's result but not the report does.
    bool onlyNameable = false;
    // How the work is cut, for loading, the report and the operators.
    WorkTuning tuning = kDefaultWorkTuning;
    // Told what the loading reads in the same pass over the bytes (as a checker takes the file's
    // findings while the tables load).
    InputEvents* alsoTell = nullptr;
  };

  // Loads everything `input` holds. A read error ends the loading early; the caller asks
  // input.Failed().
  //
  // With `report`, the first part of the report (the query line, every table, the empty line
  // after them) is written while loading, and only the tables that the query can name are kept:
  // a large table that the query does not use is printed row by row and never held in memory.
  // Without it every table is kept, and WriteResult writes the whole report.
  explicit DataBase(LineReader& input, Output* report = nullptr);
  DataBase(LineReader& input, Output* report, const Loading& loading);
  DataBase(const DataBase&) = delete;
  DataBase& operator=(const DataBase&) = delete;

  // Writes the report to `out` (only the result, when the constructor wrote the rest). Throws
  // QueryError when the query cannot be evaluated; everything up to and including the empty line
  // after the loaded tables is then already flushed to `out`.
  void WriteResult(Output& out) const;

  // The position of the first loaded table named exactly `name`, or -1.
  int GetTable(std::string_view name) const { return database_.Find(name); }
  const std::vector<Table>& Tables() const { return database_.Tables(); }
  const Database& Storage() const { return database_; }
  Database& Storage() { return database_; }
  // The query line, as read.
  const std::string& Query() const { return query_; }

  using Evaluated = ::Evaluated;

  // The table `expression` evaluates to. Throws QueryError.
  Table Exec(std::string_view expression) const;
  // Evaluator::Evaluate and Evaluator::Print over the loaded tables.
  Evaluated Evaluate(const QueryTree& tree, EvaluationTrace* trace = nullptr) const;
  void PrintEvaluation(const QueryTree& tree, Output& out) const;

  // The operators (operator_kernels.h). Each returns a new table and leaves its arguments
  // unchanged; the second argument of project, rename and select is the node that the query
  // reader made of it.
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
  Database database_;
  const WorkTuning tuning_;
  bool echoed_;
  std::string query_;
};
