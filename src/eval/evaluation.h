// What evaluating a query saw, node by node, for the tools that explain a query to its author.
//
// DataBase::Evaluate fills an EvaluationTrace when it is given one: for every table expression it
// reached, the header and the row count of its result; for every part of a condition, how many
// rows reached it and for how many it held. Evaluation without a trace pays nothing for this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query/condition.h"
#include "tables/table.h"

struct NodeOutcome {
  bool evaluated = false;
  std::string name;  // the result's table name
  std::vector<Table::attrData> header;
  uint64_t rows = 0;
};

struct EvaluationTrace {
  std::vector<NodeOutcome> nodes;          // by NodeId; table expressions only
  std::vector<ConditionCount> conditions;  // by NodeId; condition nodes only
};
