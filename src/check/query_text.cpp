#include "check/query_text.h"

#include <algorithm>
#include <optional>
#include <set>

#include "check/query_lexer.h"
#include "check/query_reading.h"
#include "query/operators.h"

namespace {

using namespace query_reading;

std::string ApplyEdit(std::string_view text, TextSpan span, std::string_view replacement) {
  std::string edited(text.substr(0, span.begin));
  edited += replacement;
  edited += text.substr(span.end);
  return edited;
}

// The one edit of a ")" that makes `text` read well, if exactly one does.
struct ParenthesisEdit {
  TextSpan span;
  std::string_view text;  // ")" or "," added, or "" for a ")" removed
};

// The edits of a ")" or "," tried on a text whose quotes pair, from its tokens as a writer reads
// them: parentheses and commas in texts are never edited.
std::vector<ParenthesisEdit> MendCandidates(std::string_view text,
                                            const std::vector<QueryToken>& tokens) {
  std::vector<ParenthesisEdit> candidates;
  auto kindAt = [&](size_t k) { return k < tokens.size() ? tokens[k].kind : TokenKind::kSpace; };
  auto beginAt = [&](size_t k) { return k < tokens.size() ? tokens[k].span.begin : text.size(); };
  for (size_t k = 0; k < tokens.size(); ++k) {
    // The last ")" of a run: removing any of them reads the same.
    if (tokens[k].kind == TokenKind::kClose && kindAt(k + 1) != TokenKind::kClose) {
      candidates.push_back({tokens[k].span, ""});
    }
  }
  std::set<size_t> insertions;
  for (size_t k = 0; k <= tokens.size(); ++k) {
    // A ")" added before a "," or ")" or at the end, after the space before it, where an
    // argument ends.
    if (k < tokens.size() && tokens[k].kind != TokenKind::kComma &&
        tokens[k].kind != TokenKind::kClose) {
      continue;
    }
    const size_t before = k > 0 && tokens[k - 1].kind == TokenKind::kSpace ? k - 1 : k;
    if (before == 0 || tokens[before - 1].kind == TokenKind::kOpen ||
        tokens[before - 1].kind == TokenKind::kComma) {
      continue;
    }
    size_t at = beginAt(before);
    // Before a run of ")" reads the same as after it: the ")" added closes after the run.
    if (before == k) {
      size_t after = k;
      while (after < tokens.size() && tokens[after].kind == TokenKind::kClose) ++after;
      at = beginAt(after);
    }
    if (insertions.insert(at).second) candidates.push_back({{at, at}, ")"});
  }
  // A comma left out after an application: ") title", ") EQ(".
  for (size_t k = 0; k + 2 < tokens.size(); ++k) {
    if (tokens[k].kind != TokenKind::kClose || tokens[k + 1].kind != TokenKind::kSpace) continue;
    const char next = text[tokens[k + 2].span.begin];
    if (IsWordByte(next) || next == '\'') {
      const size_t at = tokens[k + 1].span.begin;
      candidates.push_back({{at, at}, ","});
    }
  }
  return candidates;
}

std::optional<ParenthesisEdit> OnlyMend(std::string_view text, size_t longest) {
  if (text.size() > longest) return std::nullopt;
  std::vector<QueryToken> tokens;
  bool paired = true;
  QueryLexer(text, QuoteReading::kWriter).ForEach([&](const QueryToken& token) {
    paired = token.kind != TokenKind::kUnclosedLiteral;
    tokens.push_back(token);
    return paired;
  });
  if (!paired) return std::nullopt;
  const std::vector<ParenthesisEdit> candidates = MendCandidates(text, tokens);
  std::optional<ParenthesisEdit> found;
  std::set<std::string> mended;
  for (const ParenthesisEdit& edit : candidates) {
    std::string edited = ApplyEdit(text, edit.span, edit.text);
    if (!QueryReadsWell(edited) || !mended.insert(edited).second) continue;
    if (mended.size() > 1) return std::nullopt;
    found = edit;
  }
  return found;
}

// The "(" that the ")" inserted at `at` closes.
size_t OpenClosedBy(std::string_view text, size_t at) {
  std::string edited = ApplyEdit(text, {at, at}, ")");
  std::vector<size_t> open;
  size_t closed = npos;
  QueryLexer(edited, QuoteReading::kWriter).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kUnclosedLiteral) return false;
    if (token.kind == TokenKind::kOpen) open.push_back(token.span.begin);
    if (token.kind == TokenKind::kClose && !open.empty()) {
      if (token.span.begin == at) closed = open.back();
      open.pop_back();
    }
    return closed == npos;
  });
  return closed;
}

