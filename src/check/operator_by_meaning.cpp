// Operators of relational algebra written as other notations spell them (join, intersect, divide,
// sigma, pi, rho and their Greek letters, cross, difference and the signs of set theory), and the
// query that writes them in this language.
#include <algorithm>
#include <cctype>
#include <set>

#include "check/query_lexer.h"
#include "check/written_by_meaning.h"
#include "eval/row_algorithms.h"
#include "query/operators.h"

namespace {

std::string Upper(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

OperatorMeaning MeaningOfOperator(std::string_view name) {
  if (name == "\xCF\x83") return OperatorMeaning::kSelect;   // σ
  if (name == "\xCF\x80") return OperatorMeaning::kProject;  // π
  if (name == "\xCF\x81") return OperatorMeaning::kRename;   // ρ
  // The signs of set theory, written before their operands as a function's name: ∪(A, B).
  if (name == "\xE2\x88\xAA") return OperatorMeaning::kUnion;                            // ∪
  if (name == "\xE2\x88\xA9") return OperatorMeaning::kIntersect;                        // ∩
  if (name == "\xE2\x88\x92" || name == "\xE2\x88\x96") return OperatorMeaning::kMinus;  // − ∖
  if (name == "\xC3\x97") return OperatorMeaning::kProduct;                              // ×
  if (name == "\xC3\xB7") return OperatorMeaning::kDivide;                               // ÷
  if (name == "\xE2\x8B\x88") return OperatorMeaning::kJoin;                             // ⋈
  const std::string upper = Upper(name);
  if (upper == "SIGMA") return OperatorMeaning::kSelect;
  if (upper == "PI") return OperatorMeaning::kProject;
  if (upper == "RHO") return OperatorMeaning::kRename;
  if (upper == "JOIN" || upper == "NATURAL_JOIN" || upper == "NATURALJOIN") {
    return OperatorMeaning::kJoin;
  }
  if (upper == "THETA_JOIN" || upper == "THETAJOIN") return OperatorMeaning::kThetaJoin;
  if (upper == "INTERSECT" || upper == "INTERSECTION") return OperatorMeaning::kIntersect;
  if (upper == "DIVIDE" || upper == "DIVISION") return OperatorMeaning::kDivide;
  if (upper == "CROSS" || upper == "TIMES" || upper == "CARTESIAN" ||
      upper == "CARTESIAN_PRODUCT" || upper == "CROSS_PRODUCT") {
    return OperatorMeaning::kProduct;
  }
  if (upper == "DIFFERENCE" || upper == "EXCEPT" || upper == "DIFF" || upper == "SUBTRACT") {
    return OperatorMeaning::kMinus;
  }
  return OperatorMeaning::kNone;
}

namespace {

// Whether a name can be written in a rename target and read back as itself.
bool WritableName(std::string_view name) {
  return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
         name.find_first_of(",()'") == std::string_view::npos;
}

bool HasTwoOfOneName(const TableHeader& header) {
  std::set<std::string_view> names;
  for (const Table::attrData& attribute : header) {
    if (!names.insert(attribute.name).second) return true;
  }
  return false;
}

// The natural join of the tables named `left` and `right` written in this language:
// product(left, right) when they share no attribute name; otherwise the product with `right`
// renamed so that every name is distinct, selected where the shared attributes are equal.
// `condition` and `header` are the selection's condition (empty for a bare product) and the
// product's header, for the caller to check that it compiles. Empty when names cannot be written
// in a rename target (a name with a space at its edge, a comma or a parenthesis, an empty name) or
// a table has two attributes of one name.
struct WrittenJoin {
  std::string query;
  std::string condition;
  std::vector<Table::attrData> header;
};

std::optional<WrittenJoin> NaturalJoin(std::string_view left, const TableHeader& leftHeader,
                                       std::string_view right, const TableHeader& rightHeader) {
  if (HasTwoOfOneName(leftHeader) || HasTwoOfOneName(rightHeader)) return std::nullopt;
  std::set<std::string> taken;
  for (const auto* header : {&leftHeader, &rightHeader}) {
    for (const Table::attrData& attribute : *header) taken.insert(attribute.name);
  }
  WrittenJoin join;
  join.header = leftHeader.ToVector();
  std::vector<std::string> renamed;
  std::vector<std::pair<std::string, std::string>> equal;  // (left name, renamed right name)
  for (const Table::attrData& attribute : rightHeader) {
    std::string name = attribute.name;
    const bool shared = std::any_of(leftHeader.begin(), leftHeader.end(),
                                    [&](const Table::attrData& a) { return a.name == name; });
    if (shared) {
      // Loan_isbn, the qualified name Loan.isbn written as one name; a digit when that is taken.
      std::string fresh = std::string(right) + "_" + name;
      for (int n = 2; taken.contains(fresh); ++n) {
        fresh = std::string(right) + "_" + name + std::to_string(n);
      }
      taken.insert(fresh);
      equal.emplace_back(name, fresh);
      name = fresh;
    }
    if (!WritableName(name)) return std::nullopt;
    renamed.push_back(name);
    join.header.push_back({name, attribute.type});
  }
  if (equal.empty()) {
    join.query = "product(" + std::string(left) + ", " + std::string(right) + ")";
    return join;
  }
  if (!WritableName(right) || right.find(' ') != std::string_view::npos) return std::nullopt;
  std::string target = std::string(right) + "(";
  for (size_t i = 0; i < renamed.size(); ++i) target += (i == 0 ? "" : ", ") + renamed[i];
  target += ")";
  // EQ(a,Loan_a), AND(EQ(a,Loan_a),EQ(b,Loan_b)), ... nested to the right.
  std::string condition = "EQ(" + equal.back().first + "," + equal.back().second + ")";
  for (size_t i = equal.size() - 1; i-- > 0;) {
    condition = "AND(EQ(" + equal[i].first + "," + equal[i].second + ")," + condition + ")";
  }
  join.condition = condition;
  join.query = "select(product(" + std::string(left) + ", rename(" + std::string(right) + ", " +
               target + ")), " + condition + ")";
  return join;
}

// The text cut at its first comma outside parentheses (or its last, for `last`), each side
// trimmed of spaces; nothing when there is none.
std::optional<std::pair<std::string_view, std::string_view>> SplitAtTopComma(std::string_view text,
                                                                             bool last = false) {
  int depth = 0;
  size_t comma = std::string_view::npos;
  QueryLexer(text, QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kOpen) ++depth;
    if (token.kind == TokenKind::kClose) --depth;
    if (token.kind == TokenKind::kComma && depth == 0) comma = token.span.begin;
    return last || comma == std::string_view::npos;
  });
  if (comma == std::string_view::npos) return std::nullopt;
  auto trim = [](std::string_view part) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    return part;
  };
  return std::pair{trim(text.substr(0, comma)), trim(text.substr(comma + 1))};
}

