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
//   rows      INSERT statements in the script, or one CSV file per table in a folder of its own
//             that the script loads with the dialect's bulk load (large tables)
//
// Only a query whose evaluation succeeded is written; relalg's failures are the caller's to
// report. A condition part that fails when a row reaches it is written as FALSE: evaluation
// succeeded, so no row reaches it and its value decides nothing.
//
// The script is written in three parts: the heading, the tables, the query. The tables' part
// depends on the tables alone, so a caller may write it while the query is evaluated.
#pragma once

#include <array>
#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "eval/evaluation.h"
#include "query/tree.h"
#include "sql/sql_text.h"
#include "support/output.h"
#include "tables/database.h"

// A file beside the script (a table's CSV file) that could not be written.
class CannotWrite : public std::exception {
 public:
  explicit CannotWrite(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  const char* what() const noexcept override { return "cannot write a file of the script"; }

 private:
  std::string path_;
};

// The reason SQL cannot hold a text of the tables `tree` uses (a NUL byte; for a dialect other
// than sqlite, bytes that are not UTF-8), or nothing. It only reads the tables, so it can run on
// a thread of its own beside the evaluation, which reads them too.
std::optional<std::string> CheckTableTexts(const Database& database, const QueryTree& tree,
                                           SqlDialect dialect);

// Writes the script for `tree` over `database`, whose evaluation with `trace` succeeded, with
// INSERT statements for the rows. `source` names the input in the script's heading. Throws
// Untranslatable before writing anything when the query cannot be written in SQL; with
// `textsChecked`, CheckTableTexts has already passed over the tables' texts.
void WriteSqlScript(const Database& database, const QueryTree& tree, const EvaluationTrace& trace,
                    SqlDialect dialect, std::string_view source, Output& out,
                    bool textsChecked = false);

// The reason rows cannot go in CSV files for `dialect` (standard SQL has no bulk load), or
// nothing.
std::optional<std::string> CsvFolderRefused(SqlDialect dialect, std::string_view folder);

// One script, part by part: PrepareTables, then (any time after) WriteTables; PrepareQuery once
// the evaluation has succeeded, then WriteHeading, the tables' part and WriteQuery, in that order.
class SqlScript {
 public:
  // `csvFolder` empty: the rows are INSERT statements in the script. Otherwise each table's rows
  // go into a CSV file in that folder (which must exist; CsvFolderRefused must have passed), and
  // the script loads it from the path `csvFolder`/FILE, as written, with the dialect's bulk load.
  SqlScript(const Database& database, const QueryTree& tree, SqlDialect dialect,
            std::string csvFolder = {})
      : database_(database), tree_(tree), dialect_(dialect), csvFolder_(std::move(csvFolder)) {}

  // Names the tables and their columns; throws Untranslatable. Needs no evaluation.
  void PrepareTables();
  // How WriteTables works: `stop`, when set, ends the work early, unfinished, once it becomes
  // true. The pieces of a large table are formatted on two threads, this one and the process's
  // second thread; with `ownThreads`, on this one and that many threads of its own, leaving the
  // process's second thread to an evaluation beside it.
  struct TablesWork {
    const std::atomic<bool>* stop = nullptr;
    size_t ownThreads = 0;
  };
  // The statements that make and fill the tables, from BEGIN to COMMIT; writes the CSV files
  // too. Throws CannotWrite.
  void WriteTables(Output& out, const TablesWork& work) const;
  void WriteTables(Output& out) const { WriteTables(out, TablesWork{}); }
  // Works out the query from the trace of the evaluation that succeeded; throws Untranslatable.
  void PrepareQuery(const EvaluationTrace& trace);
  void WriteHeading(std::string_view source, Output& out) const;
  // The heading for a result of that name and header: WriteHeading's, given the evaluation's.
  std::string Heading(std::string_view source, std::string_view resultName,
                      const TableHeader& resultHeader) const;
  void WriteQuery(Output& out) const;

 private:
  // A table or step of the script: its name and its columns as the script writes them.
  struct SqlRelation {
    std::string name;
    std::vector<std::string> columns;
    std::vector<bool> numeric;
  };

  // Texts the script holds must be free of NUL bytes and, except for sqlite, valid UTF-8.
  void CheckText(std::string_view text, std::string_view what) const;
  std::string Literal(std::string_view text, std::string_view what) const;
  std::string UniqueTableName(std::string_view wanted);
  SqlRelation RelationFor(std::string name, const TableHeader& header, std::string_view owner);
  const TableHeader& HeaderOf(NodeId id) const;

  // The steps (script_steps.cpp).
  void PrepareStep(NodeId id);
  void StepHeading(const std::string& name, NodeId id);
  void SelectStep(NodeId id, const SqlRelation& result, const SqlRelation& input);
  void RenameStep(const SqlRelation& result, const SqlRelation& input);
  void ProjectStep(NodeId id, const SqlRelation& result, const SqlRelation& input);
  void ProductStep(const SqlRelation& result, const SqlRelation& first, const SqlRelation& second);
  void UnionSteps(const SqlRelation& result, const SqlRelation& first, const SqlRelation& second);
  void MinusSteps(const SqlRelation& result, const SqlRelation& first, const SqlRelation& second);
  void FinalSelect();
  // The sort key of column `i`: texts sort by their quoted form, so a quote is appended.
  std::string Key(const SqlRelation& relation, size_t i, std::string_view prefix = {}) const;
  std::string Keys(const SqlRelation& relation, std::string_view prefix = {}) const;
  std::string Columns(const SqlRelation& relation, std::string_view prefix = {}) const;
  // `from`'s columns under `to`'s names, position by position.
  std::string ColumnsAs(const SqlRelation& from, const SqlRelation& to,
                        std::string_view prefix = {}) const;

  // The conditions (script_conditions.cpp).
  void WriteCondition(NodeId root, const TableHeader& header, const SqlRelation& input);
  std::string Comparison(const QueryNode& node, const ConditionDecision& decision,
                         const SqlRelation& input) const;

  // The tables (script_tables.cpp).
  void WriteCreateTable(const Table& table, const SqlRelation& relation, Output& out) const;
  void WriteRows(const Table& table, const SqlRelation& relation, Output& out,
                 const TablesWork& work) const;
  void WriteCsvLoad(size_t entry, Output& out, const TablesWork& work) const;
  std::string CsvPath(size_t entry) const;

  const Database& database_;
  const QueryTree& tree_;
  const EvaluationTrace* trace_ = nullptr;
  static constexpr std::string_view kRowNo = "row_no";

  const SqlDialect dialect_;
  const std::string csvFolder_;

  std::vector<size_t> tablesUsed_;                // positions in the database, in load order
  std::vector<SqlRelation> tableRelations_;         // by entry of tablesUsed_
  std::vector<std::string> tableNamesBare_;      // by entry: the name before any quoting
  std::vector<std::string> csvFiles_;            // by entry: the file name in csvFolder_
  std::vector<SqlRelation> relations_;              // by NodeId, table expressions only
  std::unordered_set<std::string> takenNames_;   // lower case: tables and steps
  std::array<size_t, 6> stepCounts_ = {};
  std::vector<ConditionDecision> decisions_;
  std::string steps_;  // the WITH list
  size_t stepCount_ = 0;
  std::string finalSelect_;
};
