// Comparing a query's result with a model answer: the result at the end of a report that relalg
// wrote.
//
// Two results match when their attributes have the same sequence of kinds (numeric or textual)
// and they hold the same rows as multisets; row order and table and attribute names do not count.
// Rows are compared in the form relalg prints them, which is one text per row value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table.h"

// A result table in comparable form: the kind of each attribute and each row as relalg prints it.
struct ResultRows {
  std::string header;         // the printed header line
  std::vector<bool> numeric;  // per attribute
  std::vector<std::string> rows;
};

ResultRows ResultRowsOf(const Table& table);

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
  bool Matches() const { return !kindsDiffer && missing.empty() && surplus.empty(); }
};

Comparison CompareResults(const ResultRows& expected, const ResultRows& actual);

// "result matches (3 rows)", or what differs with the first `shown` missing and surplus rows.
std::string DescribeComparison(const Comparison& comparison, const ResultRows& expected,
                               const ResultRows& actual, size_t shown = 10);