std::optional<std::pair<std::string_view, std::string_view>> SplitAtLastTopComma(
    std::string_view text) {
  return SplitAtTopComma(text, true);
}

// Whether `text` is KEYWORD(... with one of the condition keywords: a condition, not a table.
bool StartsAsCondition(std::string_view text) {
  const size_t open = text.find('(');
  return open != std::string_view::npos &&
         std::find(kConditionKeywords.begin(), kConditionKeywords.end(), text.substr(0, open)) !=
             kConditionKeywords.end();
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Whether `text` is a loaded table's name or an operator applied, of this language or another.
bool StartsAsTableExpression(std::string_view text, const TableHeaderLookup& table) {
  if (table(text) != nullptr) return true;
  const size_t open = text.find('(');
  if (open == std::string_view::npos) return false;
  const std::string_view name = text.substr(0, open);
  return std::find(kOperatorKeywords.begin(), kOperatorKeywords.end(), name) !=
             kOperatorKeywords.end() ||
         MeaningOfOperator(name) != OperatorMeaning::kNone;
}

// Whether `text` is NAME(NAMES), a rename target, rather than a table or an operator applied:
// the name before "(" is no loaded table, no operator of this language and none of another.
bool StartsAsTarget(std::string_view text, const TableHeaderLookup& table) {
  const size_t open = text.find('(');
  if (open == std::string_view::npos || open == 0 || text.back() != ')') return false;
  const std::string_view name = text.substr(0, open);
  return table(name) == nullptr && table(text) == nullptr && !StartsAsCondition(text) &&
         std::find(kOperatorKeywords.begin(), kOperatorKeywords.end(), name) ==
             kOperatorKeywords.end() &&
         MeaningOfOperator(name) == OperatorMeaning::kNone;
}

// The operator written anew as `text`, in place of the whole application.
void WriteAnew(OperatorRewrite& rewrite, std::string text) {
  rewrite.replaces = OperatorRewrite::Replaces::kApplication;
  rewrite.replacement = std::move(text);
}

// A selection, projection or rename of another notation: the keyword renamed, or the arguments
// put in this language's order when the subscript came first.
void RewriteUnaryOperator(OperatorRewrite& rewrite, OperatorMeaning meaning, std::string_view left,
                          std::string_view right, const TableHeaderLookup& table) {
  const std::string_view keyword = meaning == OperatorMeaning::kSelect    ? "select"
                                   : meaning == OperatorMeaning::kProject ? "project"
                                                                          : "rename";
  const std::string_view form = meaning == OperatorMeaning::kSelect    ? "CONDITION"
                                : meaning == OperatorMeaning::kProject ? "NAMES"
                                                                       : "NEWNAME(NAMES)";
  rewrite.notes.push_back("this language writes it " + std::string(keyword) + "(TABLE, " +
                          std::string(form) + "), with the table first");
  // σ(EQ(a,1), R): the condition first, as a subscript is read.
  if (meaning == OperatorMeaning::kSelect && StartsAsCondition(Trimmed(left))) {
    if (table(right) != nullptr) {
      WriteAnew(rewrite, "select(" + std::string(right) + ", " + std::string(Trimmed(left)) + ")");
    }
    return;
  }
  // ρ(T(a, b), R): the target first, as a subscript is read. Renaming the operator alone
  // would keep the arguments in an order rename cannot read.
  if (meaning == OperatorMeaning::kRename && StartsAsTarget(Trimmed(left), table)) {
    if (table(right) != nullptr) {
      WriteAnew(rewrite, "rename(" + std::string(right) + ", " + std::string(Trimmed(left)) + ")");
    }
    return;
  }
  // π(title, year, R): the names first, as a subscript is read, and the table last.
  if (meaning == OperatorMeaning::kProject && !StartsAsTableExpression(left, table)) {
    const auto split = SplitAtLastTopComma(right);
    const std::string_view last = split ? split->second : Trimmed(right);
    if (!last.empty() && StartsAsTableExpression(last, table) && !StartsAsCondition(left)) {
      std::string names(Trimmed(left));
      if (split && !split->first.empty()) names += ", " + std::string(split->first);
      WriteAnew(rewrite, "project(" + std::string(last) + ", " + names + ")");
      rewrite.proveByRun = true;
    }
    return;
  }
  // Anything else but a table first, and the operator renamed alone still fails.
  if (!StartsAsTableExpression(left, table)) return;
  rewrite.replaces = OperatorRewrite::Replaces::kName;
  rewrite.replacement = std::string(keyword);
}

// A join (natural, or with a condition) of tables `left`, whose header is `first`, and `right`.
void RewriteJoin(OperatorRewrite& rewrite, OperatorMeaning meaning, std::string_view left,
                 const TableHeader* first, std::string_view right, const TableHeaderLookup& table,
                 const ConditionCompiles& compiles) {
  rewrite.notes.push_back("a join is select(product(R, S), EQ(a,b))");
  const auto split = SplitAtTopComma(right);
  const TableHeader* second = table(split ? split->first : right);
  if (first == nullptr || second == nullptr) return;
  if (split) {
    // join(R, S, CONDITION): the product selected by the condition, when the names it uses
    // are the tables' own and tell the sides apart.
    std::vector<Table::attrData> header = first->ToVector();
    header.insert(header.end(), second->begin(), second->end());
    std::set<std::string_view> names;
    for (const Table::attrData& attribute : header) {
      if (!names.insert(attribute.name).second) return;
    }
    if (!compiles(split->second, header)) return;
    WriteAnew(rewrite, "select(product(" + std::string(left) + ", " + std::string(split->first) +
                           "), " + std::string(split->second) + ")");
    return;
  }
  if (meaning == OperatorMeaning::kThetaJoin) return;  // no condition to write
  std::optional<WrittenJoin> join = NaturalJoin(left, *first, right, *second);
  if (!join) return;
  if (!join->condition.empty()) {
    if (!compiles(join->condition, join->header)) return;
    rewrite.notes.push_back(
        "a natural join: the shared names made distinct by rename, then compared with EQ");
  }
  WriteAnew(rewrite, join->query);
}

}  // namespace

