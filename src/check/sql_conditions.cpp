// The conditions of a query in SQL, after ON and WHERE: connectives over comparisons, each
// comparison written with the attribute first and a literal as relalg writes it.
#include <algorithm>

#include "check/finding.h"
#include "check/sql_by_meaning.h"
#include "check/sql_reading_parts.h"

namespace sql_reading {
namespace {

std::string_view RelationOf(std::string_view sign) {
  if (sign == "=" || sign == "==") return "EQ";
  if (sign == "<>" || sign == "!=") return "NEQ";
  if (sign == "<") return "LT";
  if (sign == "<=") return "LTE";
  if (sign == ">") return "GT";
  if (sign == ">=") return "GTE";
  return {};
}

// The relation with its operands exchanged: a < b is b > a.
std::string_view Mirrored(std::string_view relation) {
  if (relation == "LT") return "GT";
  if (relation == "GT") return "LT";
  if (relation == "LTE") return "GTE";
  if (relation == "GTE") return "LTE";
  return relation;
}

// The connectives of a condition, in the order they bind (NOT closest), and a parenthesis not
// yet closed among them on their stack.
enum class Connective : uint8_t { kParenthesis, kOr, kAnd, kNot };

// The last of `connectives` applied to the last of `parts` (NOT) or the last two.
void ApplyLast(std::vector<Connective>& connectives, std::vector<std::string>& parts) {
  const Connective connective = connectives.back();
  connectives.pop_back();
  if (connective == Connective::kNot) {
    parts.back() = "NOT(" + parts.back() + ")";
  } else {
    std::string second = std::move(parts.back());
    parts.pop_back();
    parts.back() = Applied(connective == Connective::kAnd ? "AND" : "OR", parts.back(), second);
  }
}

}  // namespace

// Past a condition: up to a word that begins another clause, a "," or ")" outside its
// parentheses, a ";" or the end.
void SqlReader::SkipCondition() {
  int depth = 0;
  for (;; ++at_) {
    const SqlToken& token = Here();
    if (token.kind == SqlKind::kEnd || token.kind == SqlKind::kSemicolon) return;
    if (token.kind == SqlKind::kOpen) ++depth;
    if (token.kind == SqlKind::kClose && --depth < 0) return;
    if (depth == 0 && (token.kind == SqlKind::kComma || EndsCondition(token))) return;
  }
}

// The conditions of the joins and those in the token ranges `ranges` (ON's and WHERE's), as
// one: AND takes two conditions, so AND(c1,AND(c2,c3)).
bool SqlReader::Conditions(const std::vector<std::pair<size_t, size_t>>& ranges,
                           SelectQuery& query) {
  std::vector<std::string> parts;
  if (!JoinedOn(query.tables, query.header, parts)) return false;
  for (const auto& [begin, last] : ranges) {
    at_ = begin;
    std::optional<std::string> part = Condition(last, query.tables, query.header);
    if (!part) return false;
    parts.push_back(std::move(*part));
  }
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    query.condition = query.condition.empty() ? *part : Applied("AND", *part, query.condition);
    if (!Fits(query.condition)) return false;
  }
  return true;
}

// The condition in tokens [at_, end), in prefix form: a stack of the connectives not yet
// applied (NOT binds closest, then AND, then OR; AND and OR nest to the right, as
// AND(a,AND(b,c))) and one of the conditions they join.
std::optional<std::string> SqlReader::Condition(size_t end, const std::vector<FromTable>& tables,
                                                const Product& header) {
  std::vector<Connective> connectives;
  std::vector<std::string> parts;
  auto apply = [&] {
    ApplyLast(connectives, parts);
    return Fits(parts.back());
  };
  bool conditionNext = true;
  while (at_ < end) {
    if (conditionNext) {
      if (Take("NOT")) {
        connectives.push_back(Connective::kNot);
      } else if (At(SqlKind::kOpen)) {
        if (Is(tokens_[at_ + 1], "SELECT")) {
          return Note(
              "relalg has no subqueries: a query inside another is written as an "
              "operator's argument");
        }
        connectives.push_back(Connective::kParenthesis);
        ++at_;
      } else if (AtWord("EXISTS")) {
        return Note(
            "relalg has no subqueries: a query inside another is written as an "
            "operator's argument");
      } else {
        std::optional<std::string> comparison = Comparison(tables, header);
        if (!comparison) return std::nullopt;
        parts.push_back(std::move(*comparison));
        conditionNext = false;
      }
      continue;
    }
    if (At(SqlKind::kClose)) {
      while (!connectives.empty() && connectives.back() != Connective::kParenthesis) {
        if (!apply()) return std::nullopt;
      }
      if (connectives.empty()) return CannotRead();
      connectives.pop_back();
      ++at_;
      continue;
    }
    const Connective connective = AtWord("AND")  ? Connective::kAnd
                                  : AtWord("OR") ? Connective::kOr
                                                 : Connective::kParenthesis;
    if (connective == Connective::kParenthesis) return CannotRead();
    ++at_;
    // Right to left: only what binds closer is applied now.
    while (!connectives.empty() && connectives.back() > connective) {
      if (!apply()) return std::nullopt;
    }
    connectives.push_back(connective);
    conditionNext = true;
  }
  if (conditionNext || at_ != end) return CannotRead();
  while (!connectives.empty()) {
    if (connectives.back() == Connective::kParenthesis) return CannotRead();
    if (!apply()) return std::nullopt;
  }
  return std::move(parts.back());
}

