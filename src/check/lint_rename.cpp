// Renaming: the target of a rename, its new table name and one name per attribute.
#include <algorithm>

#include "check/lint_families.h"

void LintRenaming(QueryLint& lint, NodeId id) {
  const QueryNode& node = lint.tree.Node(id);
  const NodeOutcome* table = lint.Outcome(node.first);
  if (table == nullptr || node.second == kNoNode) return;
  const QueryNode& target = lint.tree.Node(node.second);
  const NameRange names = lint.tree.Names(target);
  const size_t wanted = table->header.size();
  const FailureReason failure = lint.FailureAt(id);
  if (RendererOf(failure) == Renderer::kRename) {
    const TextSpan span = target.span.size() > 0 ? target.span : node.span;
    Extra extra{{Quoted(table->name) + " has " +
                 AttributeList(table->header, lint.tuning.listedAttributes)}};
    if (failure == FailureReason::kTargetWithoutParenthesis) {
      lint.ReportFailing(node, true, FindingId::kRenameWithoutParenthesis, span, {},
                         std::move(extra));
    } else if (std::vector<std::string> words = lint.WordsOf(names);
               words.size() == wanted && !names.empty()) {
      // "L(a b c)": the names written with spaces, where commas were meant.
      const TextSpan written{names.front().begin, names.back().end};
      lint.ReportFailing(node, true, FindingId::kMissingComma, written, {NamesInWords(words)},
                         {{}, {QueryFix(written, Joined(words, ","))}});
    } else {
      lint.ReportFailing(node, true, FindingId::kRenameTooFewNames, span,
                         {std::to_string(names.size()) + (names.size() == 1 ? " name" : " names"),
                          Quoted(table->name), std::to_string(wanted)},
                         std::move(extra));
    }
    return;
  }
  std::string_view newName = lint.Text(target.name);
  if (HasEdgeSpaceLike(newName)) {
    lint.Report(FindingId::kRenameTableNameSpace, target.name, {Quoted(newName)},
                {{}, {QueryFix(target.name, std::string(TrimSpaceLike(newName)))}});
  }
  size_t taken = 0;
  std::optional<TextSpan> surplus;  // the first name past those the table has attributes for
  for (const TextSpan span : names) {
    if (taken++ == wanted) {
      surplus = span;
      break;
    }
    std::string_view name = lint.Text(span);
    if (HasEdgeSpaceLike(name)) {
      lint.Report(FindingId::kRenameAttributeSpace, span, {Quoted(name)},
                  {{}, {QueryFix(span, std::string(TrimSpaceLike(name)))}});
    }
  }
  if (surplus) {
    TextSpan first = *surplus;
    TextSpan last = names.back();
    lint.Report(FindingId::kRenameSurplusNames, {first.begin, std::max(last.end, first.begin + 1)},
                {std::to_string(names.size()), Quoted(table->name), std::to_string(wanted)});
  }
}
