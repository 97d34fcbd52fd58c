// Shapes: union and minus of tables whose attributes differ in number or kind.
#include "check/lint_families.h"

void LintShapes(QueryLint& lint, NodeId id) {
  const QueryNode& node = lint.tree.Node(id);
  const NodeOutcome* first = lint.Outcome(node.first);
  const NodeOutcome* second = lint.Outcome(node.second);
  if (first == nullptr || second == nullptr) return;
  if (RendererOf(lint.FailureAt(id)) != Renderer::kShapes) return;
  lint.ReportFailing(node, true, FindingId::kShapesDiffer, node.span,
                     {std::string(lint.Text(node.name))},
                     {{"first:  " + HeaderLineText(first->name, first->header),
                       "second: " + HeaderLineText(second->name, second->header)}});
}
