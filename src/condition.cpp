#include "condition.h"

#include <optional>
#include <unordered_map>

#include "argument_split.h"
#include "query_error.h"
#include "table.h"

// Reads a condition text into a Condition's program. Work waits on an explicit stack of tasks
// (compile a piece, emit NOT, emit a jump, patch a jump's target) instead of recursing, so the
// nesting depth costs heap, not stack.
class ConditionCompiler {
 public:
  ConditionCompiler(std::string_view text, const Table& table,
                    std::vector<Condition::Instruction>& program)
      : text_(text), index_(text), table_(table), program_(program) {
    if (table.AttrCount() > 16) {
      for (size_t i = table.AttrCount(); i-- > 0;)
        columns_[table.Header()[i].name] = static_cast<int>(i);
    }
  }

  void Run();

 private:
  using Instruction = Condition::Instruction;
  using Op = Condition::Op;
  using Relation = Condition::Relation;
  struct Task {
    enum Kind { kCompile, kNot, kJump, kPatch } kind;
    size_t begin = 0, end = 0;  // kCompile: the piece
    size_t slot = 0;            // kJump, kPatch
    bool ifTrue = false;        // kJump
  };

  void Compile(size_t begin, size_t end);
  void CompileComparison(size_t begin, size_t open, size_t end);
  void Fail(size_t begin, size_t end) {
    Instruction instruction(Op::kFail);
    instruction.failText = text_.substr(begin, end - begin);
    program_.push_back(instruction);
  }
  int Column(std::string_view name) const {
    if (columns_.empty()) return table_.GetAttrIndex(name);
    auto it = columns_.find(name);
    return it == columns_.end() ? -1 : it->second;
  }

  std::string_view text_;
  TextIndex index_;
  const Table& table_;
  std::vector<Instruction>& program_;
  std::unordered_map<std::string_view, int> columns_;  // first position of each name, wide tables
  std::vector<Task> tasks_;
  std::vector<size_t> jumps_;  // slot -> position of the jump waiting for its target
};

void ConditionCompiler::Run() {
  tasks_.push_back({Task::kCompile, 0, text_.size()});
  while (!tasks_.empty()) {
    Task task = tasks_.back();
    tasks_.pop_back();
    switch (task.kind) {
      case Task::kCompile:
        Compile(task.begin, task.end);
        break;
      case Task::kNot:
        program_.emplace_back(Op::kNot);
        break;
      case Task::kJump:
        jumps_[task.slot] = program_.size();
        program_.emplace_back(task.ifTrue ? Op::kJumpIfTrue : Op::kJumpIfFalse);
        break;
      case Task::kPatch:
        program_[jumps_[task.slot]].target = program_.size();
        break;
    }
  }
}

void ConditionCompiler::Compile(size_t begin, size_t end) {
  size_t open = index_.NextOpen(begin, end);
  if (open == TextIndex::npos) return Fail(begin, end);
  std::string_view keyword = text_.substr(begin, open - begin);
  if (keyword == "NOT") {
    // The operand runs to the last ")" of the condition, or to its end when there is none.
    size_t close = index_.LastClose(open + 1, end);
    tasks_.push_back({Task::kNot});
    tasks_.push_back({Task::kCompile, open + 1, close == TextIndex::npos ? end : close});
    return;
  }
  if (keyword == "AND" || keyword == "OR") {
    std::optional<ArgumentSplit> split = SplitArguments(index_, begin, open, end);
    if (!split) return Fail(begin, end);
    // first; jump past second when the first decides; second
    size_t slot = jumps_.size();
    jumps_.push_back(0);
    tasks_.push_back({Task::kPatch, 0, 0, slot});
    tasks_.push_back({Task::kCompile, split->secondBegin, split->secondEnd});
    tasks_.push_back({Task::kJump, 0, 0, slot, keyword == "OR"});
    tasks_.push_back({Task::kCompile, split->firstBegin, split->firstEnd});
    return;
  }
  CompileComparison(begin, open, end);
}

void ConditionCompiler::CompileComparison(size_t begin, size_t open, size_t end) {
  std::string_view keyword = text_.substr(begin, open - begin);
  // Cut at the first comma of the whole condition and at its last ")"; without a ")" the body
  // runs to the end.
  size_t close = index_.LastClose(open + 1, end);
  size_t bodyEnd = close == TextIndex::npos ? end : close;
  size_t comma = index_.NextComma(begin, end);
  if (comma == TextIndex::npos || comma < open || comma > bodyEnd) return Fail(begin, end);

  Instruction instruction(Op::kTrue);
  Condition::Operand& left = instruction.left;
  Condition::Operand& right = instruction.right;
  left.text = text_.substr(open + 1, comma - open - 1);
  right.text = text_.substr(comma + 1, bodyEnd - comma - 1);
  left.column = Column(left.text);
  right.column = Column(right.text);

  // The kind comes from the first operand when it is an attribute, else from the second; with
  // neither there is no kind, and two attributes must agree on it.
  if (left.column < 0 && right.column < 0) return Fail(begin, end);
  const auto& header = table_.Header();
  bool numeric =
      header[static_cast<size_t>(left.column >= 0 ? left.column : right.column)].IsNumeric();
  if (left.column >= 0 && right.column >= 0 &&
      header[static_cast<size_t>(right.column)].IsNumeric() != numeric) {
    return Fail(begin, end);
  }
  if (numeric) {
    left.number = ReadInteger(left.text);
    right.number = ReadInteger(right.text);
  }

  static constexpr std::pair<std::string_view, Relation> kRelations[] = {
      {"EQ", Relation::kEq},   {"NEQ", Relation::kNeq}, {"LT", Relation::kLt},
      {"LTE", Relation::kLte}, {"GT", Relation::kGt},   {"GTE", Relation::kGte}};
  for (const auto& [name, relation] : kRelations) {
    if (keyword == name) {
      instruction.op = numeric ? Op::kNumbers : Op::kTexts;
      instruction.relation = relation;
    }
  }
  // An unrecognised keyword keeps kTrue: it holds for every row.
  program_.push_back(instruction);
}

Condition::Condition(std::string_view text, const Table& table) {
  ConditionCompiler(text, table, program_).Run();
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
  }
  return false;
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
        int32_t a = l.column >= 0
                        ? static_cast<const Number*>(row[static_cast<size_t>(l.column)])->GetValue()
                        : l.number;
        int32_t b = r.column >= 0
                        ? static_cast<const Number*>(row[static_cast<size_t>(r.column)])->GetValue()
                        : r.number;
        holds = Relate(instruction.relation, a, b);
        break;
      }
      case Op::kTexts: {
        const Operand& l = instruction.left;
        const Operand& r = instruction.right;
        std::string_view a =
            l.column >= 0
                ? static_cast<const String*>(row[static_cast<size_t>(l.column)])->GetValue()
                : l.text;
        std::string_view b =
            r.column >= 0
                ? static_cast<const String*>(row[static_cast<size_t>(r.column)])->GetValue()
                : r.text;
        int order = a.compare(b);
        holds = Relate(instruction.relation, order, 0);
        break;
      }
      case Op::kTrue:
        holds = true;
        break;
      case Op::kFail:
        throw QueryError::Undefined(instruction.failText);
      case Op::kNot:
        holds = !holds;
        break;
      case Op::kJumpIfFalse:
        if (!holds) pc = instruction.target;
        break;
      case Op::kJumpIfTrue:
        if (holds) pc = instruction.target;
        break;
    }
  }
  return holds;
}
