// Operators of relational algebra written as other notations spell them (join, intersect, divide,
// sigma, pi, rho and their Greek letters, cross, difference and the signs of set theory written
// before their operands), and the query that writes them in this language.
#include <algorithm>
#include <cctype>

#include "check/other_notations.h"
#include "check/query_lexer.h"
#include "check/written_by_meaning.h"
#include "eval/row_algorithms.h"
#include "query/operators.h"

namespace other_notation {

// Folds case byte by byte, so "Join" and "JOIN" compare equal in MeaningOfOperator.
std::string Upper(std::string_view word) {
  std::string upper(word);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // the bytes of a UTF-8 letter can be where char is signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Strips spaces only, not tabs or newlines. The result is a view into the caller's text and must
// not outlive it; text of spaces alone comes back empty.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool WritableName(std::string_view name) {
  // The empty test comes first because front() and back() are undefined on an empty view. A space
  // inside a name is accepted: "Due Date" passes, " Due" and "a,b" do not.
  return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
         name.find_first_of(",()'") == std::string_view::npos;
}

bool IsKeyword(std::string_view name) {
  return std::find(kOperatorKeywords.begin(), kOperatorKeywords.end(), name) !=
         kOperatorKeywords.end();
}

// Splits at a comma outside all parentheses, the last such comma if `last` is set and otherwise
// the first. "title, f(a, b), R" gives "title" and "f(a, b), R" by the first, "title, f(a, b)" and
// "R" by the last. Both parts are trimmed views into `text`; without such a comma the result is
// empty.
std::optional<std::pair<std::string_view, std::string_view>> SplitAtTopComma(std::string_view text,
                                                                             bool last) {
  int depth = 0;
  size_t comma = std::string_view::npos;
  QueryLexer(text, QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kOpen) ++depth;
    if (token.kind == TokenKind::kClose) --depth;
    // Depth must be exactly 0, so after an unmatched closing parenthesis, as in "R), S", it is -1
    // and the comma does not count.
    if (token.kind == TokenKind::kComma && depth == 0) comma = token.span.begin;
    // With `last` set, each later top-level comma overwrites the one before; otherwise the
    // callback returns false once the first is found.
    return last || comma == std::string_view::npos;
  });
  if (comma == std::string_view::npos) return std::nullopt;
  auto trim = [](std::string_view part) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    return part;
  };
  // A comma at the very end is fine: substr at the text's length yields an empty second part, so
  // callers may meet empty parts.
  return std::pair{trim(text.substr(0, comma)), trim(text.substr(comma + 1))};
}

// The text before the first parenthesis must match a condition keyword exactly, so a leading space
// or a missing parenthesis makes this false.
bool StartsAsCondition(std::string_view text) {
  const size_t open = text.find('(');
  return open != std::string_view::npos &&
         std::find(kConditionKeywords.begin(), kConditionKeywords.end(), text.substr(0, open)) !=
             kConditionKeywords.end();
}

// Looks only at the start: a known table, or an operator of this language or another notation
// before the first parenthesis. The arguments are not checked, so true does not mean that the
// expression evaluates.
bool StartsAsTableExpression(std::string_view text, const TableHeaderLookup& table) {
  if (table(text) != nullptr) return true;
  const size_t open = text.find('(');
  if (open == std::string_view::npos) return false;
  const std::string_view name = text.substr(0, open);
  return std::find(kOperatorKeywords.begin(), kOperatorKeywords.end(), name) !=
             kOperatorKeywords.end() ||
         MeaningOfOperator(name) != OperatorMeaning::kNone;
}

bool StartsAsTarget(std::string_view text, const TableHeaderLookup& table) {
  const size_t open = text.find('(');
  // Testing `open` first also guarantees that the text is not empty when back() is called.
  if (open == std::string_view::npos || open == 0 || text.back() != ')') return false;
  const std::string_view name = text.substr(0, open);
  // T(a, b) has the same shape as a condition or an operator's application, so a target is what
  // remains once known tables, conditions and operators are ruled out.
  return table(name) == nullptr && table(text) == nullptr && !StartsAsCondition(text) &&
         std::find(kOperatorKeywords.begin(), kOperatorKeywords.end(), name) ==
             kOperatorKeywords.end() &&
         MeaningOfOperator(name) == OperatorMeaning::kNone;
}

// Replaces the operator together with its arguments, where kName replaces the operator's name
// alone. It leaves proveByRun untouched, so a caller that needs it sets it separately.
void WriteAnew(OperatorRewrite& rewrite, std::string text) {
  rewrite.replaces = OperatorRewrite::Replaces::kApplication;
  rewrite.replacement = std::move(text);
}