// Calls `comma(at)` for each "," in [begin, end) outside parentheses opened there, as a writer
// reads quotes; stops at a text that runs past `end` or is never closed.
template <typename Comma>
void ForEachTopComma(std::string_view text, size_t begin, size_t end, Comma&& comma) {
  int depth = 0;
  QueryLexer(text, QuoteReading::kWriter).From(begin).ForEach([&](const QueryToken& token) {
    if (token.span.begin >= end) return false;
    switch (token.kind) {
      case TokenKind::kLiteral:
        return token.span.end <= end;
      case TokenKind::kUnclosedLiteral:
        return false;
      case TokenKind::kOpen:
        ++depth;
        break;
      case TokenKind::kClose:
        --depth;
        break;
      case TokenKind::kComma:
        if (depth == 0) comma(token.span.begin);
        break;
      default:
        break;
    }
    return true;
  });
}

// The last argument of the application whose "(" stands at `open`, up to `end`, trimmed.
std::string LastArgument(std::string_view text, size_t open, size_t end) {
  size_t begin = open + 1;
  ForEachTopComma(text, open + 1, end, [&](size_t comma) { begin = comma + 1; });
  while (begin < end && IsSpaceLike(text[begin])) ++begin;
  return std::string(text.substr(begin, end - begin));
}

// The arguments of the application whose "(" and ")" stand at `open` and `close`, trimmed.
std::vector<std::string> ArgumentsOf(std::string_view text, size_t open, size_t close) {
  std::vector<std::string> arguments;
  size_t begin = open + 1;
  auto add = [&](size_t end) {
    std::string_view argument = text.substr(begin, end - begin);
    while (!argument.empty() && IsSpaceLike(argument.front())) argument.remove_prefix(1);
    while (!argument.empty() && IsSpaceLike(argument.back())) argument.remove_suffix(1);
    arguments.emplace_back(argument);
  };
  ForEachTopComma(text, open + 1, close, [&](size_t comma) {
    add(comma);
    begin = comma + 1;
  });
  add(close);
  return arguments;
}

