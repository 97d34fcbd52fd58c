// Renaming: the target of a rename, its new table name and one name per attribute.
#include <algorithm>
#include <optional>

#include "check/lint_families.h"

namespace {

// A target written without its parentheses, with them: "P2" is P2 with the table's own attribute
// names; "P2 a, b, c", "P2, a, b, c" and "P2[a, b, c]" are P2(a, b, c) when they give one name per
// attribute. Nothing otherwise.
std::optional<std::string> TargetWithParentheses(const QueryLint& lint, const QueryNode& target,
                                                 const TableHeader& header) {
  const std::string_view text = TrimSpaceLike(lint.Text(target.span));
  // Text with a parenthesis or a quote is not one of the plain forms handled here, and splitting
  // it at commas could cut through a quoted part.
  if (text.empty() || text.find_first_of("()'") != std::string_view::npos) return std::nullopt;
  // For "P2[a, b, c]" the cut is 2 and the name is "P2"; with none of these characters the cut is
  // npos and the name is the whole text.
  const size_t cut = text.find_first_of(" ,[");
  const std::string_view name = text.substr(0, cut);
  if (name.empty() || name.find(']') != std::string_view::npos) return std::nullopt;
  if (cut == std::string_view::npos) {
    const std::vector<std::string> names = AttributeNames(header);
    if (!WritableNames(names)) return std::nullopt;
    return std::string(name) + "(" + Joined(names, ", ") + ")";
  }
  // Trimmed before its first character is tested, so "P2 , a, b" and "P2 [a, b]" take the same
  // paths as the forms without that space.
  std::string_view rest = TrimSpaceLike(text.substr(cut));
  if (rest.starts_with(',')) {
    rest = TrimSpaceLike(rest.substr(1));
  } else if (rest.starts_with('[')) {
    if (!rest.ends_with(']')) return std::nullopt;
    // The rest starts with "[" and ends with "]", so it holds at least two characters and the
    // subtraction cannot wrap.
    rest = rest.substr(1, rest.size() - 2);
  }
  if (rest.find_first_of("[]") != std::string_view::npos) return std::nullopt;
  std::vector<std::string> names;
  // Running on while at equals the size keeps an empty last name: "a," gives "a" and then "", and
  // both count against the header's size below.
  for (size_t at = 0; at <= rest.size();) {
    size_t comma = rest.find(',', at);
    if (comma == std::string_view::npos) comma = rest.size();
    names.emplace_back(TrimSpaceLike(rest.substr(at, comma - at)));
    at = comma + 1;
  }
  if (names.size() != header.size() || !WritableNames(names)) return std::nullopt;
  return std::string(name) + "(" + Joined(names, ", ") + ")";
}

}  // namespace

// Compares the target (node.second) with the header of the renamed table (node.first). A failure
// rendered as kRename gets one finding and ends the check; otherwise the new names are searched
// for edge spaces and for more names than attributes.
void LintRenaming(QueryLint& lint, NodeId id) {
  const QueryNode& node = lint.tree.Node(id);
  const NodeOutcome* table = lint.Outcome(node.first);
  if (table == nullptr || node.second == kNoNode) return;
  const QueryNode& target = lint.tree.Node(node.second);
  const NameRange names = lint.tree.Names(target);
  const size_t wanted = table->header.size();
  const FailureReason failure = lint.FailureAt(id);
  if (RendererOf(failure) == Renderer::kRename) {
    // An empty target leaves nothing to point at, so the finding then marks the whole rename.
    const TextSpan span = target.span.size() > 0 ? target.span : node.span;
    Extra extra{{Quoted(table->name) + " has " +
                 AttributeList(table->header, lint.tuning.listedAttributes)}};
    if (failure == FailureReason::kTargetWithoutParenthesis) {
      Extra mend;
      bool provenOverHeaders = false;
      if (std::optional<std::string> written = TargetWithParentheses(lint, target, table->header)) {
        std::string mended(lint.tree.Text());
        // The target's span counts from the start of the whole query, so the replacement is made
        // in a copy of that text.
        mended.replace(target.span.begin, target.span.size(), *written);
        lint.OfferIfRuns(mended, QueryFix(target.span, *written), mend, provenOverHeaders);
      }
      // Moved in after the offer, so the table's attributes follow whatever notes the offer left;
      // extra is not read again on this path.
      mend.notes.push_back(std::move(extra.notes.front()));
      const size_t added = lint.ReportFailing(node, true, FindingId::kRenameWithoutParenthesis,
                                              span, {}, std::move(mend));
      // kRootCause is no index into the findings, so it has to be ruled out before the lookup.
      if (added != Finding::kRootCause)
        lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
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
    // The count is compared before it grows: with two attributes, the third name meets taken == 2
    // and becomes the surplus. The loop stops there, so surplus names are not searched for spaces.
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
    // The marked span runs from the first surplus name to the last name. The max keeps it at least
    // one byte wide when that name is empty: a name at 9 to 9 is marked 9 to 10.
    lint.Report(FindingId::kRenameSurplusNames, {first.begin, std::max(last.end, first.begin + 1)},
                {std::to_string(names.size()), Quoted(table->name), std::to_string(wanted)});
  }
}
