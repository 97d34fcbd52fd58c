// Table names and operator names: a piece that names no table, an operator that is no keyword
// (one of another notation among them).
#include <cctype>

#include "check/lint_families.h"
#include "check/written_by_meaning.h"
#include "query/operators.h"

namespace {

// The application `node` from its name to its closing ")", which a fix that writes it anew
// replaces; empty when that ")" is missing.
std::optional<TextSpan> ApplicationSpan(const QueryTree& tree, const QueryNode& node) {
  if (node.right.end >= tree.Text().size() || tree.Text()[node.right.end] != ')') {
    return std::nullopt;
  }
  return TextSpan(node.name.begin, node.right.end + 1);
}

void OperatorByMeaning(QueryLint& lint, const QueryNode& node, OperatorMeaning meaning,
                       Extra& extra, bool& provenOverHeaders) {
  OperatorRewrite rewrite = RewriteOperator(
      meaning, lint.Text(node.left), lint.Text(node.right),
      [&](std::string_view name) { return lint.LoadedTable(name); },
      [&](std::string_view condition, const TableHeader& header) {
        return lint.CompilesAgainst(condition, header);
      });
  extra.notes = std::move(rewrite.notes);
  const std::optional<TextSpan> whole = ApplicationSpan(lint.tree, node);
  std::optional<TextSpan> replaced;
  if (rewrite.replaces == OperatorRewrite::Replaces::kName) {
    replaced = node.name;
  } else if (rewrite.replaces == OperatorRewrite::Replaces::kApplication) {
    replaced = whole;
  }
  if (!replaced) return;
  Fix fix = QueryFix(*replaced, rewrite.replacement);
  if (!rewrite.proveByRun) {
    extra.fixes.push_back(std::move(fix));
    return;
  }
  // Operands that are queries: only the mended line's evaluation shows that it runs, or, with
  // another operator of other notations in them, the line with every one written anew.
  std::string mended(lint.tree.Text());
  mended.replace(replaced->begin, replaced->size(), rewrite.replacement);
  if (lint.OfferIfRuns(mended, std::move(fix), extra, provenOverHeaders)) return;
  OfferEveryNotationMended(lint, {0, lint.tree.Text().size()}, node.name, extra, provenOverHeaders);
}

}  // namespace

void LintNoTable(QueryLint& lint, const QueryNode& node) {
  std::string_view text = lint.Text(node.span);
  if (text.empty()) {
    lint.ReportFailing(node, true, FindingId::kEmptyArgument, node.span, {});
    return;
  }
  Extra extra;
  std::string_view trimmed = TrimSpaceLike(text);
  if (trimmed != text &&
      std::find(lint.tableNames.begin(), lint.tableNames.end(), trimmed) != lint.tableNames.end()) {
    extra.notes.push_back(std::string(HasOtherWhiteSpace(text) ? "the white space" : "the space") +
                          " beside the name is part of it");
    extra.fixes.push_back(QueryFix(node.span, std::string(trimmed)));
  } else if (OfferReading(lint.ReadName(trimmed, lint.tableNames), node.span, extra)) {
  } else if (!lint.tableNames.empty()) {
    std::vector<std::string> names(
        lint.tableNames.begin(),
        lint.tableNames.begin() + std::min<size_t>(lint.tableNames.size(), 10));
    extra.notes.push_back("the tables are " + QuotedList(names));
  }
  if (trimmed.find('(') != std::string_view::npos) {
    extra.notes.push_back("an operator application needs two arguments separated by a comma");
  }
  lint.ReportFailing(node, true, FindingId::kUnknownTable, node.span, {Quoted(text)},
                     std::move(extra));
}

void LintUnknownOperator(QueryLint& lint, const QueryNode& node) {
  std::string_view name = lint.Text(node.name);
  Extra extra;
  std::vector<std::string> operators(kOperatorKeywords.begin(), kOperatorKeywords.end());
  const OperatorMeaning meaning = MeaningOfOperator(name);
  // SELECT name FROM R: SQL, where the keyword is no application; re-casing it alone would
  // leave a query relalg cannot read either.
  const std::string_view text = lint.tree.Text();
  const size_t open = text.find_first_not_of(' ', node.name.end);
  const bool applied = open != std::string_view::npos && text[open] == '(';
  const NameReading reading = lint.ReadName(name, operators);
  bool provenOverHeaders = false;
  // With no "(" after the name, no keyword written in its place makes an application: the
  // keyword it reads as is a note, never a fix.
  auto noteParentheses = [&] {
    if (const std::string* match = reading.Only()) {
      extra.notes.push_back(Quoted(*match) + " takes its arguments in parentheses: " + *match +
                            "(...)");
    }
  };
  if (reading.sameButForCase && !applied) {
    noteParentheses();
  } else if (reading.sameButForCase) {
    OfferReading(reading, node.name, extra);
  } else if (meaning != OperatorMeaning::kNone) {
    OperatorByMeaning(lint, node, meaning, extra, provenOverHeaders);
  } else {
    // "selcet" reads as select; "J2", "except" or "difference" read as no operator, and the
    // list below (with the hints after it) says more than the closest keyword would.
    if (applied) {
      OfferReading(reading, node.name, extra);
    } else {
      noteParentheses();
    }
    // From the table of operators, so that the note names every one.
    extra.notes.push_back("the operators are " + ListInWords(operators) + ", in lower case");
  }
  static constexpr std::pair<std::string_view, std::string_view> kOtherLanguages[] = {
      {"join", "a join is select(product(R, S), EQ(a,b))"},
      {"intersect", "an intersection is minus(R, minus(R, S))"},
      {"intersection", "an intersection is minus(R, minus(R, S))"},
      {"except", "a difference is minus(R, S)"},
      {"difference", "a difference is minus(R, S)"},
      {"where", "a selection is select(R, EQ(a,1))"}};
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [word, hint] : kOtherLanguages) {
    if (lower == word && meaning == OperatorMeaning::kNone)
      extra.notes.push_back(std::string(hint));
  }
  const size_t added =
      lint.ReportFailing(node, true, FindingId::kUnknownOperator,
                         node.name.size() > 0 ? node.name : node.span,
                         // "(SELECT ...": nothing before the "(" to quote.
                         {name.empty() ? std::string("an empty operator name") : Quoted(name)},
                         std::move(extra));
  if (added != Finding::kRootCause) lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
}