// One comparison: a sign between two operands, IN (...) or BETWEEN ... AND ...; or one
// written in relalg's own form already, EQ(a,b).
std::optional<std::string> SqlReader::Comparison(const std::vector<FromTable>& tables,
                                                 const Product& header) {
  static constexpr std::string_view kRelations[] = {"EQ", "NEQ", "LT", "LTE", "GT", "GTE"};
  const std::string& keyword = Here().text;
  if (Here().kind == SqlKind::kWord && tokens_[at_ + 1].kind == SqlKind::kOpen &&
      std::find(std::begin(kRelations), std::end(kRelations), keyword) != std::end(kRelations)) {
    at_ += 2;
    std::optional<Operand> left = ReadOperand(tables, header);
    if (!left) return std::nullopt;
    if (!At(SqlKind::kComma)) return CannotRead();
    ++at_;
    std::optional<Operand> right = ReadOperand(tables, header);
    if (!right) return std::nullopt;
    if (!At(SqlKind::kClose)) return CannotRead();
    ++at_;
    return Compared(*left, keyword, *right);
  }
  std::optional<Operand> left = ReadOperand(tables, header);
  if (!left) return std::nullopt;
  if (At(SqlKind::kSign)) {
    const std::string_view relation = RelationOf(Here().text);
    if (relation.empty()) return CannotRead();
    ++at_;
    std::optional<Operand> right = ReadOperand(tables, header);
    if (!right) return std::nullopt;
    return Compared(*left, relation, *right);
  }
  const bool negated = Take("NOT");
  std::optional<std::string> comparison;
  if (Take("IN")) {
    comparison = InList(*left, tables, header);
  } else if (Take("BETWEEN")) {
    comparison = Between(*left, tables, header);
  } else if (AtWord("LIKE") || AtWord("ILIKE") || AtWord("GLOB") || AtWord("REGEXP") ||
             AtWord("SIMILAR")) {
    return Note(
        "relalg has no LIKE: a condition compares whole values, with EQ, NEQ, LT, "
        "LTE, GT or GTE");
  } else if (AtWord("IS")) {
    return Note("relalg has no NULL: every cell holds a number or a text");
  } else {
    return CannotRead();
  }
  if (!comparison) return std::nullopt;
  return negated ? "NOT(" + *comparison + ")" : *comparison;
}

// x IN (a, b, c): OR(EQ(x,a),OR(EQ(x,b),EQ(x,c))), since OR takes two conditions.
std::optional<std::string> SqlReader::InList(const Operand& left,
                                             const std::vector<FromTable>& tables,
                                             const Product& header) {
  if (!At(SqlKind::kOpen)) return CannotRead();
  ++at_;
  if (AtWord("SELECT")) {
    return Note(
        "relalg has no subqueries: a query inside another is written as an "
        "operator's argument");
  }
  std::vector<std::string> equal;
  while (true) {
    std::optional<Operand> value = ReadOperand(tables, header);
    if (!value) return std::nullopt;
    std::optional<std::string> comparison = Compared(left, "EQ", *value);
    if (!comparison) return std::nullopt;
    equal.push_back(std::move(*comparison));
    if (At(SqlKind::kClose)) break;
    if (!At(SqlKind::kComma)) return CannotRead();
    ++at_;
  }
  ++at_;
  std::string nested = std::move(equal.back());
  for (size_t i = equal.size() - 1; i-- > 0;) {
    nested = Applied("OR", equal[i], nested);
    if (!Fits(nested)) return std::nullopt;
  }
  return nested;
}

