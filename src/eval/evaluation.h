// What evaluating a query saw and decided, node by node, for the tools that explain a query to
// its author.
//
// The evaluator fills an EvaluationTrace when it is given one: for every table expression it
// reached, the header and the row count of its result, or why it could not be evaluated; for
// every part of a condition, how many rows reached it, for how many it held, and what compiling it
// against the header decided (also when no row reached it). Evaluation without a trace pays
// nothing for this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "query/condition.h"
#include "query/error.h"
#include "tables/table.h"

struct NodeOutcome {
  bool evaluated = false;  // the result below is there
  std::string name;        // the result's table name
  TableHeader header;
  uint64_t rows = 0;
  // Why evaluation failed at this node, when it did (reason kNone otherwise): the same facts as
  // the QueryError it threw.
  FailureFacts failure;
  // project: how many of the requested names were found, from the first on (all of them when it
  // succeeded; the columns themselves go into the result's header, not into the trace).
  size_t namesFound = 0;
};

struct EvaluationTrace {
  std::vector<NodeOutcome> nodes;            // by NodeId; table expressions only
  std::vector<ConditionCount> conditions;    // by NodeId; condition nodes only
  std::vector<ConditionDecision> decisions;  // by NodeId; condition nodes only
  // When set, called with every selection node and the table it selected from, once its rows
  // have been through the condition (its counts above are then complete) and while that table is
  // still there: evaluation keeps no argument once its application is done, so a tool that wants
  // to look at the rows a condition saw looks here. Not called for an empty table.
  std::function<void(NodeId select, const Table& input)> selected;
  // When set, the root's rows are not wanted, only its header and name: a root that cannot fail
  // on its rows (a union or a minus of tables whose attributes have the same kinds) is not worked
  // out, and its outcome counts no rows. The SQL translation asks this, since the engine that
  // runs the script computes those rows.
  bool rootHeaderOnly = false;
};
