// Evaluation: DataBase::Exec, Evaluate and the six operators.
//
// Evaluate walks the query tree with an explicit stack, so a query nested a million deep costs
// heap, not stack. Each application evaluates its table arguments (for union, minus and product
// the second first), then applies its operator; a piece that cannot be evaluated throws
// QueryError when the walk reaches it, and not before.
#include "eval/evaluation.h"

#include <algorithm>
#include <utility>

#include "eval/database.h"
#include "query/error.h"
#include "eval/row_algorithms.h"
#include "tables/row_printing.h"

namespace {

void Remember(EvaluationTrace* trace, NodeId id, const Table& table) {
  if (trace == nullptr) return;
  NodeOutcome& outcome = trace->nodes[id];
  outcome.evaluated = true;
  outcome.name = table.Name();
  outcome.header = table.Header();
  outcome.rows = table.RowCount();
}

}  // namespace

Table DataBase::Exec(std::string_view expression) const {
  const QueryTree tree(expression, [this](std::string_view name) { return GetTable(name); });
  Evaluated result = Evaluate(tree);
  return result.loaded != nullptr ? *result.loaded : std::move(*result.owned);
}

DataBase::Evaluated DataBase::Evaluate(const QueryTree& tree, EvaluationTrace* trace) const {
  return Evaluate(tree, trace, nullptr);
}

void DataBase::PrintEvaluation(const QueryTree& tree, Output& out) const {
  const Evaluated result = Evaluate(tree, nullptr, &out);
  if (result.has_value()) result.get().PrintTable(out);
}

DataBase::Evaluated DataBase::Evaluate(const QueryTree& tree, EvaluationTrace* trace,
                                       Output* printRoot) const {
  if (trace != nullptr) {
    trace->nodes.assign(tree.NodeCount(), {});
    trace->conditions.assign(tree.NodeCount(), {});
  }
  // The tables of the table expressions evaluated so far whose application is still to come:
  // a post-order walk leaves every application's arguments on top, its first argument last.
  std::vector<Evaluated> values;
  values.reserve(tree.NodeCount());
  bool printed = false;
  tree.Walk(tree.Root(), QueryTree::Order::kEvaluation, [&](const QueryTree::Step& step) {
    const QueryNode& node = tree.Node(step.node);
    if (!step.leaving) {
      // A piece fails when evaluation reaches it, before anything inside it.
      if (node.kind == NodeKind::kUnknownOperator) throw QueryError::UnknownOperator(node.span);
      if (node.kind == NodeKind::kUnsplittable) {
        throw QueryError::Undefined(tree.Text(node), node.span);
      }
      return true;
    }
    if (node.kind == NodeKind::kTable) {
      Evaluated& loaded = values.emplace_back();
      loaded.loaded = &tables_[static_cast<size_t>(node.table)];
      Remember(trace, step.node, *loaded.loaded);
      return true;
    }
    const bool twoTables = TakesTwoTables(node.kind);
    const Evaluated firstEvaluated = std::move(values.back());
    values.pop_back();
    const Table& first = firstEvaluated.get();
    Evaluated secondEvaluated;
    if (twoTables) {
      secondEvaluated = std::move(values.back());
      values.pop_back();
    }
    const Table* second = twoTables ? &secondEvaluated.get() : nullptr;
    if (printRoot != nullptr && step.parent == kNoNode &&
        (node.kind == NodeKind::kUnion || node.kind == NodeKind::kMinus) &&
        HaveSameKinds(first, *second)) {
      first.PrintHeader(*printRoot);
      if (node.kind == NodeKind::kUnion) {
        PrintUnion(first, *second, *printRoot);
      } else {
        PrintMinus(first, *second, *printRoot);
      }
      printed = true;
      return true;
    }
    std::optional<Table> result;
    switch (node.kind) {
      case NodeKind::kUnion:
      case NodeKind::kMinus:
        if (HaveSameKinds(first, *second)) {
          result = node.kind == NodeKind::kUnion ? Union(first, *second) : Minus(first, *second);
        }
        break;
      case NodeKind::kProduct:
        result = Product(first, *second);
        break;
      case NodeKind::kProject:
        result = Project(first, tree, node.second);
        break;
      case NodeKind::kRename:
        result = Rename(first, tree, node.second);
        break;
      case NodeKind::kSelect:
        result = Select(first, tree, node.second, trace ? &trace->conditions : nullptr);
        break;
      default:
        break;
    }
    if (!result) throw QueryError::Undefined(tree.Text(node.span), node.span);
    Remember(trace, step.node, *result);
    values.emplace_back().owned = std::move(result);
    return true;
  });
  if (printed || values.empty()) return {};
  return std::move(values.back());
}

