// Projection: the names a projection asks for, against the attributes its table has.
#include <algorithm>
#include <optional>
#include <span>

#include "check/lint_families.h"
#include "check/query_lexer.h"

namespace {

// The commas of `piece` outside parentheses opened in it, as a student reads quotes; nothing when
// a text in it is never closed or a ")" closes what the piece did not open.
std::vector<size_t> TopCommas(const QueryLint& lint, TextSpan piece) {
  std::vector<size_t> commas;
  int depth = 0;
  bool whole = true;
  lint.tokens.Of(piece, QuoteReading::kWriter).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kUnclosedLiteral || token.kind == TokenKind::kLoneQuote ||
        (token.kind == TokenKind::kClose && depth == 0)) {
      whole = false;
    } else if (token.kind == TokenKind::kOpen) {
      ++depth;
    } else if (token.kind == TokenKind::kClose) {
      --depth;
    } else if (token.kind == TokenKind::kComma && depth == 0) {
      commas.push_back(token.span.begin);
    }
    return whole;
  });
  if (!whole || depth != 0) return {};
  return commas;
}

// Whether `piece` holds one name and nothing else but the spaces around it.
bool IsOneName(const QueryLint& lint, TextSpan piece) {
  size_t names = 0, others = 0;
  lint.tokens.Of(piece, QuoteReading::kWriter).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kName) {
      ++names;
    } else if (token.kind != TokenKind::kSpace) {
      ++others;
    }
    return others == 0 && names <= 1;
  });
  return names == 1 && others == 0;
}

// Whether every bracket of `list` stands at the edge of a name: an opening one after the list's
// start, a separator or another opening one; a closing one before the list's end, a separator or
// another closing one. count(a) is no list in brackets.
bool BracketsAtNameEdges(std::string_view list) {
  std::vector<std::string_view> pieces;  // the list's tokens, its spaces left out
  QueryLexer(list, QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    if (token.kind != TokenKind::kSpace) {
      pieces.push_back(list.substr(token.span.begin, token.span.size()));
    }
    return true;
  });
  auto is = [](std::string_view piece, std::string_view among) {
    return piece.size() == 1 && among.find(piece.front()) != std::string_view::npos;
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (is(pieces[i], "([") && i > 0 && !is(pieces[i - 1], ",;([")) return false;
    if (is(pieces[i], ")]") && i + 1 < pieces.size() && !is(pieces[i + 1], ",;)]")) return false;
  }
  return true;
}

// "(title, year)", "[title, year]", "title; year": a list written as on paper or in another
// language. The list as project reads it, without brackets and with commas between the names;
// nothing when it holds a quote or neither slip. A bracket without its partner is no list's:
// "title)" is a ")" astray, which the reading of the text names.
std::optional<std::string> ListAsProjectReadsIt(std::string_view list) {
  const auto count = [&](char c) { return std::count(list.begin(), list.end(), c); };
  if (list.find_first_of("'\"") != std::string_view::npos ||
      list.find_first_of("()[];") == std::string_view::npos || count('(') != count(')') ||
      count('[') != count(']') || !BracketsAtNameEdges(list)) {
    return std::nullopt;
  }
  std::string mended;
  for (const char c : list) {
    if (c == ';') {
      mended += ',';
    } else if (std::string_view("()[]").find(c) == std::string_view::npos) {
      mended += c;
    }
  }
  return mended;
}

// The list of `list` with its brackets or semicolons mended, when the query with it runs.
bool ReportListNotation(QueryLint& lint, const QueryNode& node, const QueryNode& list,
                        const std::string& has) {
  if (lint.tree.Text().size() > lint.tuning.longestRewritten) return false;
  const std::string_view written = TrimSpaceLike(lint.Text(list.span));
  const std::optional<std::string> mendedList = ListAsProjectReadsIt(written);
  if (!mendedList || TrimSpaceLike(*mendedList).empty()) return false;
  const size_t begin =
      list.span.begin + static_cast<size_t>(written.data() - lint.Text(list.span).data());
  const TextSpan span(begin, begin + written.size());
  std::string mended(lint.tree.Text());
  mended.replace(span.begin, span.size(), *mendedList);
  Extra extra;
  bool provenOverHeaders = false;
  if (!lint.OfferIfRunsOverHeaders(mended, QueryFix(span, *mendedList), extra, provenOverHeaders)) {
    return false;
  }
  extra.notes.push_back(has);
  const size_t added =
      lint.ReportFailing(node, true, FindingId::kProjectListNotation, span, {}, std::move(extra));
  if (added != Finding::kRootCause) lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
  return true;
}

