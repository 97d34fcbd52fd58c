// The query and the tables of an input as data, for the tools that show them outside a terminal:
// the JSON tree of relalg-check, hover and completion in editors and in the page.
//
// TableSummary is what a header line declares and how many row lines follow it, read without
// reading a single value, so that a file of a million rows is summarised at the speed of a
// newline search. QueryOutline is the query's tree after an evaluation, flat and in written
// order (a parent before its children), each node with its place in the query line and what the
// evaluation saw there: a table expression's header and row count, a condition part's rows that
// reached it and held. Nothing here recurses on the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_tuning.h"
#include "eval/database.h"
#include "eval/evaluation.h"
#include "query/tree.h"
#include "tables/table.h"

struct TableSummary {
  std::string name;
  TableHeader header;
  uint64_t rows = 0;
  size_t line = 0;        // the header line, 1-based
  bool shadowed = false;  // an earlier table has the same name, so no query reaches this one
};

// The tables of `input` in their order, read as loading reads the blocks.
std::vector<TableSummary> SummarizeTables(std::string_view input);
// The first table named exactly `name` (the one a query uses), or nullptr.
const TableSummary* FindTable(const std::vector<TableSummary>& tables, std::string_view name);

inline constexpr size_t kNoParent = static_cast<size_t>(-1);

struct OutlineNode {
  NodeId id = kNoNode;  // in the tree read from `QueryOutline::query`
  NodeKind kind = NodeKind::kUnsplittable;
  size_t parent = kNoParent;  // index into QueryOutline::nodes
  size_t depth = 0;
  TextSpan span, name;     // in the query line; `name` as QueryNode::name
  bool condition = false;  // a part of a condition (NOT, AND, OR, a comparison)
  // Table expressions: what evaluation gave, when it got there.
  bool evaluated = false;
  std::string tableName;
  TableHeader header;
  uint64_t rows = 0;
  // Condition parts.
  uint64_t reached = 0, held = 0;
  // Projection lists and rename targets: the names, as written.
  std::vector<std::string> names;
};

struct QueryOutline {
  std::string query;
  std::vector<OutlineNode> nodes;  // written order; nodes[0] is the root
  bool truncated = false;          // more nodes than the cap; the rest are left out
};

// Evaluates the query of `database` with a trace and lays its tree out.
QueryOutline OutlineQuery(const DataBase& database,
                          size_t mostNodes = kDefaultCheckTuning.mostOutlineNodes);
// Lays out the query of `database` as an evaluation already traced it into `trace`, so that a
// caller that evaluated it for its findings shows the same run without a second one.
QueryOutline LayOutQuery(const DataBase& database, const EvaluationTrace& trace,
                         size_t mostNodes = kDefaultCheckTuning.mostOutlineNodes);
// The same for an input in memory or a regular file read from its start: loads only the tables
// the query can name. Empty when the tables do not fit in memory or the file cannot be read.
std::optional<QueryOutline> OutlineQuery(std::string_view input);
std::optional<QueryOutline> OutlineQuery(std::FILE* file);

// "operator", "table", "condition", ... : the kind of a node as the machine formats name it.
std::string_view OutlineKindName(NodeKind kind);