namespace {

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
    // When the second argument is not a known table, only the note is given and no replacement.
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
    // `right` holds everything after the first argument. For π(title, year, R) it is "year, R",
    // split at its last comma into "year" and "R", which gives project(R, title, year).
    const auto split = SplitAtTopComma(right, true);
    const std::string_view last = split ? split->second : Trimmed(right);
    if (!last.empty() && StartsAsTableExpression(last, table) && !StartsAsCondition(left)) {
      std::string names(Trimmed(left));
      // An empty middle part is skipped, since it would leave two commas in a row in the list of
      // names.
      if (split && !split->first.empty()) names += ", " + std::string(split->first);
      WriteAnew(rewrite, "project(" + std::string(last) + ", " + names + ")");
      // The names have not been compared with the table's header here, so the rewrite is marked to
      // be proved by running it.
      rewrite.proveByRun = true;
    }
    return;
  }
  // Anything else but a table first, and the operator renamed alone still fails.
  if (!StartsAsTableExpression(left, table)) return;
  // The table already comes first, so the arguments keep their order and only the operator's name
  // changes.
  rewrite.replaces = OperatorRewrite::Replaces::kName;
  rewrite.replacement = std::string(keyword);
}

}  // namespace

}  // namespace other_notation

// Signs are compared as exact UTF-8 bytes, words without regard to case. This language's own
// words, such as minus or union, give kNone here; StartsAsTableExpression finds those through
// kOperatorKeywords.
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
  const std::string upper = other_notation::Upper(name);
  if (upper == "SIGMA") return OperatorMeaning::kSelect;
  if (upper == "PI") return OperatorMeaning::kProject;
  if (upper == "RHO") return OperatorMeaning::kRename;
  if (upper == "JOIN" || upper == "NATURAL_JOIN" || upper == "NATURALJOIN") {
    return OperatorMeaning::kJoin;
  }
  // Kept apart from kJoin because RewriteJoin writes a join without a condition as a natural join,
  // but writes nothing for a theta join that lacks one.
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

// Each meaning but kNone adds a note, whether or not a replacement can be written, so a caller
// must expect notes alone.
OperatorRewrite RewriteOperator(OperatorMeaning meaning, std::string_view left,
                                std::string_view right, const TableHeaderLookup& table,
                                const ConditionCompiles& compiles) {
  OperatorRewrite rewrite;
  // Null when `left` is not a table's name, for instance when it is a nested query.
  const TableHeader* first = table(left);
  switch (meaning) {
    case OperatorMeaning::kSelect:
    case OperatorMeaning::kProject:
    case OperatorMeaning::kRename:
      other_notation::RewriteUnaryOperator(rewrite, meaning, left, right, table);
      return rewrite;
    case OperatorMeaning::kJoin:
    case OperatorMeaning::kThetaJoin:
      other_notation::RewriteJoin(rewrite, meaning, left, first, right, table, compiles);
      return rewrite;
    case OperatorMeaning::kIntersect: {
      rewrite.notes.push_back("an intersection is minus(R, minus(R, S))");
      const TableHeader* second = table(right);
      const bool tables = first != nullptr && second != nullptr;
      // Of two queries, only an evaluation knows whether their headers agree.
      const bool queries =
          !tables && !other_notation::SplitAtTopComma(right) &&
          other_notation::StartsAsTableExpression(other_notation::Trimmed(left), table) &&
          other_notation::StartsAsTableExpression(other_notation::Trimmed(right), table);
      // Two named tables are compared by header here, and if their kinds differ nothing is
      // written. A table paired with a query counts as `queries`.
      if ((tables && HaveSameKinds(*first, *second)) || queries) {
        const std::string a(other_notation::Trimmed(left)), b(other_notation::Trimmed(right));
        // With R = {1, 2, 3} and S = {2, 3, 4}, the inner minus leaves {1} and the outer one {2,
        // 3}. The text of the first operand is written twice.
        other_notation::WriteAnew(rewrite, "minus(" + a + ", minus(" + a + ", " + b + "))");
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
      // The operands are not examined at all, so only a run can show that the renamed operator
      // accepts them.
      rewrite.proveByRun = true;
      return rewrite;
    }
    case OperatorMeaning::kDivide:
      // Only a note, never a replacement. With R = {(x,1), (x,2), (y,1)} and S = {1, 2}, the
      // product adds the pair (y,2) that R lacks, so y is removed and x remains. A must come first
      // in R so that the product's columns line up with R's in the inner minus.
      rewrite.notes.push_back(
          "there is no division: R divided by S is minus(project(R, A), project(minus(product("
          "project(R, A), S), R), A)), with A the attributes of R that S lacks, first in R");
      return rewrite;
    case OperatorMeaning::kNone:
      return rewrite;
  }
  return rewrite;
}