OperatorRewrite RewriteOperator(OperatorMeaning meaning, std::string_view left,
                                std::string_view right, const TableHeaderLookup& table,
                                const ConditionCompiles& compiles) {
  OperatorRewrite rewrite;
  const TableHeader* first = table(left);
  switch (meaning) {
    case OperatorMeaning::kSelect:
    case OperatorMeaning::kProject:
    case OperatorMeaning::kRename:
      RewriteUnaryOperator(rewrite, meaning, left, right, table);
      return rewrite;
    case OperatorMeaning::kJoin:
    case OperatorMeaning::kThetaJoin:
      RewriteJoin(rewrite, meaning, left, first, right, table, compiles);
      return rewrite;
    case OperatorMeaning::kIntersect: {
      rewrite.notes.push_back("an intersection is minus(R, minus(R, S))");
      const TableHeader* second = table(right);
      const bool tables = first != nullptr && second != nullptr;
      // Of two queries, only an evaluation knows whether their headers agree.
      const bool queries = !tables && !SplitAtTopComma(right) &&
                           StartsAsTableExpression(Trimmed(left), table) &&
                           StartsAsTableExpression(Trimmed(right), table);
      if ((tables && HaveSameKinds(*first, *second)) || queries) {
        const std::string a(Trimmed(left)), b(Trimmed(right));
        WriteAnew(rewrite, "minus(" + a + ", minus(" + a + ", " + b + "))");
        rewrite.proveByRun = queries;
      }
      return rewrite;
    }
    case OperatorMeaning::kProduct:
    case OperatorMeaning::kMinus:
    case OperatorMeaning::kUnion: {
      const std::string_view keyword = meaning == OperatorMeaning::kProduct ? "product"
                                       : meaning == OperatorMeaning::kMinus ? "minus"
                                                                            : "union";
      const std::string_view what = meaning == OperatorMeaning::kProduct ? "a Cartesian product"
                                    : meaning == OperatorMeaning::kMinus ? "a difference"
                                                                         : "a union";
      rewrite.notes.push_back(std::string(what) + " is " + std::string(keyword) + "(R, S)");
      rewrite.replaces = OperatorRewrite::Replaces::kName;
      rewrite.replacement = std::string(keyword);
      rewrite.proveByRun = true;
      return rewrite;
    }
    case OperatorMeaning::kDivide:
      rewrite.notes.push_back(
          "there is no division: R divided by S is minus(project(R, A), project(minus(product("
          "project(R, A), S), R), A)), with A the attributes of R that S lacks, first in R");
      return rewrite;
    case OperatorMeaning::kNone:
      return rewrite;
  }
  return rewrite;
}

namespace {

enum class SetOperation : uint8_t { kUnion, kMinus, kProduct, kIntersect, kDivide, kJoin };

struct InfixSign {
  SetOperation operation;
  TextSpan span;
};

// The signs written between two operands, outside any word: ∪ ∩ − ∖ × ÷ ⋈ and the ASCII ones.
constexpr std::pair<std::string_view, SetOperation> kInfixSigns[] = {
    {"\xE2\x88\xAA", SetOperation::kUnion},      // ∪
    {"\xE2\x88\xA9", SetOperation::kIntersect},  // ∩
    {"\xE2\x88\x92", SetOperation::kMinus},      // −
    {"\xE2\x88\x96", SetOperation::kMinus},      // ∖
    {"\xC3\x97", SetOperation::kProduct},        // ×
    {"\xC3\xB7", SetOperation::kDivide},         // ÷
    {"\xE2\x8B\x88", SetOperation::kJoin},       // ⋈
    {"-", SetOperation::kMinus},
    {"\\", SetOperation::kMinus},
    {"*", SetOperation::kProduct},
    {"+", SetOperation::kUnion},
};

// The words of SQL and of textbooks written between two operands.
constexpr std::pair<std::string_view, SetOperation> kInfixWords[] = {
    {"UNION", SetOperation::kUnion},  {"MINUS", SetOperation::kMinus},
    {"EXCEPT", SetOperation::kMinus}, {"INTERSECT", SetOperation::kIntersect},
    {"JOIN", SetOperation::kJoin},    {"TIMES", SetOperation::kProduct},
    {"X", SetOperation::kProduct},
};

class InfixReader {
 public:
  InfixReader(std::string_view text, const TableHeaderLookup& table, size_t at = 0)
      : text_(text), table_(table), at_(at) {}

  size_t At() const { return at_; }

  bool AtEnd() {
    SkipSpaces();
    return at_ == text_.size();
  }

