// The kernels of the six operators and the table that maps each operator's node kind to its
// kernel. The algorithms behind them are in row_algorithms.h.
#include "eval/operator_kernels.h"

#include <algorithm>
#include <utility>

#include "eval/evaluation.h"
#include "eval/row_algorithms.h"
#include "query/error.h"
#include "support/large_memory.h"
#include "tables/row_printing.h"

namespace {

NodeOutcome* Traced(const OperatorCall& call) {
  return call.trace != nullptr ? &call.trace->nodes[call.node] : nullptr;
}

// Fails the application with `facts`, noting them in the trace.
[[noreturn]] void Fail(const OperatorCall& call, FailureFacts facts) {
  const QueryNode& node = call.tree.Node(call.node);
  facts.span = node.span;
  if (NodeOutcome* outcome = Traced(call)) outcome->failure = facts;
  throw QueryError::Undefined(call.tree.Text(node.span), facts);
}

// Union and difference need two tables whose rows compare: the same kinds at every position.
void RequireSameKinds(const OperatorCall& call) {
  const Table& first = call.first;
  const Table& second = *call.second;
  if (HaveSameKinds(first, second)) return;
  int column = -1;
  if (first.AttrCount() == second.AttrCount()) {
    for (size_t i = 0; i < first.AttrCount() && column < 0; ++i) {
      if (first.Header()[i].IsNumeric() != second.Header()[i].IsNumeric()) {
        column = static_cast<int>(i);
      }
    }
  }
  const QueryNode& node = call.tree.Node(call.node);
  Fail(call, {.reason = FailureReason::kShapesDiffer,
              .involved = {call.tree.Node(node.first).span, call.tree.Node(node.second).span},
              .involvedCount = 2,
              .column = column});
}

Table ApplyUnion(const OperatorCall& call) {
  RequireSameKinds(call);
  return UnionTables(call.first, *call.second, call.tuning);
}

Table ApplyMinus(const OperatorCall& call) {
  RequireSameKinds(call);
  return MinusTables(call.first, *call.second, call.tuning);
}

Table ApplyProduct(const OperatorCall& call) { return ProductTables(call.first, *call.second); }

// The attributes a projection list takes: for each name the last attribute of that name. Stops
// at the first name that no attribute has, which `missing` then holds.
struct Projected {
  std::vector<int, LargeAllocator<int>> columns;
  std::optional<TextSpan> missing;
};

Projected ProjectedColumns(const Table& table, const QueryTree& tree, const QueryNode& list) {
  Projected projected;
  // A list can name millions of attributes: room for all at once spares the copies of growth.
  projected.columns.reserve(tree.Names(list).size());
  // A list that names millions of attributes mostly names a few again and again: the name just
  // looked up is looked up once.
  std::string_view previousName;
  int previousColumn = -1;
  for (TextSpan span : tree.Names(list)) {
    const std::string_view name = tree.Text(span);
    int column = -1;
    if (previousColumn >= 0 && name == previousName) {
      column = previousColumn;
    } else {
      for (size_t i = 0; i < table.AttrCount(); ++i) {
        if (table.Header()[i].name == name) column = static_cast<int>(i);
      }
    }
    if (column < 0) {
      projected.missing = span;
      break;
    }
    previousName = name;
    previousColumn = column;
    projected.columns.push_back(column);
  }
  return projected;
}

Table ApplyProject(const OperatorCall& call) {
  const QueryNode& list = call.tree.Node(call.tree.Node(call.node).second);
  Projected projected = ProjectedColumns(call.first, call.tree, list);
  if (NodeOutcome* outcome = Traced(call)) outcome->namesFound = projected.columns.size();
  if (projected.missing || projected.columns.empty()) {
    if (projected.missing) {
      Fail(call, {.reason = FailureReason::kNoSuchAttribute,
                  .involved = {list.span, *projected.missing},
                  .involvedCount = 2});
    }
    Fail(call, {.reason = FailureReason::kEmptyProjection,
                .involved = {list.span, {}},
                .involvedCount = 1});
  }
  return ProjectionOf(call.first, projected.columns,
                      TableHeader::Picked(call.first.Header(), projected.columns));
}

Table ApplyRename(const OperatorCall& call) {
  const QueryTree& tree = call.tree;
  const QueryNode& target = tree.Node(tree.Node(call.node).second);
  if (!target.hasOpen) {
    Fail(call, {.reason = FailureReason::kTargetWithoutParenthesis,
                .involved = {target.span, {}},
                .involvedCount = 1});
  }
  if (tree.Names(target).size() < call.first.AttrCount()) {
    Fail(call, {.reason = FailureReason::kTooFewNames,
                .involved = {target.span, {}},
                .involvedCount = 1,
                .column = static_cast<int>(tree.Names(target).size())});
  }
  std::optional<Table> renamed = RenameTable(call.first, tree, tree.Node(call.node).second);
  return std::move(*renamed);
}

Table ApplySelect(const OperatorCall& call) {
  const QueryTree& tree = call.tree;
  const NodeId condition = tree.Node(call.node).second;
  if (call.trace == nullptr) return SelectRows(call.first, tree, condition);
  if (call.first.RowCount() == 0) {
    // No row reaches the condition; the trace still gets what compiling it decides.
    Condition(tree, condition, call.first.Header(), nullptr, &call.trace->decisions);
    return Table(call.first.Header(), call.first.Name());
  }
  Table selected =
      SelectionOf(call.first, Condition(tree, condition, call.first.Header(),
                                        &call.trace->conditions, &call.trace->decisions));
  if (call.trace->selected) call.trace->selected(call.node, call.first);
  return selected;
}

void PrintUnion(const Table& first, const Table& second, Output& out, const WorkTuning& tuning) {
  if (second.RowCount() == 0) {
    PrintRowsOf(first.RowCount(), first.AttrCount(), RowCursor(first), out, tuning);
    return;
  }
  const Insertions insertions = UnionInsertions(first, second, tuning);
  PrintRowsOf(first.RowCount() + insertions.size(), first.AttrCount(),
              UnionCursor(first, second, insertions), out, tuning);
}

void PrintMinus(const Table& first, const Table& second, Output& out, const WorkTuning& tuning) {
  if (first.RowCount() == 0) return;
  if (second.RowCount() == 0) {
    PrintRowsOf(first.RowCount(), first.AttrCount(), RowCursor(first), out, tuning);
    return;
  }
  const RemovedRows removed = DifferenceRemoved(first, second, tuning);
  const size_t kept = static_cast<size_t>(std::count(removed.begin(), removed.end(), 0));
  PrintRowsOf(kept, first.AttrCount(), KeptCursor(first, removed), out, tuning);
}

bool PrintUnionResult(const OperatorCall& call, Output& out) {
  if (!HaveSameKinds(call.first, *call.second)) return false;
  call.first.PrintHeader(out);
  PrintUnion(call.first, *call.second, out, call.tuning);
  return true;
}

bool PrintMinusResult(const OperatorCall& call, Output& out) {
  if (!HaveSameKinds(call.first, *call.second)) return false;
  call.first.PrintHeader(out);
  PrintMinus(call.first, *call.second, out, call.tuning);
  return true;
}

using Header = TableHeader;

// What each operator's result header is, given its arguments' headers (see ResultHeader).
std::optional<Header> FirstHeader(const QueryTree&, const QueryNode&, const Header& first,
                                  const Header*) {
  return first;
}

std::optional<Header> ProductHeader(const QueryTree&, const QueryNode&, const Header& first,
                                    const Header* second) {
  if (second == nullptr) return std::nullopt;
  return TableHeader::Joined(first, *second);
}

std::optional<Header> ProjectHeader(const QueryTree& tree, const QueryNode& node,
                                    const Header& first, const Header*) {
  if (node.second == kNoNode) return std::nullopt;
  std::vector<int> columns;
  for (TextSpan name : tree.Names(tree.Node(node.second))) {
    const std::string_view wanted = tree.Text(name);
    // The last attribute of the name, as ProjectedColumns takes it.
    int column = -1;
    for (size_t i = 0; i < first.size(); ++i) {
      if (first[i].name == wanted) column = static_cast<int>(i);
    }
    if (column < 0) return std::nullopt;
    columns.push_back(column);
  }
  return TableHeader::Picked(first, columns);
}

std::optional<Header> RenameHeader(const QueryTree& tree, const QueryNode& node,
                                   const Header& first, const Header*) {
  if (node.second == kNoNode) return std::nullopt;
  const QueryNode& target = tree.Node(node.second);
  const auto names = tree.Names(target);
  if (!target.hasOpen || names.size() < first.size()) return std::nullopt;
  std::vector<std::string_view> texts;
  texts.reserve(first.size());
  for (size_t i = 0; i < first.size(); ++i) texts.push_back(tree.Text(names[i]));
  return first.Renamed(texts);
}

// The kernel of each operator, by the node kind the table of operators gives it.
struct Kernel {
  NodeKind kind;
  Table (*apply)(const OperatorCall&);
  bool (*print)(const OperatorCall&, Output&);  // nullptr: the result is built, then printed
  std::optional<Header> (*header)(const QueryTree&, const QueryNode&, const Header& first,
                                  const Header* second);
};

constexpr Kernel kKernels[] = {
    {NodeKind::kUnion, ApplyUnion, PrintUnionResult, FirstHeader},
    {NodeKind::kMinus, ApplyMinus, PrintMinusResult, FirstHeader},
    {NodeKind::kProduct, ApplyProduct, nullptr, ProductHeader},
    {NodeKind::kProject, ApplyProject, nullptr, ProjectHeader},
    {NodeKind::kRename, ApplyRename, nullptr, RenameHeader},
    {NodeKind::kSelect, ApplySelect, nullptr, FirstHeader},
};
static_assert(std::size(kKernels) == std::size(kOperators), "every operator has a kernel");

const Kernel& KernelOf(NodeKind kind) {
  for (const Kernel& kernel : kKernels) {
    if (kernel.kind == kind) return kernel;
  }
  return kKernels[0];  // unreachable: the evaluator applies operators only
}

}  // namespace

