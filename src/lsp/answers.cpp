/*
 * Builds nested JSON values from findings, completions and a hover, turning byte offsets in the
 * text into protocol positions on the way. The two functions over findings each make one
 * LineWalker for the text and ask it where a finding's line starts; quick fixes hand that same
 * walker on to the helper that builds their edits. Lists grow inside a QuietJson and are moved out
 * at the end. No state is kept between calls.
 */
#include "lsp/answers.h"

#include <algorithm>

#include "lsp/positions.h"

namespace {

// LSP enumerations.
constexpr int kSeverityError = 1, kSeverityWarning = 2, kSeverityInformation = 3;
constexpr int kItemFunction = 3, kItemField = 5, kItemClass = 7, kItemKeyword = 14;
constexpr int kPlainText = 1, kSnippet = 2;

// Whatever is neither an error nor a warning is sent as information.
int SeverityOf(const Finding& finding) {
  return finding.severity == Finding::Severity::kError     ? kSeverityError
         : finding.severity == Finding::Severity::kWarning ? kSeverityWarning
                                                           : kSeverityInformation;
}

int ItemKindOf(const Completion& completion) {
  return completion.kind == Completion::Kind::kOperator           ? kItemFunction
         : completion.kind == Completion::Kind::kConditionKeyword ? kItemKeyword
         : completion.kind == Completion::Kind::kTable            ? kItemClass
                                                                  : kItemField;
}

Json CompletionItem(std::string_view text, const Completion& completion, size_t position,
                    bool snippets) {
  // Clients sort by sortText: keep the order that puts the likely words first.
  std::string order = std::to_string(position);
  // Zeros pad the number to six digits because clients compare it as text: 12 becomes "000012",
  // while a bare "10" would sort before "2". The min keeps the unsigned subtraction from wrapping
  // when there are more than six digits.
  order.insert(0, 6 - std::min<size_t>(order.size(), 6), '0');
  // A client that takes no snippets gets the plain label, since it would insert the placeholders
  // literally.
  const bool snippet = completion.snippet && snippets;
  Json range{{"start", Position(0, UnitsTo(text, 0, completion.replaceBegin))},
             {"end", Position(0, UnitsTo(text, 0, completion.replaceEnd))}};
  Json item{{"label", completion.label},
            {"kind", ItemKindOf(completion)},
            {"detail", completion.detail},
            {"sortText", order},
            {"filterText", completion.label},
            {"insertTextFormat", snippet ? kSnippet : kPlainText},
            {"textEdit", Json{{"range", std::move(range)},
                              {"newText", snippet ? completion.insert : completion.label}}}};
  if (!completion.documentation.empty()) item["documentation"] = completion.documentation;
  return item;
}

Json QuickFix(std::string_view text, const std::string& uri, const Finding& finding,
              LineWalker& lines) {
  // Made an array explicitly, because a default Json is null and would stay null in the answer if
  // nothing were added.
  Json edits = Json::array();
  for (const Fix& fix : finding.fixes) {
    edits.push_back(
        Json{{"range", RangeOnLine(text, fix.line, lines.StartOf(fix.line), fix.column, fix.length)},
             {"newText", fix.replacement}});
  }
  std::string title = finding.notes.empty() ? "apply the fix" : finding.notes.front();
  // With exactly one fix the title can name the text it writes, so a replacement `price` gives
  // "write price". Several fixes have no single text to name, and the note stays.
  if (title.starts_with("did you mean ") && finding.fixes.size() == 1) {
    title = "write " + finding.fixes.front().replacement;
  }
  // All edits of the finding go under the one `uri`, so the client applies them together.
  return Json{{"title", title},
              {"kind", "quickfix"},
              {"isPreferred", true},
              {"edit", Json{{"changes", Json{{uri, std::move(edits)}}}}}};
}

}  // namespace

Json DiagnosticsJson(std::string_view text, const std::vector<Finding>& findings) {
  QuietJson diagnostics(Json::array());
  LineWalker lines(text);
  for (const Finding& finding : findings) {
    std::string message = finding.message;
    for (const std::string& note : finding.notes) message += "\nnote: " + note;
    Json diagnostic{{"range", RangeOnLine(text, finding.line, lines.StartOf(finding.line),
                                          finding.column, finding.length)},
                    {"severity", SeverityOf(finding)},
                    {"source", "relalg-check"},
                    {"message", message}};
    diagnostic["code"] = std::string(finding.id);
    diagnostics->push_back(std::move(diagnostic));
  }
  // Dereferencing gives an lvalue, so without the move the whole tree would be copied.
  return std::move(*diagnostics);
}

Json CompletionListJson(std::string_view text, const std::vector<Completion>& completions,
                        bool snippets) {
  QuietJson items(Json::array());
  for (const Completion& completion : completions) {
    // The size before the push is the item's index, which becomes its sort text.
    items->push_back(CompletionItem(text, completion, items->size(), snippets));
  }
  return Json{{"isIncomplete", false}, {"items", std::move(*items)}};
}

Json HoverJson(std::string_view text, const std::optional<Hover>& hover) {
  if (!hover) return nullptr;
  size_t line = static_cast<size_t>(std::count(text.begin(), text.begin() + hover->begin, '\n'));
  size_t lineStart = LineStart(text, line);
  // Both ends are measured from the start of the line where the hover begins, so its range must
  // not cross a line end.
  return Json{{"contents", Json{{"kind", "plaintext"}, {"value", hover->text}}},
              {"range", Json{{"start", Position(line, UnitsTo(text, lineStart, hover->begin))},
                             {"end", Position(line, UnitsTo(text, lineStart, hover->end))}}}};
}

Json QuickFixesJson(std::string_view text, const std::string& uri,
                    const std::vector<Finding>& findings, size_t from, size_t to) {
  QuietJson actions(Json::array());
  LineWalker lines(text);
  for (const Finding& finding : findings) {
    if (finding.fixes.empty()) continue;
    const size_t lineStart = lines.StartOf(finding.line);
    // Going on with npos would wrap the sum below to a small, valid-looking offset.
    if (lineStart == std::string::npos) continue;
    const size_t begin = lineStart + finding.column - 1;
    // Both ends count as touching: a piece of length 3 at offset 24 is offered for a cursor from
    // 24 to 27, not at 28.
    if (begin > to || begin + finding.length < from) continue;
    actions->push_back(QuickFix(text, uri, finding, lines));
  }
  return std::move(*actions);
}
