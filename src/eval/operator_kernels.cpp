// The kernels of the operators and the table that maps each operator's node kind to its
// kernel. The algorithms behind them are in row_algorithms.h.
#include "eval/operator_kernels.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "eval/evaluation.h"
#include "eval/row_algorithms.h"
#include "query/error.h"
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

// Finds the last attribute of a name in a header: by a scan for a few attributes, by a table of
// names for more, so that a long list over a wide table costs a lookup per name, not a scan.
class LastOfName {
 public:
  explicit LastOfName(const TableHeader& header) : header_(header) {
    if (header.size() <= kScanned) return;
    byName_.reserve(header.size());
    for (size_t i = 0; i < header.size(); ++i) byName_[header[i].name] = static_cast<int>(i);
  }
  // The position, or -1.
  int Find(std::string_view name) const {
    if (header_.size() > kScanned) {
      const auto found = byName_.find(name);
      return found == byName_.end() ? -1 : found->second;
    }
    int column = -1;
    for (size_t i = 0; i < header_.size(); ++i) {
      if (header_[i].name == name) column = static_cast<int>(i);
    }
    return column;
  }

 private:
  static constexpr size_t kScanned = 16;
  const TableHeader& header_;
  std::unordered_map<std::string_view, int> byName_;  // views into the header's entries
};

// The attributes a projection list takes from `header`, as its handles: for each name the last
// attribute of that name. Stops at the first name that no attribute has, which `missing` then
// holds.
struct Projected {
  TableHeader::Handles handles;
  std::optional<TextSpan> missing;
};

Projected ProjectedHandles(const TableHeader& header, const QueryTree& tree,
                           const QueryNode& list) {
  Projected projected;
  // A list can name millions of attributes: room for all at once spares the copies of growth.
  projected.handles.reserve(tree.Names(list).size());
  const LastOfName lookup(header);
  const std::span<const uint32_t> handles = header.HandleList();
  // A list that names millions of attributes mostly names a few again and again: the name just
  // looked up is looked up once.
  std::string_view previousName;
  int previousColumn = -1;
  for (TextSpan span : tree.Names(list)) {
    const std::string_view name = tree.Text(span);
    const int column =
        previousColumn >= 0 && name == previousName ? previousColumn : lookup.Find(name);
    if (column < 0) {
      projected.missing = span;
      break;
    }
    previousName = name;
    previousColumn = column;
    projected.handles.push_back(handles[static_cast<size_t>(column)]);
  }
  return projected;
}

Table ApplyProject(const OperatorCall& call) {
  const QueryNode& list = call.tree.Node(call.tree.Node(call.node).second);
  Projected projected = ProjectedHandles(call.first.Header(), call.tree, list);
  if (NodeOutcome* outcome = Traced(call)) outcome->namesFound = projected.handles.size();
  if (projected.missing || projected.handles.empty()) {
    if (projected.missing) {
      Fail(call, {.reason = FailureReason::kNoSuchAttribute,
                  .involved = {list.span, *projected.missing},
                  .involvedCount = 2});
    }
    Fail(call, {.reason = FailureReason::kEmptyProjection,
                .involved = {list.span, {}},
                .involvedCount = 1});
  }
  return ProjectionByName(
      call.first, TableHeader::WithHandles(call.first.Header(), std::move(projected.handles)));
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

// The first `count` names of a rename target (or all it has, if fewer): renaming uses as many as
// the table has attributes, and a target may name millions more.
std::vector<std::string_view> NamesTaken(const QueryTree& tree, const QueryNode& target,
                                         size_t count) {
  std::vector<std::string_view> texts;
  texts.reserve(std::min(count, tree.Names(target).size()));
  for (TextSpan name : tree.Names(target)) {
    if (texts.size() == count) break;
    texts.push_back(tree.Text(name));
  }
  return texts;
}

std::optional<Header> ProductHeader(const QueryTree&, const QueryNode&, const Header& first,
                                    const Header* second) {
  if (second == nullptr) return std::nullopt;
  return TableHeader::Joined(first, *second);
}

std::optional<Header> ProjectHeader(const QueryTree& tree, const QueryNode& node,
                                    const Header& first, const Header*) {
  if (node.second == kNoNode) return std::nullopt;
  Projected projected = ProjectedHandles(first, tree, tree.Node(node.second));
  if (projected.missing) return std::nullopt;
  return TableHeader::WithHandles(first, std::move(projected.handles));
}

std::optional<Header> RenameHeader(const QueryTree& tree, const QueryNode& node,
                                   const Header& first, const Header*) {
  if (node.second == kNoNode) return std::nullopt;
  const QueryNode& target = tree.Node(node.second);
  if (!target.hasOpen || tree.Names(target).size() < first.size()) return std::nullopt;
  return first.Renamed(NamesTaken(tree, target, first.size()));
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
  Projected projected = ProjectedHandles(table.Header(), tree, tree.Node(list));
  if (projected.missing || projected.handles.empty()) return std::nullopt;
  return ProjectionByName(table,
                          TableHeader::WithHandles(table.Header(), std::move(projected.handles)));
}

bool RenameAsTarget(Table& table, const QueryTree& tree, NodeId target) {
  const QueryNode& node = tree.Node(target);
  if (!node.hasOpen) return false;
  return table.RenameTable(tree.Text(node.name), NamesTaken(tree, node, table.AttrCount()));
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
