/*
 * Walks a parsed query from its root and builds one string with a line per node, joining each node
 * to what evaluation recorded under the same node id. Run takes the next node from a stack it
 * shares with Line, which appends that node's text and pushes its children one level deeper. Table
 * expressions and conditions look up their outcomes in separate parts of the trace. The tuning
 * limits the number of lines, the indent and the width of quoted query text.
 */
#include "check/tree_print.h"

#include <utility>
#include <vector>

namespace {

// Widths count bytes, and the dots are part of them: with `widest` 10, a longer text keeps 7 bytes
// and "...". `widest` must be at least 3, as the subtraction is unsigned.
std::string Shortened(std::string_view text, size_t widest) {
  if (text.size() <= widest) return std::string(text);
  return std::string(text.substr(0, widest - 3)) + "...";
}

std::string Rows(uint64_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

std::string Header(const NodeOutcome& outcome) {
  return HeaderLineText(outcome.name, outcome.header);
}

class TreePrinter {
 public:
  TreePrinter(const QueryTree& tree, const EvaluationTrace& trace, const CheckTuning& tuning)
      : tree_(tree), trace_(trace), tuning_(tuning) {}

  std::string Run() {
    stack_.push_back({tree_.Root(), 0});
    size_t lines = 0;
    while (!stack_.empty()) {
      auto [id, depth] = stack_.back();
      stack_.pop_back();
      // Line pushes both child slots unchecked; an absent child is dropped here and uses up no
      // line.
      if (id == kNoNode) continue;
      // Tested only once a real node is in hand, so a tree of exactly the permitted size ends
      // without the note.
      if (lines == tuning_.mostTreeLines) {
        text_ += "... and more nodes, not shown: the tree is printed up to " +
                 std::to_string(tuning_.mostTreeLines) + " lines\n";
        break;
      }
      Line(id, depth);
      ++lines;
    }
    return text_;
  }

 private:
  void Indent(size_t depth) {
    // Past the cap the indent stops growing and the depth is written out: with a cap of 20, depth
    // 25 gives 40 spaces and "[depth 25] ".
    if (depth <= tuning_.deepestTreeIndent) {
      text_.append(2 * depth, ' ');
    } else {
      text_.append(2 * tuning_.deepestTreeIndent, ' ');
      text_ += "[depth " + std::to_string(depth) + "] ";
    }
  }
  void Push(NodeId child, size_t depth) { stack_.push_back({child, depth}); }

  void TableOutcome(NodeId id) {
    // The trace may hold fewer entries than the tree has nodes, so the id is checked before it is
    // used as an index.
    if (id < trace_.nodes.size() && trace_.nodes[id].evaluated) {
      const NodeOutcome& outcome = trace_.nodes[id];
      text_ += "  -> " + Header(outcome) + ", " + Rows(outcome.rows) + '\n';
    } else {
      text_ += "  -> not evaluated\n";
    }
  }
  void ConditionOutcome(NodeId id) {
    ConditionCount count = id < trace_.conditions.size() ? trace_.conditions[id] : ConditionCount{};
    if (count.reached == 0) {
      text_ += "  reached by no row\n";
    } else {
      text_ += "  reached " + std::to_string(count.reached) + ", held " +
               std::to_string(count.held) + '\n';
    }
  }

  // Every case ends its line, either itself or through one of the two outcome methods.
  void Line(NodeId id, size_t depth) {
    const QueryNode& node = tree_.Node(id);
    Indent(depth);
    switch (node.kind) {
      case NodeKind::kTable:
      case NodeKind::kUnsplittable:
        text_ += Shortened(tree_.Text(node.span), tuning_.widestTreePiece);
        if (node.kind == NodeKind::kUnsplittable) text_ += "  (names no table)";
        TableOutcome(id);
        return;
      // No children are pushed, so "(...)" stands for the arguments.
      case NodeKind::kUnknownOperator:
        text_ += Shortened(tree_.Text(node.name), tuning_.widestTreePiece) +
                 "(...)  (not an operator)\n";
        return;
      default:  // an application of one of the operators (query/operators.h)
        text_ += std::string(tree_.Text(node.name));
        TableOutcome(id);
        // Children are printed in their written order: push the second first.
        Push(node.second, depth + 1);
        Push(node.first, depth + 1);
        return;
      case NodeKind::kList:
      case NodeKind::kTarget: {
        text_ += node.kind == NodeKind::kList ? "attributes: " : "new names: ";
        if (node.kind == NodeKind::kTarget) {
          text_ += '\'';
          text_ += tree_.Text(node.name);
          text_ += "' ";
        }
        std::string names;
        for (TextSpan name : tree_.Names(node)) {
          if (!names.empty()) names += ", ";
          names += '\'';
          names += tree_.Text(name);
          names += '\'';
        }
        // The joined list is cut as a whole, its quotes and commas counting toward the width.
        text_ += Shortened(names.empty() ? "(none)" : names, tuning_.widestTreePiece) + '\n';
        return;
      }
      case NodeKind::kNot:
      case NodeKind::kAnd:
      case NodeKind::kOr:
        text_ += std::string(tree_.Text(node.name));
        ConditionOutcome(id);
        Push(node.second, depth + 1);
        Push(node.first, depth + 1);
        return;
      case NodeKind::kComparison:
      case NodeKind::kBadCondition:
        text_ += Shortened(tree_.Text(node.span), tuning_.widestTreePiece);
        if (node.kind == NodeKind::kComparison && node.relation == Relation::kNone) {
          text_ += "  (unrecognised keyword: holds)";
        }
        if (node.kind == NodeKind::kBadCondition) text_ += "  (cannot be evaluated)";
        ConditionOutcome(id);
        return;
    }
  }

  const QueryTree& tree_;
  const EvaluationTrace& trace_;
  const CheckTuning& tuning_;
  // Nodes still to print, with their depths; the back is next.
  std::vector<std::pair<NodeId, size_t>> stack_;
  std::string text_;
};

}  // namespace

std::string PrintQueryTree(const QueryTree& tree, const EvaluationTrace& trace,
                           const CheckTuning& tuning) {
  return TreePrinter(tree, trace, tuning).Run();
}
