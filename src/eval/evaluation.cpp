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

bool TakesTwoTables(NodeKind kind) {
  return kind == NodeKind::kUnion || kind == NodeKind::kMinus || kind == NodeKind::kProduct;
}

void Remember(EvaluationTrace* trace, NodeId id, const Table& table) {
  if (trace == nullptr) return;
  NodeOutcome& outcome = trace->nodes[id];
  outcome.evaluated = true;
  outcome.name = table.Name();
  outcome.header = table.Header();
  outcome.rows = table.RowCount();
}

// One application whose arguments are being evaluated.
struct Frame {
  NodeId id;
  bool started = false;     // its first table argument (for two tables, the second) is asked for
  bool secondDone = false;  // for two tables: the second argument has been evaluated
  DataBase::Evaluated second;
};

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
  std::vector<Frame> pending;
  // Nesting can be as deep as the tree is large; reserving spares the moves of a growing stack,
  // and room that a shallow query leaves unused is never touched.
  pending.reserve(tree.NodeCount());
  Evaluated done;  // the value of the node evaluated last

  // Evaluates node `id` at once when it is a table name, fails when it cannot be evaluated, and
  // otherwise leaves it on `pending`.
  auto begin = [&](NodeId id) {
    const QueryNode& node = tree.Node(id);
    switch (node.kind) {
      case NodeKind::kTable:
        done.loaded = &tables_[static_cast<size_t>(node.table)];
        Remember(trace, id, *done.loaded);
        return;
      case NodeKind::kUnknownOperator:
        throw QueryError::UnknownOperator(node.span);
      case NodeKind::kUnsplittable:
        throw QueryError::Undefined(tree.Text(node), node.span);
      default:
        pending.push_back(Frame{id, false, false, {}});
    }
  };

  begin(tree.Root());
  while (!pending.empty()) {
    Frame& frame = pending.back();
    const QueryNode& node = tree.Node(frame.id);
    if (!frame.started) {
      frame.started = true;
      begin(TakesTwoTables(node.kind) ? node.second : node.first);
      continue;
    }
    if (TakesTwoTables(node.kind) && !frame.secondDone) {
      frame.second = std::move(done);
      frame.secondDone = true;
      done.reset();
      begin(node.first);
      continue;
    }
    const Evaluated firstEvaluated = std::move(done);
    done.reset();
    const Table& first = firstEvaluated.get();
    const Table* second = TakesTwoTables(node.kind) ? &frame.second.get() : nullptr;
    if (printRoot != nullptr && pending.size() == 1 &&
        (node.kind == NodeKind::kUnion || node.kind == NodeKind::kMinus) &&
        HaveSameKinds(first, *second)) {
      first.PrintHeader(*printRoot);
      if (node.kind == NodeKind::kUnion) {
        PrintUnion(first, *second, *printRoot);
      } else {
        PrintMinus(first, *second, *printRoot);
      }
      return {};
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
    Remember(trace, frame.id, *result);
    pending.pop_back();
    done.owned = std::move(result);
  }
  return done;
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
  // A list can name millions of attributes: room for all at once spares the copies of growth.
  columns.reserve(tree.Names(tree.Node(list)).size());
  header.reserve(columns.capacity());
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