Table DataBase::Union(const Table& first, const Table& second) const {
  if (second.RowCount() == 0) return first;
  return UnionOf(first, second);
}

Table DataBase::Minus(const Table& first, const Table& second) const {
  if (first.RowCount() == 0) return Table(first.Header(), first.Name());
  if (second.RowCount() == 0) return first;
  return DifferenceOf(first, second);
}

void DataBase::PrintUnion(const Table& first, const Table& second, Output& out) const {
  if (second.RowCount() == 0) {
    PrintRowsOf(first.RowCount(), first.AttrCount(), RowCursor(first), out);
    return;
  }
  const Insertions insertions = UnionInsertions(first, second);
  PrintRowsOf(first.RowCount() + insertions.size(), first.AttrCount(),
              UnionCursor(first, second, insertions), out);
}

void DataBase::PrintMinus(const Table& first, const Table& second, Output& out) const {
  if (first.RowCount() == 0) return;
  if (second.RowCount() == 0) {
    PrintRowsOf(first.RowCount(), first.AttrCount(), RowCursor(first), out);
    return;
  }
  const RemovedRows removed = DifferenceRemoved(first, second);
  const size_t kept = static_cast<size_t>(std::count(removed.begin(), removed.end(), 0));
  PrintRowsOf(kept, first.AttrCount(), KeptCursor(first, removed), out);
}

Table DataBase::Product(const Table& first, const Table& second) const {
  return ProductOf(first, second);
}

std::optional<Table> DataBase::Project(const Table& table, const QueryTree& tree,
                                       NodeId list) const {
  std::vector<int> columns;
  std::vector<Table::attrData> header;
  for (TextSpan span : tree.Names(tree.Node(list))) {
    const std::string_view name = tree.Text(span);
    // The last attribute of that name wins.
    int column = -1;
    for (size_t i = 0; i < table.AttrCount(); ++i) {
      if (table.Header()[i].name == name) column = static_cast<int>(i);
    }
    if (column < 0) return std::nullopt;
    columns.push_back(column);
    header.push_back(table.Header()[static_cast<size_t>(column)]);
  }
  if (columns.empty()) return std::nullopt;
  return ProjectionOf(table, columns, std::move(header));
}

namespace {

// Renames `table` as the rename target node `target` of `tree` says; false when the target has
// no "(" or names too few attributes.
bool RenameAsTarget(Table& table, const QueryTree& tree, NodeId target) {
  const QueryNode& node = tree.Node(target);
  if (!node.hasOpen) return false;
  std::vector<std::string_view> names;
  for (TextSpan name : tree.Names(node)) names.push_back(tree.Text(name));
  return table.RenameTable(tree.Text(node.name), names);
}

}  // namespace

bool Table::RenameTable(std::string_view target) {
  const QueryTree tree = QueryTree::Target(target);
  return RenameAsTarget(*this, tree, tree.Root());
}

std::optional<Table> DataBase::Rename(const Table& table, const QueryTree& tree,
                                      NodeId target) const {
  Table renamed = table;
  if (!RenameAsTarget(renamed, tree, target)) return std::nullopt;
  return renamed;
}

Table DataBase::Select(const Table& table, const QueryTree& tree, NodeId condition,
                       std::vector<ConditionCount>* counts) const {
  // An empty table gives an empty result without the condition being looked at.
  if (table.RowCount() == 0) return Table(table.Header(), table.Name());
  return SelectionOf(table, Condition(tree, condition, table.Header(), counts));
}
