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
  if (name == "\xE2\x88\xAA") return OperatorMeaning::kUnion;      // ∪
  if (name == "\xE2\x88\xA9") return OperatorMeaning::kIntersect;  // ∩
  if (name == "\xE2\x88\x92" || name == "\xE2\x88\x96") return OperatorMeaning::kMinus;  // − ∖
  if (name == "\xC3\x97") return OperatorMeaning::kProduct;         // ×
  if (name == "\xC3\xB7") return OperatorMeaning::kDivide;          // ÷
  if (name == "\xE2\x8B\x88") return OperatorMeaning::kJoin;       // ⋈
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
std::optional<std::pair<std::string_view, std::string_view>> SplitAtTopComma(
    std::string_view text, bool last = false) {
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
  InfixReader(std::string_view text, const TableHeaderLookup& table) : text_(text), table_(table) {}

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
      const bool joinNext = next != std::string_view::npos && next > length &&
                            Upper(rest.substr(next, 4)) == "JOIN" &&
                            (next + 4 == rest.size() ||
                             !std::isalpha(static_cast<unsigned char>(rest[next + 4])));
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
    bool quoted = false;
    for (size_t i = open; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '\'') quoted = !quoted;
      if (quoted) continue;
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return i + 1;
    }
    return std::nullopt;
  }

  std::string_view text_;
  const TableHeaderLookup& table_;
  size_t at_ = 0;
};

std::string Applied(std::string_view keyword, std::string_view left, std::string_view right) {
  return std::string(keyword) + "(" + std::string(left) + ", " + std::string(right) + ")";
}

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
