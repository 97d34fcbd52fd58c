// The query's text as a student reads it: quotes paired, parentheses balanced, commas between
// arguments, before relalg's reading of any piece.
#include <algorithm>

#include "check/lint_families.h"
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
  size_t i = 0;
  if (query.starts_with(kByteOrderMark)) {
    found.push_back({{0, kByteOrderMark.size()}, {}});
    i = kByteOrderMark.size();
  }
  bool quoted = false;
  for (; i < query.size(); ++i) {
    if (query[i] == '\'') quoted = !quoted;
    if (quoted || static_cast<unsigned char>(query[i]) < 0x80) continue;
    for (const auto& [bytes, name] : kInvisibleSpaces) {
      if (query.substr(i).starts_with(bytes)) {
        found.push_back({{i, i + bytes.size()}, name});
        i += bytes.size() - 1;
        break;
      }
    }
  }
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

}  // namespace

// The text before anything else: a quote or a ")" astray garbles every piece relalg cuts around
// it, and what it then makes of those pieces follows from the slip.
void LintTextSlips(QueryLint& lint) {
  InvisibleCharacters(lint);
  const QueryNode& root = lint.tree.Node(lint.tree.Root());
  const bool application = root.kind != NodeKind::kTable && root.kind != NodeKind::kUnsplittable;
  for (const TextSlip& slip :
       ReadQueryText(lint.tree.Text(), application, lint.tuning.longestRewritten)) {
    Extra extra;
    if (slip.hasFix) extra.fixes.push_back(QueryFix(slip.edit, slip.replacement));
    std::vector<std::string> args;
    FindingId name = FindingId::kUnpairedQuote;
    switch (slip.kind) {
      case TextSlipKind::kLoneQuote:
        // '98 closed as '98' is a quoted number, which reads as 0 where a number is compared:
        // what was meant (98, 1998, a text) is not for the checker to guess, unless the data
        // says it (YearMeant).
        if (slip.hasFix && IsSingleQuoted(slip.replacement) &&
            IsNumberLiteral(
                std::string_view(slip.replacement).substr(1, slip.replacement.size() - 2))) {
          extra = YearMeant(lint, slip.at.begin);
          if (extra.notes.empty()) extra.notes.push_back("a number is written without quotes");
        }
        break;
      case TextSlipKind::kUnmatchedClose:
        name = FindingId::kUnmatchedCloseParenthesis;
        if (!slip.hasFix) extra.notes.push_back("remove it, or add the \"(\" it closes");
        break;
      case TextSlipKind::kEarlyClose:
        name = FindingId::kEarlyCloseParenthesis;
        args.push_back(Quoted(slip.operatorName + "("));
        break;
      case TextSlipKind::kUnclosedOpen: {
        name = FindingId::kUnclosedParenthesis;
        if (slip.hasFix) {
          // An argument shows as written; a plain name in quotes.
          const bool plain = slip.after.find_first_of("'()") == std::string::npos;
          args.push_back(plain ? Quoted(slip.after) : slip.after);
        } else {
          extra.notes.push_back("a piece that lacks its \")\" reads to the end of its text");
        }
        break;
      }
      case TextSlipKind::kMissingFinalClose:
        name = FindingId::kMissingFinalParenthesis;
        break;
      case TextSlipKind::kTextAfterQuery:
        name = FindingId::kTextAfterQuery;
        if (!slip.hasFix) extra.notes.push_back("remove it, or move it inside the query");
        break;
      case TextSlipKind::kMissingComma:
        name = FindingId::kMissingComma;
        args.push_back("the \")\" and " + Quoted(slip.after));
        break;
      case TextSlipKind::kArgumentCount:
        name = FindingId::kArgumentCount;
        args = {slip.operatorName,
                std::to_string(slip.count) + (slip.count == 1 ? " argument" : " arguments"),
                slip.form};
        break;
    }
    // A warning of its own: where relalg fails on the text, that failure follows from the slip
    // and makes it an error.
    const size_t added =
        lint.Report(name, slip.at, std::move(args), std::move(extra), AtPiece::kHeldUp);
    if (slip.garbles && added != Finding::kRootCause) {
      lint.causes.push_back({slip.at, slip.region, added});
    }
  }
  if (lint.causes.empty()) QuotesInsideTextFindings(lint);
}
