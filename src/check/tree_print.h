// The query as an indented tree, one node a line, for relalg-check --tree: each table expression
// with the header and row count of its result, each part of a condition with how many rows
// reached it and for how many it held, so that a reader sees where the rows vanished.
#pragma once

#include <string>

#include "check/check_tuning.h"
#include "eval/evaluation.h"
#include "query/tree.h"

std::string PrintQueryTree(const QueryTree& tree, const EvaluationTrace& trace,
                           const CheckTuning& tuning);
