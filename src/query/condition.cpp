#include "query/condition.h"

#include <array>
#include <unordered_map>

#include "query/error.h"

// Compiles the condition nodes of a query tree into a Condition's program, in one walk over them
// (QueryTree::Walk, which keeps its own stack, so the nesting depth costs heap, not stack).
//
//   NOT c          c; not
//   AND/OR c1, c2  c1; jump past c2 when c1 decides; c2
//   counted node   enter; ...; leave
class ConditionCompiler {
 public:
  ConditionCompiler(const QueryTree& tree, const TableHeader& header,
                    bool counting, std::vector<Condition::Instruction>& program,
                    std::vector<ConditionDecision>* decisions)
      : tree_(tree),
        header_(header),
        counting_(counting),
        program_(program),
        decisions_(decisions) {
    if (header.size() > 16) {
      for (size_t i = header.size(); i-- > 0;) columns_[header[i].name] = static_cast<int>(i);
    }
  }

  void Run(NodeId root);

 private:
  using Instruction = Condition::Instruction;
  using Op = Condition::Op;

  void Enter(const QueryTree::Step& step);
  void Leave(const QueryTree::Step& step);
  void CompileComparison(const QueryNode& node);
  void Fail(const QueryNode& node, FailureFacts facts) {
    Instruction instruction(Op::kFail);
    instruction.failText = tree_.Text(node);
    facts.span = node.span;
    instruction.failure = facts;
    program_.push_back(instruction);
    Decide({.failure = facts.reason});
  }
  // Fail for a node the reader could not read as a condition.
  void FailUnread(const QueryNode& node) {
    switch (node.flaw) {
      case ConditionFlaw::kNoSecondOperand:
        return Fail(node, {.reason = FailureReason::kNoSecondCondition,
                           .involved = {node.name, {}},
                           .involvedCount = 1});
      case ConditionFlaw::kNoComma:
        return Fail(node, {.reason = FailureReason::kNoOperandComma,
                           .involved = {node.name, {}},
                           .involvedCount = 1});
      default:
        return Fail(node, {.reason = FailureReason::kNotACondition});
    }
  }
  // Records the decision for the node being compiled.
  void Decide(ConditionDecision decision) {
    if (decisions_ == nullptr) return;
    decision.decided = true;
    (*decisions_)[current_] = decision;
  }
  int Column(std::string_view name) const {
    if (columns_.empty()) return Table::FirstNamed(header_, name);
    auto it = columns_.find(name);
    return it == columns_.end() ? -1 : it->second;
  }

  const QueryTree& tree_;
  const TableHeader& header_;
  const bool counting_;
  std::vector<Instruction>& program_;
  std::vector<ConditionDecision>* decisions_;
  NodeId current_ = kNoNode;                           // the node being compiled
  std::unordered_map<std::string_view, int> columns_;  // first position of each name, wide tables
  // The jumps of the AND and OR nodes being compiled, innermost last, waiting for their targets.
  std::vector<size_t> jumps_;
};

void ConditionCompiler::Run(NodeId root) {
  tree_.Walk(root, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (step.leaving) {
      Leave(step);
    } else {
      Enter(step);
    }
    return true;
  });
}

void ConditionCompiler::Enter(const QueryTree::Step& step) {
  // The second operand of AND or OR runs only when the first has not decided.
  if (step.index == 1) {
    const NodeKind parent = tree_.Node(step.parent).kind;
    if (parent == NodeKind::kAnd || parent == NodeKind::kOr) {
      jumps_.push_back(program_.size());
      program_.emplace_back(parent == NodeKind::kOr ? Op::kJumpIfTrue : Op::kJumpIfFalse);
    }
  }
  const QueryNode& node = tree_.Node(step.node);
  current_ = step.node;
  if (counting_) program_.emplace_back(Op::kEnter).target = step.node;
  switch (node.kind) {
    case NodeKind::kNot:
    case NodeKind::kAnd:
    case NodeKind::kOr:
      return Decide({});  // compiled as the walk goes through the operands
    case NodeKind::kComparison:
      return CompileComparison(node);
    default:
      return FailUnread(node);
  }
}

void ConditionCompiler::Leave(const QueryTree::Step& step) {
  const NodeKind kind = tree_.Node(step.node).kind;
  if (kind == NodeKind::kNot) program_.emplace_back(Op::kNot);
  if (kind == NodeKind::kAnd || kind == NodeKind::kOr) {
    program_[jumps_.back()].target = program_.size();
    jumps_.pop_back();
  }
  if (counting_) program_.emplace_back(Op::kLeave).target = step.node;
}