// The head of the application whose "(" stands at `open`: the word before it.
std::string HeadBefore(std::string_view text, size_t open) {
  size_t end = open;
  while (end > 0 && IsSpaceLike(text[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && IsWordByte(text[begin - 1])) --begin;
  return std::string(text.substr(begin, end - begin));
}

// The slip of a quote, with the literal that mends it when that makes the query read well.
TextSlip QuoteSlip(std::string_view text, size_t quote, bool closing, size_t longest) {
  TextSlip slip{TextSlipKind::kLoneQuote, {quote, quote + 1}};
  slip.region = slip.at;
  TextSpan literal;
  if (closing) {
    // The text it closes starts after the "(" or "," before it.
    const size_t before = quote == 0 ? npos : text.find_last_of("(,')", quote - 1);
    size_t begin = before == npos ? 0 : before + 1;
    if (begin > 0 && (text[begin - 1] == '\'' || text[begin - 1] == ')')) return slip;
    while (begin < quote && IsSpaceLike(text[begin])) ++begin;
    if (begin == quote) return slip;
    literal = {begin, quote + 1};
    // A text opened with a quote of another kind: that one is replaced.
    std::string_view body = text.substr(begin, quote - begin);
    for (std::string_view other : {"\"", "\xE2\x80\x98", "\xE2\x80\x9C"}) {
      if (body.starts_with(other)) body.remove_prefix(other.size());
    }
    if (body.empty()) return slip;
    slip.replacement = "'" + std::string(body) + "'";
  } else {
    // The text it opens ends before the first ")" or "," after it.
    size_t end = std::min(text.find_first_of("),'", quote + 1), text.size());
    if (end < text.size() && text[end] == '\'') return slip;
    while (end > quote + 1 && IsSpaceLike(text[end - 1])) --end;
    if (end == quote + 1) return slip;
    literal = {quote, end};
    std::string_view body = text.substr(quote + 1, end - quote - 1);
    for (std::string_view other : {"\"", "\xE2\x80\x99", "\xE2\x80\x9D"}) {
      if (body.ends_with(other)) body.remove_suffix(other.size());
    }
    if (body.empty()) return slip;
    slip.replacement = "'" + std::string(body) + "'";
  }
  if (text.size() <= longest && QueryReadsWell(ApplyEdit(text, literal, slip.replacement))) {
    slip.hasFix = true;
    slip.edit = literal;
  }
  return slip;
}

std::string FormOf(const OperatorInfo& info) {
  std::string form = std::string(info.keyword) + "(TABLE, ";
  switch (info.second) {
    case SecondArgument::kList:
      return form + "name, ...)";
    case SecondArgument::kTarget:
      return form + "NEWNAME(name, ...))";
    default:
      return form + std::string(SecondArgumentForm(info.second).form) + ")";
  }
}

// Conditions c1, c2, ... as the one condition AND(c1,AND(c2,...)).
std::string AllOf(const std::vector<std::string>& conditions, size_t first) {
  std::string all = conditions.back();
  for (size_t i = conditions.size() - 1; i-- > first;) {
    all = "AND(" + conditions[i] + "," + all + ")";
  }
  return all;
}

// The selection `group` mends into, written whole; empty when no mend is plain. Its table and
// condition with no comma between them (select(Film EQ(a,1))) get the comma; more conditions
// than one (select(T, c1, c2)) are all of them, AND nested; and a selection whose one argument is
// such a selection (select(select(T, c1, c2))) is that selection mended.
std::string MendedSelection(std::string_view text, const Reading& reading, size_t index) {
  const Group& group = reading.groups[index];
  const std::vector<std::string> arguments = ArgumentsOf(text, group.open, group.close);
  const std::string keyword = "select";
  if (arguments.size() > 2) {
    return keyword + "(" + arguments.front() + ", " + AllOf(arguments, 1) + ")";
  }
  if (arguments.size() != 1) return {};
  const std::string& only = arguments.front();
  if (index + 1 < reading.groups.size()) {
    const Group& inner = reading.groups[index + 1];
    const size_t begin = text.find(only, group.open + 1);
    if (inner.headBegin == begin && inner.close + 1 == begin + only.size() &&
        inner.head == keyword && inner.arguments > 2) {
      return MendedSelection(text, reading, index + 1);
    }
  }
  // A table's name, white space, and a condition.
  size_t end = 0;
  while (end < only.size() && IsWordByte(only[end])) ++end;
  size_t next = end;
  while (next < only.size() && IsSpaceLike(only[next])) ++next;
  if (end == 0 || next == end || next == only.size() || !IsWordByte(only[next])) return {};
  return keyword + "(" + only.substr(0, end) + ", " + only.substr(next) + ")";
}

// An operator given too few or too many arguments, in a query that otherwise reads well. Three
// or more tables to product or union nest into the operator applied twice; a selection's
// arguments are mended as MendedSelection says.
std::vector<TextSlip> ArgumentCountSlips(std::string_view text, size_t longest) {
  std::vector<TextSlip> slips;
  const Reading reading = ReadGroups(text);
  if (!reading.wellFormed) return slips;
  for (size_t index : reading.miscounted) {
    const Group& group = reading.groups[index];
    const OperatorInfo* info = FindOperator(group.head);
    if (group.role != Role::kExpression || info == nullptr || group.close == npos) continue;
    TextSlip slip{TextSlipKind::kArgumentCount, {group.open, group.close + 1}};
    slip.region = slip.at;
    slip.operatorName = info->keyword;
    slip.form = FormOf(*info);
    slip.count = group.arguments;
    const bool nests = info->kind == NodeKind::kProduct || info->kind == NodeKind::kUnion;
    if (info->kind == NodeKind::kSelect && text.size() <= longest) {
      const TextSpan whole{group.headBegin, group.close + 1};
      const std::string mended = MendedSelection(text, reading, index);
      if (!mended.empty() && QueryReadsWell(ApplyEdit(text, whole, mended))) {
        slip.hasFix = true;
        slip.edit = whole;
        slip.replacement = mended;
      }
    } else if (nests && group.arguments > 2 && text.size() <= longest) {
      const std::vector<std::string> arguments = ArgumentsOf(text, group.open, group.close);
      std::string nested = arguments.front();
      for (size_t i = 1; i < arguments.size(); ++i) {
        nested = std::string(info->keyword) + "(" + nested + "," + arguments[i] + ")";
      }
      const TextSpan whole{group.headBegin, group.close + 1};
      if (QueryReadsWell(ApplyEdit(text, whole, nested))) {
        slip.hasFix = true;
        slip.edit = whole;
        slip.replacement = nested;
      }
    }
    slips.push_back(std::move(slip));
  }
  return slips;
}

// The slip that the one edit `mend` mends: a comma left out, a ")" missing, or one too early or
// too many.
TextSlip MendedSlip(std::string_view query, const Scan& scan, const ParenthesisEdit& mend,
                    bool application) {
  TextSlip slip{TextSlipKind::kUnmatchedClose, mend.span};
  slip.hasFix = true;
  slip.edit = mend.span;
  if (mend.text == ",") {
    slip.kind = TextSlipKind::kMissingComma;
    slip.replacement = ",";
    slip.at = {mend.span.begin - 1, mend.span.begin};
    slip.region = {mend.span.begin - 1, query.size()};
    size_t next = mend.span.begin;
    while (IsSpaceLike(query[next])) ++next;
    size_t end = next;
    while (end < query.size() && IsWordByte(query[end])) ++end;
    slip.after = std::string(query.substr(next, end - next));
    // Written with the ")" before it and the word after it, so that the fix reads as a piece.
    slip.edit = {mend.span.begin - 1, end};
    slip.replacement = ")," + std::string(query.substr(mend.span.begin, end - mend.span.begin));
  } else if (mend.text == ")") {
    slip.replacement = ")";
    const size_t open = OpenClosedBy(query, mend.span.begin);
    const size_t firstOpen = query.find('(');
    const bool atEnd = query.find_first_not_of(" \t\n\v\f\r", mend.span.begin) == npos;
    if (atEnd && open == firstOpen && application) {
      slip.kind = TextSlipKind::kMissingFinalClose;
      slip.at = {query.size(), query.size() + 1};
      slip.garbles = false;
    } else {
      slip.kind = TextSlipKind::kUnclosedOpen;
      slip.at = {open, open + 1};
      if (open != npos) slip.after = LastArgument(query, open, mend.span.begin);
      slip.region = {open, mend.span.begin};
    }
  } else {
    const bool unmatched = std::find(scan.unmatchedCloses.begin(), scan.unmatchedCloses.end(),
                                     mend.span.begin) != scan.unmatchedCloses.end();
    slip.region = slip.at;
    if (!unmatched) {
      slip.kind = TextSlipKind::kEarlyClose;
      // The application it closes: the "(" it matches.
      std::vector<size_t> open;
      QueryLexer(query, QuoteReading::kWriter).ForEach([&](const QueryToken& token) {
        if (token.span.begin >= mend.span.begin) return false;
        if (token.kind == TokenKind::kOpen) open.push_back(token.span.begin);
        if (token.kind == TokenKind::kClose && !open.empty()) open.pop_back();
        return true;
      });
      if (!open.empty()) {
        slip.operatorName = HeadBefore(query, open.back());
        // Every piece relalg cuts from that application on is cut in the wrong place.
        slip.region = {open.back(), query.size()};
      }
    }
  }
  return slip;
}

// The slips of a text no single edit mends: each place that does not pair, as it stands, and the
// text after the query.
void UnmendedSlips(std::string_view query, const Scan& scan, bool application,
                   std::vector<TextSlip>& slips) {
  for (size_t close : scan.unmatchedCloses) {
    slips.push_back({TextSlipKind::kUnmatchedClose, {close, close + 1}});
    slips.back().region = slips.back().at;
  }
  const size_t firstOpen = query.find('(');
  if (scan.unclosedOpens.size() == 1 && scan.unclosedOpens.front() == firstOpen &&
      scan.unmatchedCloses.empty() && application) {
    // Only the last ")" is missing, and relalg reads to the end of the line.
    TextSlip slip{TextSlipKind::kMissingFinalClose, {query.size(), query.size() + 1}};
    slip.hasFix = true;
    slip.edit = {query.size(), query.size()};
    slip.replacement = ")";
    slip.garbles = false;
    slips.push_back(std::move(slip));
  } else {
    for (size_t open : scan.unclosedOpens) {
      slips.push_back({TextSlipKind::kUnclosedOpen, {open, open + 1}});
      slips.back().region = slips.back().at;
    }
  }
  if (scan.textAfter != npos && scan.unmatchedCloses.empty()) {
    TextSlip slip{TextSlipKind::kTextAfterQuery, {scan.textAfter, query.size()}};
    slip.garbles = false;
    size_t end = query.size();
    while (end > scan.textAfter && IsSpaceLike(query[end - 1])) --end;
    slip.at = {scan.textAfter, end};
    // A stray ";" after the query: removing it changes nothing relalg does.
    if (query.substr(scan.textAfter, end - scan.textAfter).find_first_not_of(';') == npos) {
      size_t begin = scan.textAfter;
      while (begin > 0 && IsSpaceLike(query[begin - 1])) --begin;
      slip.hasFix = true;
      slip.edit = {begin, end};
    }
    slips.push_back(std::move(slip));
  }
}

}  // namespace

std::vector<size_t> QuotesInsideTexts(std::string_view query, size_t most) {
  std::vector<size_t> inside;
  bool paired = true;
  QueryLexer(query, QuoteReading::kWriter).ForEach([&](const QueryToken& token) {
    if (inside.size() >= most) return false;
    paired = token.kind != TokenKind::kUnclosedLiteral;
    if (token.kind != TokenKind::kLiteral) return paired;
    for (size_t at = token.span.begin + 1; at + 1 < token.span.end && inside.size() < most; ++at) {
      at = query.find('\'', at);
      if (at + 1 >= token.span.end) break;
      inside.push_back(at);
    }
    return true;
  });
  if (!paired) return {};
  return inside;
}

bool QueryReadsWell(std::string_view query) {
  if (!ScanText(query).Clean()) return false;
  const Reading reading = ReadGroups(query);
  return reading.wellFormed && reading.miscounted.empty();
}

std::vector<TextSlip> ReadQueryText(std::string_view query, bool application, size_t longest) {
  std::vector<TextSlip> slips;
  const Scan scan = ScanText(query);
  // Quotes first: until they pair, the parentheses cannot be told apart from a text's bytes.
  if (!scan.QuotesPaired()) {
    for (size_t quote : scan.closingOnly) slips.push_back(QuoteSlip(query, quote, true, longest));
    for (size_t quote : scan.openingOnly) slips.push_back(QuoteSlip(query, quote, false, longest));
    std::sort(slips.begin(), slips.end(),
              [](const TextSlip& a, const TextSlip& b) { return a.at.begin < b.at.begin; });
    return slips;
  }
  std::optional<ParenthesisEdit> mend;
  if (scan.Clean()) {
    // Paired throughout: what is left to find is an operator's arguments, miscounted or with a
    // comma left out between them.
    std::vector<TextSlip> counted = ArgumentCountSlips(query, longest);
    if (!counted.empty() || query.size() > longest || ReadGroups(query).wellFormed) {
      return counted;
    }
    mend = OnlyMend(query, longest);
    if (!mend || mend->text != ",") return slips;
  } else {
    mend = OnlyMend(query, longest);
  }
  if (mend) {
    slips.push_back(MendedSlip(query, scan, *mend, application));
    return slips;
  }
  UnmendedSlips(query, scan, application, slips);
  std::sort(slips.begin(), slips.end(),
            [](const TextSlip& a, const TextSlip& b) { return a.at.begin < b.at.begin; });
  return slips;
}
