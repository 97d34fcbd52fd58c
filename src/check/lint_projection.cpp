// Projection: the names a projection asks for, against the attributes its table has.
#include <algorithm>
#include <span>

#include "check/lint_families.h"

namespace {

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
  } else {
    OfferReading(lint.ReadAttribute(trimmed, attributeNames), span, extra);
  }
  extra.notes.push_back(has);
  const size_t added = lint.ReportFailing(node, true, FindingId::kProjectUnknownAttribute, span,
                                          {Quoted(name), Quoted(table.name)}, std::move(extra));
  if (qualifiedFix) lint.NoteQualifiedFix(added);
}

}  // namespace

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
