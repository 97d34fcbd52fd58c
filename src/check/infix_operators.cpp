// Set operators and joins written between their operands, as on paper or in SQL (`A ∪ B`,
// `A UNION B`, `A - B`, `A x B`, `A JOIN B ON EQ(a,b)`), read as a chain from the left and
// written in prefix form.
#include <algorithm>
#include <cctype>

#include "check/other_notations.h"
#include "check/query_lexer.h"
#include "check/written_by_meaning.h"
#include "query/operators.h"

namespace other_notation {
namespace {

// The words of SQL and of textbooks written between two operands.
constexpr std::pair<std::string_view, SetOperation> kInfixWords[] = {
    {"UNION", SetOperation::kUnion},  {"MINUS", SetOperation::kMinus},
    {"EXCEPT", SetOperation::kMinus}, {"INTERSECT", SetOperation::kIntersect},
    {"JOIN", SetOperation::kJoin},    {"TIMES", SetOperation::kProduct},
    {"X", SetOperation::kProduct},
};

}  // namespace

bool InfixReader::AtEnd() {
  SkipSpaces();
  return at_ == text_.size();
}

std::optional<InfixSign> InfixReader::Sign() {
  SkipSpaces();
  const std::string_view rest = text_.substr(at_);
  for (const auto& [sign, operation] : kInfixSigns) {
    if (rest.starts_with(sign)) return Took(operation, sign.size());
  }
  const size_t length = WordLength();
  std::string word = Upper(rest.substr(0, length));
  if (word == "NATURAL" || word == "CROSS" || word == "INNER") {
    // NATURAL JOIN, CROSS JOIN (a product), INNER JOIN ... ON; A CROSS B, a product too.
    const size_t next = rest.find_first_not_of(' ', length);
    const bool joinNext =
        next != std::string_view::npos && next > length && Upper(rest.substr(next, 4)) == "JOIN" &&
        (next + 4 == rest.size() || !std::isalpha(static_cast<unsigned char>(rest[next + 4])));
    if (joinNext) {
      const SetOperation operation = word == "CROSS" ? SetOperation::kProduct : SetOperation::kJoin;
      return Took(operation, next + 4);
    }
    if (word != "CROSS" || table_(rest.substr(0, length)) != nullptr) return std::nullopt;
    return Took(SetOperation::kProduct, length);
  }
  // A x B, the times sign typed as a letter: unless a table of that name makes it an operand.
  if (word == "X" && table_(rest.substr(0, length)) != nullptr) return std::nullopt;
  for (const auto& [name, operation] : kInfixWords) {
    if (word == name) return Took(operation, length);
  }
  return std::nullopt;
}

std::optional<TextSpan> InfixReader::Operand() {
  SkipSpaces();
  const size_t begin = at_;
  size_t end = begin;
  while (end < text_.size() && IsNameByte(end)) ++end;
  if (end == begin) return std::nullopt;
  const std::string_view name = text_.substr(begin, end - begin);
  if (end < text_.size() && text_[end] == '(') {
    const bool anOperator = std::find(kOperatorKeywords.begin(), kOperatorKeywords.end(), name) !=
                                kOperatorKeywords.end() ||
                            MeaningOfOperator(name) != OperatorMeaning::kNone;
    if (!anOperator) return std::nullopt;
    std::optional<size_t> close = Balanced(end);
    if (!close) return std::nullopt;
    end = *close;
  } else if (table_(name) == nullptr) {
    return std::nullopt;
  }
  at_ = end;
  return TextSpan(begin, end);
}

std::optional<TextSpan> InfixReader::OnCondition() {
  SkipSpaces();
  if (Upper(text_.substr(at_, WordLength())) != "ON") return std::nullopt;
  const size_t saved = at_;
  at_ += 2;
  SkipSpaces();
  const size_t begin = at_;
  const size_t open = text_.find('(', begin);
  std::optional<size_t> close;
  if (open != std::string_view::npos && StartsAsCondition(text_.substr(begin))) {
    close = Balanced(open);
  }
  if (!close) {
    at_ = saved;
    return std::nullopt;
  }
  at_ = *close;
  return TextSpan(begin, *close);
}

void InfixReader::SkipSpaces() {
  while (at_ < text_.size() && text_[at_] == ' ') ++at_;
}

size_t InfixReader::WordLength() const {
  size_t end = at_;
  while (end < text_.size() && std::isalpha(static_cast<unsigned char>(text_[end]))) ++end;
  return end - at_;
}

InfixSign InfixReader::Took(SetOperation operation, size_t length) {
  const InfixSign sign{operation, {at_, at_ + length}};
  at_ += length;
  return sign;
}

bool InfixReader::IsNameByte(size_t i) const {
  const char c = text_[i];
  if (c == ' ' || c == '(' || c == ')' || c == ',' || c == '\'') return false;
  const std::string_view rest = text_.substr(i);
  return std::none_of(std::begin(kInfixSigns), std::end(kInfixSigns),
                      [&](const auto& sign) { return rest.starts_with(sign.first); });
}

// The end of the parenthesis opened at `open`, past its ")".
std::optional<size_t> InfixReader::Balanced(size_t open) const {
  int depth = 0;
  std::optional<size_t> end;
  QueryLexer(text_, QuoteReading::kRelalg).From(open).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kOpen) ++depth;
    if (token.kind == TokenKind::kClose && --depth == 0) end = token.span.end;
    return !end;
  });
  return end;
}