// The name a rename under the projection gave the attribute `name` of its table: project(rename(
// Film, Movie(id, name, ...)), title) asks for the title by its old name. Selections between the
// two keep the attributes where they are; anything else and nothing is certain.
std::optional<std::string> RenamedTo(const QueryLint& lint, NodeId under, std::string_view name,
                                     const TableHeader& header) {
  NodeId at = under;
  while (at != kNoNode && lint.tree.Node(at).kind == NodeKind::kSelect)
    at = lint.tree.Node(at).first;
  if (at == kNoNode || lint.tree.Node(at).kind != NodeKind::kRename) return std::nullopt;
  const NodeOutcome* renamed = lint.Outcome(lint.tree.Node(at).first);
  if (renamed == nullptr || renamed->header.size() != header.size() ||
      CountNamed(renamed->header, name) != 1) {
    return std::nullopt;
  }
  for (size_t i = 0; i < header.size(); ++i) {
    if (renamed->header[i].name != name) continue;
    const std::string& now = header[i].name;
    if (now == name || CountNamed(header, now) != 1 || !WritableNames({now})) return std::nullopt;
    return now;
  }
  return std::nullopt;
}

// "every attribute", as SQL writes it: the list of them, when the run proves it.
void ReportEveryAttributeAsStar(QueryLint& lint, const QueryNode& node, const NodeOutcome& table,
                                TextSpan span, const std::vector<std::string>& attributeNames,
                                const std::string& has) {
  const std::string_view name = lint.Text(span);
  Extra extra;
  bool provenOverHeaders = false;
  const std::string every = Joined(attributeNames, ", ");
  std::string mended(lint.tree.Text());
  mended.replace(span.begin, span.size(), every);
  if (WritableNames(attributeNames)) {
    lint.OfferIfRuns(mended, QueryFix(span, every), extra, provenOverHeaders);
  }
  extra.notes.push_back("relalg has no \"*\": a projection lists the attributes it keeps");
  extra.notes.push_back(has);
  const size_t added = lint.ReportFailing(node, true, FindingId::kProjectUnknownAttribute, span,
                                          {Quoted(name), Quoted(table.name)}, std::move(extra));
  if (added != Finding::kRootCause) lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
}

// A name no attribute of the table has: mended when it is one with a space after it, qualified
// by its source, or a near name of one.
void ReportUnknownAttribute(QueryLint& lint, const QueryNode& node, const NodeOutcome& table,
                            TextSpan span, const std::vector<std::string>& attributeNames,
                            const std::string& has) {
  const std::string_view name = lint.Text(span);
  const std::string_view trimmed = TrimSpaceLike(name);
  Extra extra;
  bool provenOverHeaders = false;
  bool qualifiedFix = false, guessed = false;
  if (trimmed != name && CountNamed(table.header, trimmed) > 0) {
    extra.notes.push_back("the space after a name is part of it");
    extra.fixes.push_back(QueryFix(span, std::string(trimmed)));
  } else if (const std::string meant =
                 lint.QualifiedMeaning(node.first, name, table.header, &guessed);
             !meant.empty() || (name.rfind('.') != std::string_view::npos &&
                                CountNamed(table.header, name.substr(name.rfind('.') + 1)) > 0)) {
    extra.notes.push_back("qualified names are not supported");
    if (!meant.empty()) {
      extra.fixes.push_back(QueryFix(span, meant));
      if (guessed) extra.unprovenNote = "did you mean " + Quoted(meant) + "?";
      qualifiedFix = !guessed;
    }
  } else if (std::optional<std::string> renamed =
                 RenamedTo(lint, node.first, trimmed, table.header)) {
    // The old name of an attribute the rename below gave a new one: the new name, proven.
    std::string mended(lint.tree.Text());
    mended.replace(span.begin, span.size(), *renamed);
    if (lint.OfferIfRunsOverHeaders(mended, QueryFix(span, *renamed), extra, provenOverHeaders)) {
      extra.notes.push_back("the rename gave " + Quoted(*renamed) + " in place of " +
                            Quoted(trimmed));
    }
  } else {
    OfferReading(lint.ReadAttribute(trimmed, attributeNames), span, extra);
  }
  extra.notes.push_back(has);
  const size_t added = lint.ReportFailing(node, true, FindingId::kProjectUnknownAttribute, span,
                                          {Quoted(name), Quoted(table.name)}, std::move(extra));
  if (added != Finding::kRootCause) lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
  if (qualifiedFix) lint.NoteQualifiedFix(added);
}

}  // namespace

