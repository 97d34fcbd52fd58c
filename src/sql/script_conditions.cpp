/*
 * Turns a selection's condition into one SQL boolean expression, appended to the step being
 * written. WriteCondition first has the condition compiled to learn how relalg reads each operand,
 * then walks its tree and writes brackets and connectives itself. Comparison gets the decision of
 * one node and renders both operands so that SQL orders them as relalg does.
 */
#include "query/condition.h"
#include "sql/translate.h"
#include "values/value.h"

namespace {

// The empty result for kNone never reaches the script: WriteCondition writes such a node as TRUE
// before it would call Comparison.
std::string_view RelationOperator(Relation relation) {
  switch (relation) {
    case Relation::kEq:
      return "=";
    case Relation::kNeq:
      return "<>";
    case Relation::kLt:
      return "<";
    case Relation::kLte:
      return "<=";
    case Relation::kGt:
      return ">";
    case Relation::kGte:
      return ">=";
    case Relation::kNone:
      break;
  }
  return "";
}

}  // namespace

// A negative column index marks an operand that is a literal; otherwise the index selects a column
// of `input`, so both must describe the same relation.
std::string SqlScript::Comparison(const QueryNode& node, const ConditionDecision& decision,
                                   const SqlRelation& input) const {
  const std::string_view op = RelationOperator(node.relation);
  const std::array<std::string_view, 2> texts = {tree_.Text(node.left), tree_.Text(node.right)};
  const std::array<int, 2> columns = {decision.leftColumn, decision.rightColumn};
  const bool equality = node.relation == Relation::kEq || node.relation == Relation::kNeq;
  std::array<std::string, 2> sides;
  // A literal written in quotes compares with a text as the text between them does, but for
  // the closing quote that both quoted forms end with: it matters to the order, not to equality.
  bool quotedForm = false;
  // Both operands are examined before either is rendered, because one literal without quotes
  // changes the form of the other side too.
  for (size_t k = 0; k < 2; ++k) {
    const std::string_view text = texts[k];
    if (columns[k] < 0 && !decision.numeric &&
        !(text.size() >= 2 && text.front() == '\'' && text.back() == '\'')) {
      quotedForm = true;
    }
  }
  for (size_t k = 0; k < 2; ++k) {
    const std::string_view text = texts[k];
    if (decision.numeric) {
      // A number is printed again from its value, so the script does not depend on how the query
      // spells it.
      sides[k] = columns[k] >= 0 ? input.columns[static_cast<size_t>(columns[k])]
                                 : std::to_string(ReadInteger(text));
    } else if (quotedForm) {
      // The column is wrapped in quote characters to rebuild its quoted form, while the literal
      // stays exactly as written: text Bob takes part as 'Bob', quotes included.
      sides[k] = columns[k] >= 0 ? "'''' || " + input.columns[static_cast<size_t>(columns[k])] +
                                       " || ''''"
                                 : Literal(text, "the literal '" + CommentText(text) + "'");
    } else {
      sides[k] = columns[k] >= 0
                     ? input.columns[static_cast<size_t>(columns[k])]
                     : Literal(text.substr(1, text.size() - 2),
                               "the literal '" + CommentText(text) + "'");
      // The closing quote decides when one text begins another: a' sorts after a!' since !
      // precedes the quote, though a alone sorts before a!.
      if (!equality) sides[k] += " || ''''";
    }
  }
  return sides[0] + " " + std::string(op) + " " + sides[1];
}

void SqlScript::WriteCondition(NodeId root, const TableHeader& header,
                                const SqlRelation& input) {
  // Compiled for its decisions: which attribute each operand names, numbers or texts, and
  // which parts fail where a row reaches them.
  [[maybe_unused]] const Condition compiled(tree_, root, header, nullptr, &decisions_);
  // Brackets open on entry and close on leaving, and the second operand writes the connective
  // ahead of itself, so an AND of x and y becomes (x AND y).
  tree_.Walk(root, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    const QueryNode& node = tree_.Node(step.node);
    if (step.leaving) {
      if (node.kind == NodeKind::kNot || node.kind == NodeKind::kAnd ||
          node.kind == NodeKind::kOr) {
        steps_ += ")";
      }
      return true;
    }
    if (step.index == 1) {
      steps_ += tree_.Node(step.parent).kind == NodeKind::kAnd ? " AND " : " OR ";
    }
    switch (node.kind) {
      case NodeKind::kNot:
        steps_ += "NOT (";
        return true;
      case NodeKind::kAnd:
      case NodeKind::kOr:
        steps_ += "(";
        return true;
      case NodeKind::kComparison: {
        const ConditionDecision& decision = decisions_[step.node];
        // The script is written only after the evaluation succeeded, so no row got here; the
        // constant merely keeps the expression complete.
        if (decision.failure != FailureReason::kNone) {
          steps_ += "FALSE /* no row reaches this part, which relalg cannot evaluate */";
        } else if (node.relation == Relation::kNone) {
          steps_ += "TRUE /* not a comparison keyword: holds for every row */";
        } else {
          steps_ += Comparison(node, decision, input);
        }
        return false;
      }
      default:
        steps_ += "FALSE /* no row reaches this part, which relalg cannot evaluate */";
        return false;
    }
  });
}