std::string Applied(std::string_view keyword, std::string_view left, std::string_view right) {
  return std::string(keyword) + "(" + std::string(left) + ", " + std::string(right) + ")";
}

bool StarReadsAsProduct(std::string_view left, std::string_view right,
                        const TableHeaderLookup& table) {
  const TableHeader* first = table(Trimmed(left));
  const TableHeader* second = table(Trimmed(right));
  if (first == nullptr || second == nullptr) return false;
  return std::none_of(first->begin(), first->end(), [&](const Table::attrData& a) {
    return std::any_of(second->begin(), second->end(),
                       [&](const Table::attrData& b) { return a.name == b.name; });
  });
}

namespace {

// How the operation of a chain's first sign is written, and what relalg lacks to write it.
struct SignForm {
  std::string_view form;
  std::string_view note;
};
SignForm FormOf(SetOperation operation) {
  switch (operation) {
    case SetOperation::kUnion:
      return {"union(A, B)", {}};
    case SetOperation::kMinus:
      return {"minus(A, B)", {}};
    case SetOperation::kProduct:
      return {"product(A, B)", {}};
    case SetOperation::kIntersect:
      return {"minus(A, minus(A, B))",
              "relalg has no intersection: A ∩ B is what A has and A minus B lacks"};
    case SetOperation::kDivide:
      return {"with project, product and minus",
              "relalg has no division: A divided by B is minus(project(A, X), "
              "project(minus(product(project(A, X), B), A), X)), with X the attributes of A "
              "that B lacks, first in A"};
    case SetOperation::kJoin:
      return {"select(product(A, B), EQ(a,b))",
              "relalg has no join: a join is the product of the two tables, selected where "
              "the attributes meant to match are equal"};
  }
  return {};
}

// One step of a chain: its sign's operation applied to the operands so far and the next one.
struct ChainStep {
  SetOperation operation;
  bool star = false;                        // the sign is "*"
  std::string_view right;                   // the right operand as written
  std::optional<std::string_view> on = {};  // a join's condition after ON
};

// `prefix`, the chain so far in prefix form, with `step` applied; false when the chain has no
// certain prefix form after it. A note on what is uncertain goes into `notes`.
bool Fold(std::string& prefix, const ChainStep& step, const TableHeaderLookup& table,
          const ConditionCompiles& compiles, std::vector<std::string>& notes) {
  switch (step.operation) {
    case SetOperation::kUnion:
      prefix = Applied("union", prefix, step.right);
      return true;
    case SetOperation::kMinus:
      prefix = Applied("minus", prefix, step.right);
      return true;
    case SetOperation::kProduct: {
      const bool uncertain = step.star && !StarReadsAsProduct(prefix, step.right, table);
      if (uncertain) notes.emplace_back(kStarNote);
      prefix = Applied("product", prefix, step.right);
      return !uncertain;
    }
    case SetOperation::kIntersect:
      prefix = "minus(" + prefix + ", " + Applied("minus", prefix, step.right) + ")";
      return true;
    case SetOperation::kDivide:
      return false;
    case SetOperation::kJoin: {
      std::string arguments(step.right);
      if (step.on) arguments += ", " + std::string(*step.on);
      const OperatorRewrite rewrite =
          RewriteOperator(OperatorMeaning::kJoin, prefix, arguments, table, compiles);
      if (rewrite.replaces != OperatorRewrite::Replaces::kApplication) return false;
      prefix = rewrite.replacement;
      return true;
    }
  }
  return false;
}

// The chain of operands and signs that `query` is, in prefix form.
std::optional<InfixOperation> ChainOf(std::string_view query, const TableHeaderLookup& table,
                                      const ConditionCompiles& compiles) {
  if (table(Trimmed(query)) != nullptr) return std::nullopt;
  InfixReader reader(query, table);
  std::optional<TextSpan> first = reader.Operand();
  if (!first) return std::nullopt;
  InfixOperation infix;
  std::string prefix(query.substr(first->begin, first->size()));
  bool certain = true;
  while (!reader.AtEnd()) {
    const std::optional<InfixSign> sign = reader.Sign();
    if (!sign) return std::nullopt;
    const std::optional<TextSpan> right = reader.Operand();
    if (!right) return std::nullopt;
    ChainStep step{.operation = sign->operation,
                   .star = query.substr(sign->span.begin, sign->span.size()) == "*",
                   .right = query.substr(right->begin, right->size())};
    std::optional<TextSpan> condition;
    if (sign->operation == SetOperation::kJoin) condition = reader.OnCondition();
    if (condition) step.on = query.substr(condition->begin, condition->size());
    if (infix.written.empty()) {
      infix.place = sign->span;
      infix.written = std::string(query.substr(sign->span.begin, sign->span.size()));
      const SignForm form = FormOf(sign->operation);
      infix.form = std::string(form.form);
      if (!form.note.empty()) infix.notes.emplace_back(form.note);
    }
    if (!Fold(prefix, step, table, compiles, infix.notes)) certain = false;
    infix.piece = {first->begin, condition ? condition->end : right->end};
  }
  if (infix.written.empty()) return std::nullopt;
  if (certain) infix.prefix = std::move(prefix);
  return infix;
}

}  // namespace

}  // namespace other_notation

std::optional<InfixOperation> InfixOperationOf(std::string_view query,
                                               const TableHeaderLookup& table,
                                               const ConditionCompiles& compiles) {
  return other_notation::ChainOf(query, table, compiles);
}