void LintSwappedProjection(QueryLint& lint, NodeId id) {
  const QueryNode& node = lint.tree.Node(id);
  if (node.first == kNoNode || node.second == kNoNode || lint.Outcome(node.first) != nullptr) {
    return;
  }
  const TextSpan firstSpan = lint.tree.Node(node.first).span;
  const TextSpan listSpan = lint.tree.Node(node.second).span;
  if (listSpan.end < firstSpan.begin ||
      listSpan.end - firstSpan.begin > lint.tuning.longestRewritten ||
      ReadsAsTable(lint, TrimSpaceLike(lint.Text(firstSpan)))) {
    return;
  }
  // project(title, year, Film): names, then the table last.
  const TextSpan arguments(firstSpan.begin, listSpan.end);
  const std::vector<size_t> commas = TopCommas(lint, arguments);
  if (commas.empty()) return;
  size_t from = arguments.begin;
  for (const size_t comma : commas) {
    if (!IsOneName(lint, {from, comma})) return;
    from = comma + 1;
  }
  const std::string_view table = TrimSpaceLike(lint.Text({commas.back() + 1, arguments.end}));
  if (table.empty() || !ReadsAsTable(lint, table)) return;
  // The table first, then the names as written, spaces as they stand around them.
  const std::string_view written = lint.Text(arguments);
  const std::string_view names = TrimSpaceLike(lint.Text({arguments.begin, commas.back()}));
  const size_t lead = static_cast<size_t>(names.data() - written.data());
  const size_t trail = written.size() - written.rfind(table) - table.size();
  const std::string swapped = std::string(written.substr(0, lead)) + std::string(table) + ", " +
                              std::string(names) +
                              std::string(written.substr(written.size() - trail));
  Extra extra;
  bool provenOverHeaders = false;
  std::string mended(lint.tree.Text());
  mended.replace(arguments.begin, arguments.size(), swapped);
  if (!lint.OfferIfRunsOverHeaders(mended, QueryFix(arguments, swapped), extra, provenOverHeaders))
    return;
  const size_t added = lint.Report(FindingId::kArgumentsSwapped, arguments,
                                   {"project", "project(TABLE, NAMES)"}, std::move(extra));
  if (added == Finding::kRootCause) return;
  lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
  lint.slipFindings.emplace_back(added, arguments);
}

void LintProjection(QueryLint& lint, NodeId id) {
  const QueryNode& node = lint.tree.Node(id);
  const NodeOutcome* table = lint.Outcome(node.first);
  if (table == nullptr || node.second == kNoNode) return;
  const QueryNode& list = lint.tree.Node(node.second);
  const NameRange names = lint.tree.Names(list);
  const std::string has =
      Quoted(table->name) + " has " + AttributeList(table->header, lint.tuning.listedAttributes);
  if (lint.FailureAt(id) == FailureReason::kEmptyProjection) {
    lint.ReportFailing(node, true, FindingId::kProjectNoAttribute,
                       list.span.size() > 0 ? list.span : node.span, {}, {{has}});
    return;
  }
  // The evaluator took the names up to the first that no attribute has (its `namesFound`) and
  // stopped there; names past that one it never looked up, and get the same lookup here so that
  // every unknown name is named at once.
  const FailureReason failure = lint.FailureAt(id);
  if (failure != FailureReason::kNone && RendererOf(failure) != Renderer::kProjection) return;
  if (failure == FailureReason::kNone && lint.Outcome(id) == nullptr) return;  // out of memory
  if (failure == FailureReason::kNoSuchAttribute && ReportListNotation(lint, node, list, has)) {
    return;
  }
  const size_t taken = lint.trace.nodes[id].namesFound;
  const std::vector<std::string> attributeNames = AttributeNames(table->header);
  size_t next = 0;
  for (const TextSpan span : names) {
    const size_t i = next++;
    std::string_view name = lint.Text(span);
    const bool found = i < taken || (i > taken && CountNamed(table->header, name) > 0);
    const size_t count = found ? CountNamed(table->header, name) : 0;
    if (count == 1) continue;
    if (count > 1) {
      lint.Report(FindingId::kSharedAttributeName, span,
                  {Quoted(table->name), Quoted(name), "a projection takes the last of them"},
                  {{"rename one side before the product to choose"}});
      continue;
    }
    if (name.empty()) {
      lint.ReportFailing(node, true, FindingId::kProjectEmptyName, {span.begin, span.begin + 1}, {},
                         {{has}});
      continue;
    }
    // "title genre": two names with a space between them, where a comma was meant.
    if (std::vector<std::string> words = lint.WordsOf(std::span<const TextSpan>(&span, 1));
        !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::string& word) {
          return CountNamed(table->header, word) == 1;
        })) {
      lint.ReportFailing(node, true, FindingId::kMissingComma, span, {NamesInWords(words)},
                         {{}, {QueryFix(span, Joined(words, ", "))}});
      continue;
    }
    const std::string_view trimmed = TrimSpaceLike(name);
    if (trimmed == "*" && list.namesCount == 1) {
      ReportEveryAttributeAsStar(lint, node, *table, span, attributeNames, has);
      continue;
    }
    ReportUnknownAttribute(lint, node, *table, span, attributeNames, has);
  }
}
