#include "eval/evaluator.h"

#include <utility>
#include <vector>

#include "eval/evaluation.h"
#include "eval/operator_kernels.h"
#include "query/error.h"

namespace {

void Remember(EvaluationTrace* trace, NodeId id, const Table& table) {
  if (trace == nullptr) return;
  NodeOutcome& outcome = trace->nodes[id];
  outcome.evaluated = true;
  outcome.name = table.Name();
  outcome.header = table.Header();
  outcome.rows = table.RowCount();
}

void RememberFailure(EvaluationTrace* trace, NodeId id, const QueryError& error) {
  if (trace != nullptr) trace->nodes[id].failure = error.facts();
}

}  // namespace

Evaluated Evaluator::Evaluate(const QueryTree& tree, EvaluationTrace* trace) const {
  return Evaluate(tree, trace, nullptr);
}

void Evaluator::Print(const QueryTree& tree, Output& out) const {
  const Evaluated result = Evaluate(tree, nullptr, &out);
  if (result.has_value()) result.get().PrintTable(out, tuning_);
}

Evaluated Evaluator::Evaluate(const QueryTree& tree, EvaluationTrace* trace,
                              Output* printRoot) const {
  if (trace != nullptr) {
    trace->nodes.assign(tree.NodeCount(), {});
    trace->conditions.assign(tree.NodeCount(), {});
    trace->decisions.assign(tree.NodeCount(), {});
  }
  // The tables of the table expressions evaluated so far whose application is still to come:
  // the walk leaves every application's arguments on top, its first argument last.
  std::vector<Evaluated> values;
  // Nesting can be as deep as the tree is large; reserving spares the moves of a growing stack,
  // and room that a shallow query leaves unused is never touched.
  values.reserve(tree.NodeCount());
  bool printed = false;
  tree.Walk(tree.Root(), QueryTree::Order::kEvaluation, [&](const QueryTree::Step& step) {
    const QueryNode& node = tree.Node(step.node);
    if (!step.leaving) {
      // A piece fails when evaluation reaches it, before anything inside it.
      if (node.kind == NodeKind::kUnknownOperator) {
        const QueryError error = QueryError::UnknownOperator(node.span, node.name);
        RememberFailure(trace, step.node, error);
        throw error;
      }
      if (node.kind == NodeKind::kUnsplittable) {
        const QueryError error = QueryError::Undefined(
            tree.Text(node),
            FailureFacts{.reason = FailureReason::kNamesNoTable, .span = node.span});
        RememberFailure(trace, step.node, error);
        throw error;
      }
      return true;
    }
    if (node.kind == NodeKind::kTable) {
      Evaluated& loaded = values.emplace_back();
      loaded.loaded = &database_.At(static_cast<size_t>(node.table));
      Remember(trace, step.node, *loaded.loaded);
      return true;
    }
    const Evaluated first = std::move(values.back());
    values.pop_back();
    Evaluated second;
    if (TakesTwoTables(node.kind)) {
      second = std::move(values.back());
      values.pop_back();
    }
    const OperatorCall call{
        tree, step.node, first.get(), second.has_value() ? &second.get() : nullptr, trace, tuning_};
    if (printRoot != nullptr && step.parent == kNoNode && PrintOperatorResult(call, *printRoot)) {
      printed = true;
      return true;
    }
    if (trace != nullptr && trace->rootHeaderOnly && step.parent == kNoNode &&
        DecidedByHeaders(call)) {
      Remember(trace, step.node, Table(call.first.Header(), call.first.Name()));
      printed = true;
      return true;
    }
    Table result = ApplyOperator(call);
    Remember(trace, step.node, result);
    values.emplace_back().owned = std::move(result);
    return true;
  });
  if (printed || values.empty()) return {};
  return std::move(values.back());
}
