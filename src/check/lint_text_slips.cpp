// The query's text as a student reads it: quotes paired, parentheses balanced, commas between
// arguments, before relalg's reading of any piece.
#include <algorithm>

#include "check/lint_families.h"
#include "check/query_lexer.h"
#include "check/query_text.h"

namespace {

// A quote inside a text ('O'Brien') is part of it as its writer reads it, but relalg counts it
// when it cuts the query at a comma: named where a piece relalg cut around it cannot be read.
void QuotesInsideTextFindings(QueryLint& lint) {
  const std::vector<size_t> inside =
      QuotesInsideTexts(lint.tree.Text(), lint.tuning.mostQuotesInside);
  if (inside.empty()) return;
  std::vector<TextSpan> unread;
  for (NodeId id = 0; id < lint.tree.NodeCount(); ++id) {
    const QueryNode& node = lint.tree.Node(id);
    if (node.kind == NodeKind::kUnsplittable || node.kind == NodeKind::kUnknownOperator ||
        (node.kind == NodeKind::kBadCondition && node.flaw == ConditionFlaw::kNoSecondOperand)) {
      unread.push_back(node.span);
    }
  }
  std::vector<size_t> named;
  for (size_t quote : inside) {
    // The first quote inside a text of a piece relalg could not read: the ones after it in the
    // same piece only follow it.
    auto holds = [](TextSpan span, size_t at) { return span.begin <= at && at < span.end; };
    if (std::none_of(unread.begin(), unread.end(), [&](TextSpan span) {
          return holds(span, quote) && std::none_of(named.begin(), named.end(),
                                                    [&](size_t at) { return holds(span, at); });
        })) {
      continue;
    }
    named.push_back(quote);
    const TextSpan at{quote, quote + 1};
    const size_t added = lint.Report(FindingId::kQuoteInsideText, at, {}, {}, AtPiece::kHeldUp);
    if (added != Finding::kRootCause) lint.causes.push_back({at, at, added});
  }
}

// The characters a word processor or a keyboard layout types that look like a space or like
// nothing, and how a message names them.
constexpr std::pair<std::string_view, std::string_view> kInvisibleSpaces[] = {
    {"\xC2\xA0", "a no-break space (U+00A0)"},
    {"\xE2\x80\xAF", "a narrow no-break space (U+202F)"},
    {"\xE2\x80\x8B", "a zero-width space (U+200B)"},
    {"\xEF\xBB\xBF", "a zero-width no-break space (U+FEFF)"},
};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A byte-order mark before the query, and invisible spaces outside its quotes: each its own
// finding, all removed by each one's fix (one left in would still garble its piece), when the
// query without them runs.
void InvisibleCharacters(QueryLint& lint) {
  const std::string_view query = lint.tree.Text();
  if (query.size() > lint.tuning.longestRewritten) return;
  struct Found {
    TextSpan at;
    std::string_view name;  // empty for the byte-order mark
  };
  std::vector<Found> found;
  // Each is a stray code point of its own, wherever it stands outside a text.
  lint.tokens.Of(QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    if (token.kind != TokenKind::kStray) return true;
    const std::string_view bytes = query.substr(token.span.begin, token.span.size());
    if (token.span.begin == 0 && bytes == kByteOrderMark) {
      found.push_back({token.span, {}});
      return true;
    }
    for (const auto& [space, name] : kInvisibleSpaces) {
      if (bytes == space) found.push_back({token.span, name});
    }
    return true;
  });
  if (found.empty()) return;
  std::string mended(query);
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    mended.erase(it->at.begin, it->at.size());
  Extra proof;
  bool provenOverHeaders = false;
  const bool runs = lint.OfferIfRuns(mended, {}, proof, provenOverHeaders);
  // A query that runs with them and not without them names a table or an attribute that holds
  // them: they are meant.
  if (!runs && !lint.failure) return;
  for (const Found& each : found) {
    Extra extra;
    if (runs) {
      extra.fixes.push_back(QueryFix(each.at, ""));
      for (const Found& other : found) {
        if (&other != &each) extra.fixes.push_back(QueryFix(other.at, ""));
      }
    }
    const size_t added = each.name.empty()
                             ? lint.Report(FindingId::kByteOrderMark, each.at, {}, std::move(extra))
                             : lint.Report(FindingId::kInvisibleSpace, each.at,
                                           {std::string(each.name)}, std::move(extra));
    if (added == Finding::kRootCause) continue;
    lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
    lint.slipFindings.emplace_back(added, each.at);
  }
}

// The operands of equalities that relalg reads as one text in quotes ('Kiss 'Bogi' Anna', its
// inner quotes kept) and that some row's value equalled: the texts their writer meant, whatever a
// writer's reading makes of their quotes.
std::vector<TextSpan> MatchedLiterals(const QueryLint& lint) {
  std::vector<TextSpan> matched;
  lint.tree.Walk(lint.tree.Root(), QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (step.leaving) return true;
    const QueryNode& node = lint.tree.Node(step.node);
    if (node.kind != NodeKind::kComparison || node.relation != Relation::kEq ||
        lint.Count(step.node).held == 0) {
      return true;
    }
    for (const TextSpan operand : {node.left, node.right}) {
      if (IsSingleQuoted(lint.Text(operand))) matched.push_back(operand);
    }
    return true;
  });
  return matched;
}