  // A sign at the reading place, if one stands there.
  std::optional<InfixSign> Sign() {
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
          next != std::string_view::npos && next > length &&
          Upper(rest.substr(next, 4)) == "JOIN" &&
          (next + 4 == rest.size() || !std::isalpha(static_cast<unsigned char>(rest[next + 4])));
      if (joinNext) {
        const SetOperation operation =
            word == "CROSS" ? SetOperation::kProduct : SetOperation::kJoin;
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

  // An operand: a loaded table's name, or an application of an operator with its parentheses
  // balanced (quotes respected).
  std::optional<TextSpan> Operand() {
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

  // ON CONDITION after a join's right operand: the condition, when it is KEYWORD(...).
  std::optional<TextSpan> OnCondition() {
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

 private:
  void SkipSpaces() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  size_t WordLength() const {
    size_t end = at_;
    while (end < text_.size() && std::isalpha(static_cast<unsigned char>(text_[end]))) ++end;
    return end - at_;
  }
  InfixSign Took(SetOperation operation, size_t length) {
    const InfixSign sign{operation, {at_, at_ + length}};
    at_ += length;
    return sign;
  }
  bool IsNameByte(size_t i) const {
    const char c = text_[i];
    if (c == ' ' || c == '(' || c == ')' || c == ',' || c == '\'') return false;
    const std::string_view rest = text_.substr(i);
    return std::none_of(std::begin(kInfixSigns), std::end(kInfixSigns),
                        [&](const auto& sign) { return rest.starts_with(sign.first); });
  }
  // The end of the parenthesis opened at `open`, past its ")".
  std::optional<size_t> Balanced(size_t open) const {
    int depth = 0;
    std::optional<size_t> end;
    QueryLexer(text_, QuoteReading::kRelalg).From(open).ForEach([&](const QueryToken& token) {
      if (token.kind == TokenKind::kOpen) ++depth;
      if (token.kind == TokenKind::kClose && --depth == 0) end = token.span.end;
      return !end;
    });
    return end;
  }

  std::string_view text_;
  const TableHeaderLookup& table_;
  size_t at_ = 0;
};

std::string Applied(std::string_view keyword, std::string_view left, std::string_view right) {
  return std::string(keyword) + "(" + std::string(left) + ", " + std::string(right) + ")";
}

// "*" between two tables is the product in some books and the natural join in others; the two
// give the same rows only when no attribute name is shared, which is known when both operands
// are loaded tables.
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

constexpr std::string_view kStarNote =
    "* is the product in some books and the natural join in others, which differ where the "
    "operands share an attribute name: write product(A, B), or rename the shared names and "
    "select where they are equal";

}  // namespace

std::optional<InfixOperation> InfixOperationOf(std::string_view query,
                                               const TableHeaderLookup& table,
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
    const std::string_view rightText = query.substr(right->begin, right->size());
    std::optional<TextSpan> condition;
    if (sign->operation == SetOperation::kJoin) condition = reader.OnCondition();
    const bool firstSign = infix.written.empty();
    if (firstSign) {
      infix.place = sign->span;
      infix.written = std::string(query.substr(sign->span.begin, sign->span.size()));
    }
    auto setForm = [&](std::string form, std::string note = {}) {
      if (!firstSign) return;
      infix.form = std::move(form);
      if (!note.empty()) infix.notes.push_back(std::move(note));
    };
    switch (sign->operation) {
      case SetOperation::kUnion:
        setForm("union(A, B)");
        prefix = Applied("union", prefix, rightText);
        break;
      case SetOperation::kMinus:
        setForm("minus(A, B)");
        prefix = Applied("minus", prefix, rightText);
        break;
      case SetOperation::kProduct:
        setForm("product(A, B)");
        if (query.substr(sign->span.begin, sign->span.size()) == "*" &&
            !StarReadsAsProduct(prefix, rightText, table)) {
          certain = false;
          infix.notes.emplace_back(kStarNote);
        }
        prefix = Applied("product", prefix, rightText);
        break;
      case SetOperation::kIntersect:
        setForm("minus(A, minus(A, B))",
                "relalg has no intersection: A ∩ B is what A has and A minus B lacks");
        prefix = "minus(" + prefix + ", " + Applied("minus", prefix, rightText) + ")";
        break;
      case SetOperation::kDivide:
        setForm("with project, product and minus",
                "relalg has no division: A divided by B is minus(project(A, X), "
                "project(minus(product(project(A, X), B), A), X)), with X the attributes of A "
                "that B lacks, first in A");
        certain = false;
        break;
      case SetOperation::kJoin: {
        setForm("select(product(A, B), EQ(a,b))",
                "relalg has no join: a join is the product of the two tables, selected where "
                "the attributes meant to match are equal");
        std::string arguments(rightText);
        if (condition) {
          arguments += ", " + std::string(query.substr(condition->begin, condition->size()));
        }
        const OperatorRewrite rewrite =
            RewriteOperator(OperatorMeaning::kJoin, prefix, arguments, table, compiles);
        if (rewrite.replaces == OperatorRewrite::Replaces::kApplication) {
          prefix = rewrite.replacement;
        } else {
          certain = false;
        }
        break;
      }
    }
    infix.piece = {first->begin, condition ? condition->end : right->end};
  }
  if (infix.written.empty()) return std::nullopt;
  if (certain) infix.prefix = std::move(prefix);
  return infix;
}

namespace {

// The names of a projection's subscript ("name,rating") as a list of this language: "name, rating";
// nothing when a name is empty or could not be read back as itself.
std::optional<std::string> NamesWritten(std::string_view subscript) {
  std::string names;
  size_t at = 0;
  for (;;) {
    const size_t comma = subscript.find(',', at);
    const std::string_view name = Trimmed(subscript.substr(at, comma - at));
    if (name.empty() || name.find_first_of("()'") != std::string_view::npos) return std::nullopt;
    names += (names.empty() ? "" : ", ") + std::string(name);
    if (comma == std::string_view::npos) return names;
    at = comma + 1;
  }
}

// A selection's subscript written in this language: the conditions written as on paper in their
// prefix form, the rest as it stands; nothing when a slip has no certain prefix form.
std::optional<std::string> ConditionWritten(std::string_view subscript, size_t longest,
                                            int deepest) {
  std::string written;
  size_t at = 0;
  for (const NotationSlip& slip : NotationSlips(subscript, 0, longest, deepest)) {
    if (slip.prefix.empty()) return std::nullopt;
    written += subscript.substr(at, slip.piece.begin - at);
    written += slip.prefix;
    at = slip.piece.end;
  }
  written += subscript.substr(at);
  return written;
}

// Whether the text has an operator of textbook notation with a subscript: "_" after a word, or a
// Greek letter of one. Most queries have neither, and are not read again.
bool MayHoldSubscript(std::string_view text) {
  return text.find('_') != std::string_view::npos ||
         text.find("\xCF\x80") != std::string_view::npos ||
         text.find("\xCF\x83") != std::string_view::npos ||
         text.find("\xCF\x81") != std::string_view::npos;
}

bool IsKeyword(std::string_view name) {
  return std::find(kOperatorKeywords.begin(), kOperatorKeywords.end(), name) !=
         kOperatorKeywords.end();
}

// A query written with the operators of textbook notation, read whole and written in this
// language. Operands are tables, parenthesised queries, applications of this language's operators
// (their lists, targets and conditions kept as written) or of other names for them, and chains of
// set operators between operands; each operator of textbook notation takes its subscript and one
// parenthesised operand. The reading keeps a stack of the parentheses it is inside, one frame
// each: no recursion on the text.
class TextbookReader {
 public:
  TextbookReader(std::string_view text, const TableHeaderLookup& table, size_t longest, int deepest,
                 bool withSubscript)
      : text_(text),
        table_(table),
        longest_(longest),
        deepest_(deepest),
        withSubscript_(withSubscript) {}

  std::optional<TextbookQuery> Read() {
    frames_.push_back({.kind = Frame::Kind::kTop});
    size_t i = 0;
    for (;;) {
      while (i < text_.size() && text_[i] == ' ') ++i;
      Frame& frame = frames_.back();
      if (i == text_.size()) break;
      const char c = text_[i];
      if (frame.raw && c != ',' && c != ')') {
        if (!SkipRaw(i)) return std::nullopt;
        continue;
      }
      if (c == ',') {
        if (frame.kind != Frame::Kind::kApplied || !EndArgument(frame, i)) return std::nullopt;
        frame.argumentBegin = ++i;
        continue;
      }
      if (c == ')') {
        if (frame.kind == Frame::Kind::kTop || frame.bare || !EndArgument(frame, i)) {
          return std::nullopt;
        }
        frame.span.end = static_cast<uint32_t>(++i);
        const std::optional<size_t> value = Complete(frame);
        frames_.pop_back();
        if (!value || !DeliverUp(*value)) return std::nullopt;
        continue;
      }
      if (!frame.ExpectsOperand()) {
        if (!ReadSign(frame, i)) return std::nullopt;
        continue;
      }
      if (!ReadOperand(frame, i)) return std::nullopt;
    }
    Frame& top = frames_.back();
    if (frames_.size() != 1 || !EndArgument(top, text_.size()) ||
        (withSubscript_ && subscripted_ == 0)) {
      return std::nullopt;
    }
    const std::optional<size_t> root =
        top.arguments.size() == 1 ? top.arguments[0].value : std::nullopt;
    if (!root || values_[*root].changes == 0) return std::nullopt;
    // The smallest piece that holds every change: the fix leaves the rest as written.
    const size_t changes = values_[*root].changes;
    size_t best = *root;
    for (size_t v = 0; v < values_.size(); ++v) {
      if (values_[v].changes == changes && values_[v].span.size() < values_[best].span.size()) {
        best = v;
      }
    }
    TextbookQuery query = std::move(first_);
    query.piece = values_[best].span;
    query.query = std::move(values_[best].text);
    if (!uncertain_.empty()) query.uncertain = std::move(uncertain_);
    return query;
  }

 private:
  // A table expression read: as this language writes it, where it stands, and how many
  // operators of other notations it holds.
  struct Value {
    std::string text;
    TextSpan span;
    size_t changes;
    bool unknown = false;  // a name of no loaded table: a misspelt table, or an attribute
  };
  struct Argument {
    TextSpan span;
    std::optional<size_t> value;  // when the argument reads as a table expression
  };
  struct Frame {
    enum class Kind : uint8_t { kTop, kGroup, kSubscripted, kApplied } kind;
    OperatorMeaning meaning = OperatorMeaning::kNone;  // kSubscripted; kApplied by another name
    std::string_view keyword = {};                     // kApplied: this language's keyword
    std::string subscript = {};                        // kSubscripted, in this language
    TextSpan span = {};
    std::vector<Argument> arguments = {};
    // The argument being read: a chain of operands, the sign that waits for its right operand,
    // or text that reads as no table expression (a list, a target, a condition).
    size_t argumentBegin = 0;
    std::optional<size_t> chain = {};
    std::optional<SetOperation> sign = {};
    bool star = false;  // the sign is "*"
    bool raw = false;
    // kSubscripted: the operand is the next operator of textbook notation, in no parentheses of
    // its own (π_title σ_year>1970(Film)), and the frame ends with it.
    bool bare = false;
    bool ExpectsOperand() const { return !chain || sign; }
  };

  size_t Add(std::string text, TextSpan span, size_t changes, bool asWritten = true) {
    // A piece with no change is kept as written, spaces and all.
    if (changes == 0 && asWritten) text = std::string(text_.substr(span.begin, span.size()));
    values_.push_back({std::move(text), span, changes});
    return values_.size() - 1;
  }
  std::string_view Written(TextSpan span) const { return text_.substr(span.begin, span.size()); }

  // Text that reads as no table expression: in an application's argument it is kept as written,
  // anywhere else the reading gives up.
  bool GiveUpOrRaw(Frame& frame) {
    if (frame.kind != Frame::Kind::kApplied) return false;
    frame.raw = true;
    return true;
  }
  // Past one piece of an argument kept as written: a quoted text, a parenthesis with all it holds,
  // or one byte.
  bool SkipRaw(size_t& i) const {
    if (text_[i] == '\'') {
      const size_t close = text_.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
    } else if (text_[i] == '(') {
      const std::optional<size_t> close = GroupEnd(i);
      if (!close) return false;
      i = *close + 1;
    } else {
      ++i;
    }
    return true;
  }
  // The ")" that closes the "(" at `open`, quotes respected.
  std::optional<size_t> GroupEnd(size_t open) const {
    int depth = 0;
    for (size_t i = open; i < text_.size(); ++i) {
      if (text_[i] == '\'') {
        i = text_.find('\'', i + 1);
        if (i == std::string_view::npos) return std::nullopt;
      } else if (text_[i] == '(') {
        ++depth;
      } else if (text_[i] == ')' && --depth == 0) {
        return i;
      }
    }
    return std::nullopt;
  }

  // Letters, digits and "_", of any alphabet.
  static bool IsWord(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return std::isalnum(byte) || byte == '_' || byte >= 0x80;
    });
  }

  // A byte of a name: not a space, a parenthesis, a comma, a quote, nor a sign of a set operator.
  bool IsNameByte(size_t i) const {
    const char c = text_[i];
    if (c == ' ' || c == '(' || c == ')' || c == ',' || c == '\'') return false;
    const std::string_view rest = text_.substr(i);
    return std::none_of(std::begin(kInfixSigns), std::end(kInfixSigns),
                        [&](const auto& sign) { return rest.starts_with(sign.first); });
  }

  bool Push(Frame frame) {
    if (frames_.size() > static_cast<size_t>(deepest_)) return false;
    frames_.push_back(std::move(frame));
    return true;
  }

  bool EndArgument(Frame& frame, size_t end) {
    const TextSpan span(frame.argumentBegin, end);
    const std::string_view written = Trimmed(Written(span));
    const size_t lead = Written(span).find_first_not_of(' ');
    const TextSpan trimmed =
        written.empty() ? span : TextSpan(span.begin + lead, span.begin + lead + written.size());
    if (written.empty() || (!frame.raw && frame.sign)) return false;
    frame.arguments.push_back({trimmed, frame.raw ? std::nullopt : frame.chain});
    frame.chain.reset();
    frame.raw = false;
    return true;
  }

  // The operand `value` read in the innermost frame, which it completes when that frame is bare
  // (and so on outwards).
  bool DeliverUp(size_t value) {
    while (frames_.back().bare) {
      Frame& frame = frames_.back();
      frame.arguments.push_back({values_[value].span, value});
      frame.span.end = values_[value].span.end;
      const std::optional<size_t> done = Complete(frame);
      frames_.pop_back();
      if (!done) return false;
      value = *done;
    }
    return Deliver(frames_.back(), value);
  }

  // The operand `value` read in `frame`: the chain's first, or the right one of its sign.
  bool Deliver(Frame& frame, size_t value) {
    if (!frame.ExpectsOperand()) return GiveUpOrRaw(frame);
    if (!frame.chain) {
      frame.chain = value;
      return true;
    }
    const Value& left = values_[*frame.chain];
    const Value& right = values_[value];
    std::string text;
    switch (*frame.sign) {
      case SetOperation::kUnion:
        text = Applied("union", left.text, right.text);
        break;
      case SetOperation::kMinus:
        text = Applied("minus", left.text, right.text);
        break;
      case SetOperation::kProduct:
        if (frame.star && !StarReadsAsProduct(Written(left.span), Written(right.span), table_)) {
          uncertain_ = std::string(kStarNote);
        }
        text = Applied("product", left.text, right.text);
        break;
      case SetOperation::kIntersect:
        text = "minus(" + left.text + ", " + Applied("minus", left.text, right.text) + ")";
        break;
      case SetOperation::kDivide:
      case SetOperation::kJoin:
        return false;
    }
    if (text.size() > longest_) return false;
    frame.chain =
        Add(std::move(text), {left.span.begin, right.span.end}, left.changes + right.changes + 1);
    frame.sign.reset();
    return true;
  }

  bool ReadSign(Frame& frame, size_t& i) {
    InfixReader reader(text_, table_, i);
    const std::optional<InfixSign> sign = reader.Sign();
    if (!sign || sign->operation == SetOperation::kDivide ||
        sign->operation == SetOperation::kJoin) {
      return GiveUpOrRaw(frame);
    }
    frame.sign = sign->operation;
    frame.star = Written(sign->span) == "*";
    i = reader.At();
    return true;
  }

  bool ReadOperand(Frame& frame, size_t& i) {
    if (text_[i] == '(') {
      ++i;
      return Push({.kind = Frame::Kind::kGroup, .span = {i - 1, i}, .argumentBegin = i});
    }
    if (std::optional<bool> read = ReadSubscripted(i)) return *read;
    size_t end = i;
    while (end < text_.size() && IsNameByte(end)) ++end;
    const bool signAsName = end == i;
    if (signAsName) {
      // ∪(A, B): a sign of set theory written as a function's name.
      for (const auto& [sign, operation] : kInfixSigns) {
        if (text_.substr(i).starts_with(sign)) end = i + sign.size();
      }
    }
    const std::string_view name = text_.substr(i, end - i);
    if (end < text_.size() && text_[end] == '(' && !name.empty()) {
      const bool keyword = IsKeyword(name);
      const OperatorMeaning meaning = keyword ? OperatorMeaning::kNone : MeaningOfOperator(name);
      if (keyword || meaning != OperatorMeaning::kNone) {
        const size_t begin = i;
        i = end + 1;
        return Push({.kind = Frame::Kind::kApplied,
                     .meaning = meaning,
                     .keyword = keyword ? name : std::string_view(),
                     .span = {begin, i},
                     .argumentBegin = i});
      }
    } else if (!name.empty() && !signAsName && (table_(name) != nullptr || IsWord(name))) {
      // A word that names no table is kept too: the query written anew is then a note, and the
      // name's own finding says what it meant.
      const size_t value = Add(std::string(name), {i, end}, 0);
      values_[value].unknown = table_(name) == nullptr;
      i = end;
      return DeliverUp(value);
    }
    return GiveUpOrRaw(frame);
  }

  // π, σ or ρ with a subscript at `i` (π_title, σ_year>1970, π city, ρ_P(a, b)), read up to the
  // "(" of its operand, which is the first parenthesis after it that no "(" follows: a frame
  // for its operand, and true. False when its subscript cannot be written in this language;
  // nothing when no such operator stands there.
  std::optional<bool> ReadSubscripted(size_t& i) {
    static constexpr std::pair<std::string_view, OperatorMeaning> kHeads[] = {
        {"\xCF\x80", OperatorMeaning::kProject}, {"\xCF\x83", OperatorMeaning::kSelect},
        {"\xCF\x81", OperatorMeaning::kRename},  {"pi", OperatorMeaning::kProject},
        {"sigma", OperatorMeaning::kSelect},     {"rho", OperatorMeaning::kRename},
    };
    const std::string_view rest = text_.substr(i);
    // A table named pi_data is that table.
    size_t nameEnd = i;
    while (nameEnd < text_.size() && IsNameByte(nameEnd)) ++nameEnd;
    if (table_(text_.substr(i, nameEnd - i)) != nullptr) return std::nullopt;
    OperatorMeaning meaning = OperatorMeaning::kNone;
    size_t start = 0;
    for (const auto& [head, means] : kHeads) {
      const bool greek = head.front() == '\xCF';
      if (rest.size() <= head.size() || Upper(rest.substr(0, head.size())) != Upper(head)) continue;
      if (rest[head.size()] == '_') {
        start = head.size() + 1;
      } else if (greek && rest[head.size()] == ' ') {
        // π city (Member): the subscript after a space, where π (city, Member) is an application.
        start = rest.find_first_not_of(' ', head.size());
        if (start == std::string_view::npos || rest[start] == '(') return std::nullopt;
      } else {
        continue;
      }
      meaning = means;
      break;
    }
    if (meaning == OperatorMeaning::kNone) return std::nullopt;
    // The operand's "(": past every parenthesis of the subscript (EQ(a,1), P(a, b)).
    size_t operand = std::string_view::npos;
    for (size_t at = start; at < rest.size() && operand == std::string_view::npos;) {
      if (rest[at] == '\'') {
        at = rest.find('\'', at + 1);
        if (at == std::string_view::npos) return std::nullopt;
        ++at;
      } else if (rest[at] == ')') {
        return std::nullopt;
      } else if (rest[at] == '(') {
        const std::optional<size_t> close = GroupEnd(i + at);
        if (!close) return std::nullopt;
        const size_t next = rest.find_first_not_of(' ', *close - i + 1);
        if (next == std::string_view::npos || rest[next] != '(') operand = at;
        at = *close - i + 1;
      } else {
        ++at;
      }
    }
    if (operand == std::string_view::npos) return std::nullopt;
    // π_title σ_year>1970(Film): the next operator of textbook notation ends the subscript and
    // is the operand, with no parentheses around it.
    const size_t inner = NextHead(rest.substr(0, operand), start);
    const bool bare = inner != std::string_view::npos;
    if (bare) operand = inner;
    std::string_view subscript = Trimmed(rest.substr(start, operand - start));
    if (subscript.size() >= 2 && subscript.front() == '{' && subscript.back() == '}') {
      subscript = Trimmed(subscript.substr(1, subscript.size() - 2));
    }
    if (subscript.empty()) return false;
    std::optional<std::string> written;
    std::string form;
    if (meaning == OperatorMeaning::kProject) {
      written = NamesWritten(subscript);
      if (written) form = "project(TABLE, " + *written + ")";
    } else if (meaning == OperatorMeaning::kSelect) {
      written = ConditionWritten(subscript, longest_, deepest_);
      if (written) form = "select(TABLE, " + *written + ")";
    } else if (StartsAsTarget(subscript, table_)) {
      written = std::string(subscript);
      form = "rename(TABLE, " + *written + ")";
    } else if (IsWord(subscript) && table_(subscript) == nullptr) {
      // ρ_M(Member): the table renamed alone, its attributes keeping their names, which the
      // operand's header gives when the operand is a table.
      written = std::string(subscript);
      form = "rename(TABLE, " + *written + "(NAMES))";
    }
    if (!written) return false;
    if (subscripted_++ == 0) {
      const std::string_view head = Trimmed(rest.substr(0, operand));
      first_.place = TextSpan(i, i + head.size());
      first_.written = std::string(head);
      first_.form = std::move(form);
      first_.generalForm = meaning == OperatorMeaning::kProject  ? "project(TABLE, NAMES)"
                           : meaning == OperatorMeaning::kSelect ? "select(TABLE, CONDITION)"
                                                                 : "rename(TABLE, NEWNAME(NAMES))";
    }
    const size_t begin = i;
    i += bare ? operand : operand + 1;
    return Push({.kind = Frame::Kind::kSubscripted,
                 .meaning = meaning,
                 .subscript = std::move(*written),
                 .span = {begin, i},
                 .argumentBegin = i,
                 .bare = bare});
  }

  // Where an operator of textbook notation with its subscript starts in `text` after `from`,
  // after a space and outside quotes and parentheses; npos for none.
  static size_t NextHead(std::string_view text, size_t from) {
    int depth = 0;
    for (size_t at = from; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '\'') {
        at = text.find('\'', at + 1);
        if (at == std::string_view::npos) return at;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      } else if (depth == 0 && at > from && text[at - 1] == ' ') {
        const std::string_view rest = text.substr(at);
        for (std::string_view head : {"\xCF\x80", "\xCF\x83", "\xCF\x81"}) {
          if (rest.starts_with(head) && rest.size() > 2 && (rest[2] == '_' || rest[2] == ' ')) {
            return at;
          }
        }
        for (std::string_view head : {"pi_", "sigma_", "rho_"}) {
          if (rest.size() > head.size() && Upper(rest.substr(0, head.size())) == Upper(head)) {
            return at;
          }
        }
      }
    }
    return std::string_view::npos;
  }