void ConditionCompiler::CompileComparison(const QueryNode& node) {
  Instruction instruction(Op::kTrue);
  Condition::Operand& left = instruction.left;
  Condition::Operand& right = instruction.right;
  left.text = tree_.Text(node.left);
  right.text = tree_.Text(node.right);
  left.column = Column(left.text);
  right.column = Column(right.text);

  // The kind comes from the first operand when it is an attribute, else from the second; with
  // neither there is no kind, and two attributes must agree on it.
  const std::array<TextSpan, 2> operands = {node.left, node.right};
  if (left.column < 0 && right.column < 0) {
    return Fail(
        node,
        {.reason = FailureReason::kNoAttributeOperand, .involved = operands, .involvedCount = 2});
  }
  bool numeric =
      header_[static_cast<size_t>(left.column >= 0 ? left.column : right.column)].IsNumeric();
  if (left.column >= 0 && right.column >= 0 &&
      header_[static_cast<size_t>(right.column)].IsNumeric() != numeric) {
    Fail(node, {.reason = FailureReason::kOperandKindsDiffer,
                .involved = operands,
                .involvedCount = 2,
                .column = left.column});
    Decide({.failure = FailureReason::kOperandKindsDiffer,
            .leftColumn = left.column,
            .rightColumn = right.column,
            .numeric = numeric});
    return;
  }
  Decide({.leftColumn = left.column, .rightColumn = right.column, .numeric = numeric});
  if (numeric) {
    left.number = ReadInteger(left.text);
    right.number = ReadInteger(right.text);
  }
  // An unrecognised keyword keeps kTrue: it holds for every row.
  if (node.relation != Relation::kNone) {
    instruction.op = numeric ? Op::kNumbers : Op::kTexts;
    instruction.relation = node.relation;
  }
  program_.push_back(instruction);
}

Condition::Condition(const QueryTree& tree, NodeId root, const TableHeader& header,
                     std::vector<ConditionCount>* counts, std::vector<ConditionDecision>* decisions)
    : counts_(counts) {
  ConditionCompiler(tree, header, counts != nullptr, program_, decisions).Run(root);
}

template <typename T>
bool Condition::Relate(Relation relation, const T& a, const T& b) {
  switch (relation) {
    case Relation::kEq:
      return a == b;
    case Relation::kNeq:
      return a != b;
    case Relation::kLt:
      return a < b;
    case Relation::kLte:
      return a <= b;
    case Relation::kGt:
      return a > b;
    case Relation::kGte:
      return a >= b;
    case Relation::kNone:
      break;
  }
  return true;
}

bool Condition::Holds(Row row) const {
  bool holds = false;
  const size_t size = program_.size();
  for (size_t pc = 0; pc < size;) {
    const Instruction& instruction = program_[pc++];
    switch (instruction.op) {
      case Op::kNumbers: {
        const Operand& l = instruction.left;
        const Operand& r = instruction.right;
        int32_t a =
            l.column >= 0
                ? static_cast<const Number*>(row[static_cast<size_t>(l.column)].get())->GetValue()
                : l.number;
        int32_t b =
            r.column >= 0
                ? static_cast<const Number*>(row[static_cast<size_t>(r.column)].get())->GetValue()
                : r.number;
        holds = Relate(instruction.relation, a, b);
        break;
      }
      case Op::kTexts: {
        const Operand& l = instruction.left;
        const Operand& r = instruction.right;
        std::string_view a =
            l.column >= 0
                ? static_cast<const String*>(row[static_cast<size_t>(l.column)].get())->GetValue()
                : l.text;
        std::string_view b =
            r.column >= 0
                ? static_cast<const String*>(row[static_cast<size_t>(r.column)].get())->GetValue()
                : r.text;
        int order = a.compare(b);
        holds = Relate(instruction.relation, order, 0);
        break;
      }
      case Op::kTrue:
        holds = true;
        break;
      case Op::kFail:
        throw QueryError::Undefined(instruction.failText, instruction.failure);
      case Op::kNot:
        holds = !holds;
        break;
      case Op::kJumpIfFalse:
        if (!holds) pc = instruction.target;
        break;
      case Op::kJumpIfTrue:
        if (holds) pc = instruction.target;
        break;
      case Op::kEnter:
        ++(*counts_)[instruction.target].reached;
        break;
      case Op::kLeave:
        if (holds) ++(*counts_)[instruction.target].held;
        break;
    }
  }
  return holds;
}