// Whether a lone quote stands inside a literal some row's value equalled (MatchedLiterals, read
// once into `matched` at the first lone quote): its writer meant the text as it is.
bool InMatchedLiteral(const QueryLint& lint, const TextSlip& slip,
                      std::optional<std::vector<TextSpan>>& matched) {
  if (!matched) matched = MatchedLiterals(lint);
  return std::any_of(matched->begin(), matched->end(), [&](TextSpan literal) {
    return literal.begin <= slip.at.begin && slip.at.begin < literal.end;
  });
}

// A slip of the text as a finding's id, the arguments of its message, its fix and its notes.
struct SlipFinding {
  FindingId name = FindingId::kUnpairedQuote;
  std::vector<std::string> args;
  Extra extra;
};

// '98 closed as '98' is a quoted number, which reads as 0 where a number is compared: what was
// meant (98, 1998, a text) is not for the checker to guess, unless the data says it (YearMeant).
void LoneQuote(QueryLint& lint, const TextSlip& slip, SlipFinding& finding) {
  if (slip.hasFix && IsSingleQuoted(slip.replacement) &&
      IsNumberLiteral(std::string_view(slip.replacement).substr(1, slip.replacement.size() - 2))) {
    finding.extra = YearMeant(lint, slip.at.begin);
    if (finding.extra.notes.empty()) {
      finding.extra.notes.push_back("a number is written without quotes");
    }
  }
}

void UnclosedOpen(const TextSlip& slip, SlipFinding& finding) {
  finding.name = FindingId::kUnclosedParenthesis;
  if (!slip.hasFix) {
    finding.extra.notes.push_back("a piece that lacks its \")\" reads to the end of its text");
    return;
  }
  // An argument shows as written; a plain name in quotes.
  const bool plain = slip.after.find_first_of("'()") == std::string::npos;
  finding.args.push_back(plain ? Quoted(slip.after) : slip.after);
}

SlipFinding FindingOfSlip(QueryLint& lint, const TextSlip& slip) {
  SlipFinding finding;
  if (slip.hasFix) finding.extra.fixes.push_back(QueryFix(slip.edit, slip.replacement));
  switch (slip.kind) {
    case TextSlipKind::kLoneQuote:
      LoneQuote(lint, slip, finding);
      break;
    case TextSlipKind::kUnmatchedClose:
      finding.name = FindingId::kUnmatchedCloseParenthesis;
      if (!slip.hasFix) finding.extra.notes.push_back("remove it, or add the \"(\" it closes");
      break;
    case TextSlipKind::kEarlyClose:
      finding.name = FindingId::kEarlyCloseParenthesis;
      finding.args.push_back(Quoted(slip.operatorName + "("));
      break;
    case TextSlipKind::kUnclosedOpen:
      UnclosedOpen(slip, finding);
      break;
    case TextSlipKind::kUnclosedOpens:
      finding.name = FindingId::kUnclosedParentheses;
      finding.args.push_back(std::to_string(slip.count));
      break;
    case TextSlipKind::kUnmatchedCloses:
      finding.name = FindingId::kUnmatchedCloseParentheses;
      finding.args.push_back(std::to_string(slip.count));
      break;
    case TextSlipKind::kMissingFinalClose:
      finding.name = FindingId::kMissingFinalParenthesis;
      break;
    case TextSlipKind::kTextAfterQuery:
      finding.name = FindingId::kTextAfterQuery;
      if (!slip.hasFix) finding.extra.notes.push_back("remove it, or move it inside the query");
      break;
    case TextSlipKind::kMissingComma:
      finding.name = FindingId::kMissingComma;
      finding.args.push_back("the \")\" and " + Quoted(slip.after));
      break;
    case TextSlipKind::kArgumentCount:
      finding.name = FindingId::kArgumentCount;
      finding.args = {slip.operatorName,
                      std::to_string(slip.count) + (slip.count == 1 ? " argument" : " arguments"),
                      slip.form};
      break;
  }
  return finding;
}

}  // namespace

// The text before anything else: a quote or a ")" astray garbles every piece relalg cuts around
// it, and what it then makes of those pieces follows from the slip.
void LintTextSlips(QueryLint& lint) {
  InvisibleCharacters(lint);
  const QueryNode& root = lint.tree.Node(lint.tree.Root());
  const bool application = root.kind != NodeKind::kTable && root.kind != NodeKind::kUnsplittable;
  std::optional<std::vector<TextSpan>> matched;
  for (const TextSlip& slip :
       ReadQueryText(lint.tree.Text(), application, lint.tuning.longestRewritten)) {
    if (slip.kind == TextSlipKind::kLoneQuote && InMatchedLiteral(lint, slip, matched)) continue;
    SlipFinding finding = FindingOfSlip(lint, slip);
    // A warning of its own: where relalg fails on the text, that failure follows from the slip
    // and makes it an error.
    const size_t added = lint.Report(finding.name, slip.at, std::move(finding.args),
                                     std::move(finding.extra), AtPiece::kHeldUp);
    if (slip.garbles && added != Finding::kRootCause) {
      lint.causes.push_back({slip.at, slip.region, added});
    }
  }
  if (lint.causes.empty()) QuotesInsideTextFindings(lint);
}