  // The table expression a frame closed by its ")" (or the text's end) reads as.
  std::optional<size_t> Complete(const Frame& frame) {
    const std::vector<Argument>& arguments = frame.arguments;
    auto value = [&](size_t a) -> const Value* {
      return a < arguments.size() && arguments[a].value ? &values_[*arguments[a].value] : nullptr;
    };
    // The arguments from the `from`th on, as written.
    auto rest = [&](size_t from) {
      return std::string(Written({arguments[from].span.begin, arguments.back().span.end}));
    };
    std::string text;
    size_t changes = 0;
    const Value* first = value(0);
    switch (frame.kind) {
      case Frame::Kind::kTop:
        return std::nullopt;
      case Frame::Kind::kGroup:
        if (arguments.size() != 1 || first == nullptr) return std::nullopt;
        return Add(first->text, frame.span, first->changes, false);
      case Frame::Kind::kSubscripted: {
        if (arguments.size() != 1 || first == nullptr) return std::nullopt;
        const std::string_view keyword = frame.meaning == OperatorMeaning::kProject  ? "project"
                                         : frame.meaning == OperatorMeaning::kSelect ? "select"
                                                                                     : "rename";
        std::string subscript = frame.subscript;
        if (frame.meaning == OperatorMeaning::kRename && subscript.back() != ')') {
          const TableHeader* header = first->unknown ? nullptr : table_(first->text);
          if (header == nullptr) return std::nullopt;
          std::vector<std::string> names;
          for (const Table::attrData& attribute : *header) {
            if (!WritableName(attribute.name)) return std::nullopt;
            names.push_back(attribute.name);
          }
          subscript += "(";
          for (size_t n = 0; n < names.size(); ++n) subscript += (n == 0 ? "" : ", ") + names[n];
          subscript += ")";
        }
        text = Applied(keyword, first->text, subscript);
        changes = first->changes + 1;
        break;
      }
      case Frame::Kind::kApplied: {
        std::string_view keyword = frame.keyword;
        const OperatorMeaning meaning = frame.meaning;
        const bool binary =
            keyword == "union" || keyword == "minus" || keyword == "product" ||
            meaning == OperatorMeaning::kUnion || meaning == OperatorMeaning::kMinus ||
            meaning == OperatorMeaning::kProduct || meaning == OperatorMeaning::kIntersect;
        if (binary) {
          const Value* second = value(1);
          if (arguments.size() != 2 || first == nullptr || second == nullptr) return std::nullopt;
          changes = first->changes + second->changes + (keyword.empty() ? 1 : 0);
          if (meaning == OperatorMeaning::kIntersect) {
            text =
                "minus(" + first->text + ", " + Applied("minus", first->text, second->text) + ")";
            break;
          }
          if (keyword.empty()) {
            keyword = meaning == OperatorMeaning::kUnion   ? "union"
                      : meaning == OperatorMeaning::kMinus ? "minus"
                                                           : "product";
          }
          text = Applied(keyword, first->text, second->text);
          break;
        }
        if (keyword.empty()) {
          if (meaning != OperatorMeaning::kProject && meaning != OperatorMeaning::kSelect &&
              meaning != OperatorMeaning::kRename) {
            return std::nullopt;
          }
          keyword = meaning == OperatorMeaning::kProject  ? "project"
                    : meaning == OperatorMeaning::kSelect ? "select"
                                                          : "rename";
        }
        if (arguments.size() < 2) return std::nullopt;
        // Another name for this language's operator is a change of its own.
        const size_t renamed = frame.keyword.empty() ? 1 : 0;
        const Value* last = value(arguments.size() - 1);
        // π(city, Member): the name of a table is the table, wherever it stands.
        if (first != nullptr && first->unknown && renamed == 1 && last != nullptr &&
            last != first && !last->unknown) {
          first = nullptr;
        }
        if (first != nullptr) {
          text = Applied(keyword, first->text, rest(1));
          changes = first->changes + renamed;
        } else if (renamed == 1 && last != nullptr) {
          // σ(CONDITION, R), π(a, b, R), ρ(T(a, b), R): the subscript first, the table last.
          text = Applied(
              keyword, last->text,
              Written({arguments.front().span.begin, arguments[arguments.size() - 2].span.end}));
          changes = last->changes + 1;
        } else {
          return std::nullopt;
        }
        break;
      }
    }
    if (text.size() > longest_) return std::nullopt;
    return Add(std::move(text), frame.span, changes);
  }

  std::string_view text_;
  const TableHeaderLookup& table_;
  size_t longest_;
  int deepest_;
  std::vector<Frame> frames_;
  std::vector<Value> values_;
  bool withSubscript_;
  std::string uncertain_;  // why no reading is certain
  size_t subscripted_ = 0;
  TextbookQuery first_;
};

}  // namespace

std::optional<TextbookQuery> TextbookQueryOf(std::string_view text, const TableHeaderLookup& table,
                                             size_t longest, int deepest) {
  if (text.size() > longest || !MayHoldSubscript(text)) return std::nullopt;
  return TextbookReader(text, table, longest, deepest, true).Read();
}

std::optional<TextbookQuery> OtherNotationsOf(std::string_view text, const TableHeaderLookup& table,
                                              size_t longest, int deepest) {
  if (text.size() > longest) return std::nullopt;
  return TextbookReader(text, table, longest, deepest, false).Read();
}