// x BETWEEN a AND b: AND(GTE(x,a),LTE(x,b)).
std::optional<std::string> SqlReader::Between(const Operand& left,
                                              const std::vector<FromTable>& tables,
                                              const Product& header) {
  std::optional<Operand> low = ReadOperand(tables, header);
  if (!low || !Take("AND")) return low ? CannotRead() : std::nullopt;
  std::optional<Operand> high = ReadOperand(tables, header);
  if (!high) return std::nullopt;
  std::optional<std::string> atLeast = Compared(left, "GTE", *low);
  std::optional<std::string> atMost = Compared(left, "LTE", *high);
  if (!atLeast || !atMost) return std::nullopt;
  return Applied("AND", *atLeast, *atMost);
}

// An operand: a column, a whole number or a text.
std::optional<Operand> SqlReader::ReadOperand(const std::vector<FromTable>& tables,
                                              const Product& header) {
  const SqlToken& token = Here();
  if (token.kind == SqlKind::kText) {
    ++at_;
    return Operand{Operand::Kind::kText, token.text};
  }
  if (token.kind == SqlKind::kQuotedName) {
    ++at_;
    // "genre" is a column in SQL, and a text in the dialects that take double quotes so.
    if (std::optional<Column> attribute = Attribute(token.text, tables, header, false)) {
      return Operand{Operand::Kind::kAttribute, attribute->name, attribute->numeric};
    }
    return Operand{Operand::Kind::kText, token.text};
  }
  if (token.kind != SqlKind::kWord || IsClauseWord(token.text)) {
    CannotRead();
    return std::nullopt;
  }
  if (tokens_[at_ + 1].kind == SqlKind::kOpen) {
    Function(token);
    return std::nullopt;
  }
  if (IsWholeNumber(token.text)) {
    ++at_;
    std::string number = token.text;
    if (number.front() == '+') number.erase(0, 1);
    return Operand{Operand::Kind::kNumber, number};
  }
  if (IsOtherNumber(token.text)) {
    Note("relalg's numbers are whole: " + Quoted(token.text) + " has no counterpart");
    return std::nullopt;
  }
  if (SameWord(token.text, "NULL")) {
    Note("relalg has no NULL: every cell holds a number or a text");
    return std::nullopt;
  }
  std::optional<Column> attribute = Attribute(token.text, tables, header, true);
  if (!attribute) return std::nullopt;
  ++at_;
  return Operand{Operand::Kind::kAttribute, attribute->name, attribute->numeric};
}

// A comparison written in prefix form, the attribute first: a text literal in its quotes, a
// number as it is; a number written as a text is a number for a numeric attribute.
std::optional<std::string> SqlReader::Compared(Operand left, std::string_view relation,
                                               Operand right) {
  using Kind = Operand::Kind;
  if (left.kind != Kind::kAttribute && right.kind != Kind::kAttribute) {
    return Note(
        "relalg compares an attribute with a literal or with another attribute, "
        "never two literals");
  }
  if (left.kind != Kind::kAttribute) {
    std::swap(left, right);
    relation = Mirrored(relation);
  }
  std::string operand;
  if (right.kind == Kind::kAttribute) {
    if (left.numeric != right.numeric) {
      return Note(Quoted(left.text) + " and " + Quoted(right.text) +
                  " are of different kinds: relalg compares a number with a number, a text "
                  "with a text");
    }
    operand = right.text;
  } else if (left.numeric) {
    if (right.kind == Kind::kText && !IsWholeNumber(right.text)) {
      return Note(Quoted(left.text) + " is a number, and " + Quoted(right.text) + " is not one");
    }
    operand = right.text;
    if (operand.front() == '+') operand.erase(0, 1);
  } else {
    if (right.kind == Kind::kNumber) {
      return Note(Quoted(left.text) + " is a text: a text literal is written in quotes");
    }
    if (right.text.find('\'') != std::string::npos) {
      return Note("a text with a quote inside cannot be written as a literal of relalg");
    }
    operand = "'" + right.text + "'";
  }
  return Applied(relation, left.text, operand);
}

}  // namespace sql_reading
