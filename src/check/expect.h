// Comparing a query's result with a model answer: the result at the end of a report that relalg
// wrote (--expect), or the result of a model input file evaluated here (--model).
//
// Two results match when their attributes have the same sequence of kinds (numeric or textual)
// and they hold the same rows as multisets; row order and table and attribute names do not count.
// Rows are compared in the form relalg prints them, which is one text per row value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/tree.h"
#include "tables/table.h"

// A result table in comparable form: the kind of each attribute and each row as relalg prints it.
struct ResultRows {
  std::string header;              // the printed header line
  std::vector<bool> numeric;       // per attribute
  std::vector<std::string> names;  // per attribute
  std::vector<std::string> rows;
  // The query that gave the result, for writing a projection of it: its root piece when that is
  // short enough to show in one (empty otherwise), and when the root is a projection, where its
  // list of names lies in that piece (listEnd 0 when it is not one).
  std::string query;
  size_t listBegin = 0, listEnd = 0;
};

ResultRows ResultRowsOf(const Table& table);

// Notes in `rows` the query that gave them (see ResultRows::query).
void NoteQuery(const QueryTree& tree, ResultRows& rows);

// The result at the end of `report`: the table after the report's last empty line, read back with
// the loader's header-line and row-line readers. Empty, with `problem` set, when the report holds
// no result (its run failed) or is not a report, or is cut short where that shows: its last line
// has no line end, or it ends inside the echo of its first table. A report cut short at a line end
// inside the echo of a later table reads as a complete report whose result is that table.
std::optional<ResultRows> ReadReportResult(std::string_view report, std::string& problem);

struct Comparison {
  bool kindsDiffer = false;
  std::vector<std::string> missing;  // expected rows the result lacks, in the expected order
  std::vector<std::string> surplus;  // result rows beyond the expected ones, in the result order
  // When the result holds the expected rows with its columns in another order: for each expected
  // column, the result's column that holds it. Empty otherwise.
  std::vector<size_t> columnOrder;
  bool Matches() const { return !kindsDiffer && missing.empty() && surplus.empty(); }
};

Comparison CompareResults(const ResultRows& expected, const ResultRows& actual);

// The projection of the result that would match, as written over the query ("project(Book,
// title, year)", or "project(..., title, year)" when that is long); empty when the result's
// names cannot be written in a projection list (two columns share a name, a name holds a space,
// a comma, a parenthesis or a quote) or its columns are not in another order.
std::string MatchingProjection(const Comparison& comparison, const ResultRows& actual);

// "result matches (3 rows)", or what differs with the first `shown` missing and surplus rows.
// Rows in columns of another order are said so in the first line, with the projection that would
// match, and not listed.
std::string DescribeComparison(const Comparison& comparison, const ResultRows& expected,
                               const ResultRows& actual, size_t shown = 10);