Table ApplyOperator(const OperatorCall& call) {
  return KernelOf(call.tree.Node(call.node).kind).apply(call);
}

bool PrintOperatorResult(const OperatorCall& call, Output& out) {
  const Kernel& kernel = KernelOf(call.tree.Node(call.node).kind);
  return kernel.print != nullptr && kernel.print(call, out);
}

std::optional<TableHeader> ResultHeader(
    const QueryTree& tree, NodeId node, const TableHeader& first,
    const TableHeader* second) {
  const QueryNode& application = tree.Node(node);
  return KernelOf(application.kind).header(tree, application, first, second);
}

Table UnionTables(const Table& first, const Table& second, const WorkTuning& tuning) {
  if (second.RowCount() == 0) return first;
  return UnionOf(first, second, tuning);
}

Table MinusTables(const Table& first, const Table& second, const WorkTuning& tuning) {
  if (first.RowCount() == 0) return Table(first.Header(), first.Name());
  if (second.RowCount() == 0) return first;
  return DifferenceOf(first, second, tuning);
}

Table ProductTables(const Table& first, const Table& second) { return ProductOf(first, second); }

std::optional<Table> ProjectTable(const Table& table, const QueryTree& tree, NodeId list) {
  Projected projected = ProjectedColumns(table, tree, tree.Node(list));
  if (projected.missing || projected.columns.empty()) return std::nullopt;
  return ProjectionOf(table, projected.columns,
                      TableHeader::Picked(table.Header(), projected.columns));
}

bool RenameAsTarget(Table& table, const QueryTree& tree, NodeId target) {
  const QueryNode& node = tree.Node(target);
  if (!node.hasOpen) return false;
  std::vector<std::string_view> names;
  for (TextSpan name : tree.Names(node)) names.push_back(tree.Text(name));
  return table.RenameTable(tree.Text(node.name), names);
}

std::optional<Table> RenameTable(const Table& table, const QueryTree& tree, NodeId target) {
  Table renamed = table;
  if (!RenameAsTarget(renamed, tree, target)) return std::nullopt;
  return renamed;
}

Table SelectRows(const Table& table, const QueryTree& tree, NodeId condition,
                 std::vector<ConditionCount>* counts) {
  // An empty table gives an empty result without the condition being looked at.
  if (table.RowCount() == 0) return Table(table.Header(), table.Name());
  return SelectionOf(table, Condition(tree, condition, table.Header(), counts));
}
