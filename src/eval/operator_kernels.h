// The operators applied to evaluated arguments, and the table that says which kernel each
// operator's node kind runs.
//
// The evaluator calls ApplyOperator for every application it leaves; an operator's kernel gets
// its evaluated table arguments and the node (for the second argument that is no table: the
// projection list, the rename target, the condition), and either returns the result or throws
// QueryError with the reason why the application cannot be evaluated. A kernel that can print
// its result as it works it out (union and difference) also offers PrintRoot, which the report
// uses for the query's root so that the result costs no table of its own.
//
// Adding an operator: a row in kOperators (query/operators.h) and its kernel here, with a row in
// kKernels (operator_kernels.cpp) that also says how its result header follows from its
// arguments' headers (ResultHeader).
#pragma once

#include <optional>
#include <vector>

#include "query/condition.h"
#include "query/tree.h"
#include "support/output.h"
#include "support/two_cores.h"
#include "tables/table.h"

struct EvaluationTrace;

// One application of an operator, with its arguments evaluated.
struct OperatorCall {
  const QueryTree& tree;
  NodeId node;
  const Table& first;
  const Table* second;       // the second table argument, for union, minus and product
  EvaluationTrace* trace;    // when the evaluation is traced
  const WorkTuning& tuning;  // how the kernels cut their work
};

// The result of the application. Throws QueryError.
Table ApplyOperator(const OperatorCall& call);
// Prints the result of the application to `out`, header included, as PrintTable would print
// ApplyOperator's result, when the operator can do so without building its table: returns false,
// having printed nothing, when it cannot. Throws QueryError.
bool PrintOperatorResult(const OperatorCall& call, Output& out);

// The header of the application `node` of `tree` worked out from its arguments' headers alone,
// by the rules its kernel applies (project takes the last attribute of each name, rename needs a
// "(" and a name for every attribute, product joins both headers, the others keep the first's):
// for tools that follow a query without its rows. `second` is the second table argument's header,
// nullptr when it is unknown or the operator takes no second table. Empty when the header cannot
// be told: a second table that product needs is unknown, or the kernel would refuse the
// application for its header. An empty projection list gives an empty header.
std::optional<TableHeader> ResultHeader(
    const QueryTree& tree, NodeId node, const TableHeader& first,
    const TableHeader* second);

// The kernels, as the classic interface (DataBase) offers them. Each returns a new table and
// leaves its arguments unchanged.
Table UnionTables(const Table& first, const Table& second,
                  const WorkTuning& tuning = kDefaultWorkTuning);
Table MinusTables(const Table& first, const Table& second,
                  const WorkTuning& tuning = kDefaultWorkTuning);
Table ProductTables(const Table& first, const Table& second);
// Empty when the list requests no name, or a name that no attribute has.
std::optional<Table> ProjectTable(const Table& table, const QueryTree& tree, NodeId list);
// Empty when the target has no "(" or fewer names than the table has attributes.
std::optional<Table> RenameTable(const Table& table, const QueryTree& tree, NodeId target);
// Renames `table` in place as the rename target node `target` of `tree` says; false, leaving it
// unchanged, when the target has no "(" or names too few attributes.
bool RenameAsTarget(Table& table, const QueryTree& tree, NodeId target);
// Throws QueryError when a row reaches a piece of the condition that cannot be evaluated. With
// `counts`, counts the rows that reach each part of the condition (see Condition).
Table SelectRows(const Table& table, const QueryTree& tree, NodeId condition,
                 std::vector<ConditionCount>* counts = nullptr);
