/*
 * Runs every check over one input text and turns the outcome into readable text. CheckInput first
 * lints the raw file, then loads it as a database and checks its query, and merges both sets of
 * findings into one list in reading order. FormatFindings takes such a list with the same input,
 * whose lines it needs to show the source above each caret. FindingsStatus reduces the list to a
 * single number.
 */
#include "checker.h"

#include <algorithm>

#include "database.h"
#include "file_lint.h"
#include "line_reader.h"
#include "query_lint.h"

std::string Quoted(std::string_view name) {
  std::string quoted = "'";
  quoted += name;
  quoted += '\'';
  return quoted;
}

CheckResult CheckInput(std::string_view input, bool wantTree) {
  return CheckInput(input, wantTree, nullptr);
}

// A null `result` means that the rows are not wanted; otherwise `*result` is overwritten with
// whatever the query check leaves.
CheckResult CheckInput(std::string_view input, bool wantTree, std::optional<ResultRows>* result) {
  CheckResult check;
  QueryCheckRequest request;
  request.wantTree = wantTree;
  request.wantResult = result != nullptr;
  // Must come before CheckQuery: it fills `request.tableNames`, which the query check receives.
  LintFile(input, check.findings, &request.tableNames);
  // Only the tables the query can name are kept, as relalg keeps them.
  LineReader reader(input);
  DataBase database(reader, nullptr, true);
  QueryCheck query = CheckQuery(database, request);
  check.findings.insert(check.findings.end(), std::make_move_iterator(query.findings.begin()),
                        std::make_move_iterator(query.findings.end()));
  check.tree = std::move(query.tree);
  if (result != nullptr) *result = std::move(query.result);
  // Stable, so findings equal in line, column and severity keep their order: the file's before the
  // query's.
  std::stable_sort(check.findings.begin(), check.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     if (a.line != b.line) return a.line < b.line;
                     if (a.column != b.column) return a.column < b.column;
                     return a.severity < b.severity;
                   });
  return check;
}

// 0 without findings, 1 when there are only warnings or notes, 2 as soon as one is an error.
int FindingsStatus(const std::vector<Finding>& findings) {
  int status = 0;
  for (const Finding& finding : findings) {
    status = std::max(status, finding.severity == Finding::Severity::kError ? 2 : 1);
  }
  return status;
}

namespace {

constexpr size_t kWidestShownLine = 160;  // longer lines are shown as a window around the piece

const char* SeverityName(Finding::Severity severity) {
  switch (severity) {
    case Finding::Severity::kError:
      return "error";
    case Finding::Severity::kWarning:
      return "warning";
    case Finding::Severity::kNote:
      return "note";
  }
  return "note";
}

// The lines of `input`, found once, so that formatting many findings stays linear.
std::vector<std::string_view> SplitLines(std::string_view input, size_t upTo) {
  std::vector<std::string_view> lines;
  LineReader reader(input);
  std::string_view line;
  while (lines.size() < upTo && reader.Next(line)) lines.push_back(line);
  return lines;
}

// The source line and the caret line under the finding's piece.
void AppendSourceAndCaret(std::string& text, std::string_view line, const Finding& finding) {
  // Columns count from 1. A finding past the end of the line gets its caret just after the last
  // byte.
  size_t begin = std::min(finding.column - 1, line.size());
  size_t length = finding.length;
  size_t windowBegin = 0;
  size_t windowEnd = line.size();
  if (line.size() > kWidestShownLine) {
    // Keeps up to 40 bytes before the piece: in a 500-byte line with `begin` 100, the window is 60
    // to 220 and `length` is cut to 120.
    windowBegin = begin > kWidestShownLine / 4 ? begin - kWidestShownLine / 4 : 0;
    windowEnd = std::min(line.size(), windowBegin + kWidestShownLine);
    length = std::min(length, windowEnd > begin ? windowEnd - begin : 1);
  }
  std::string shown(line.substr(windowBegin, windowEnd - windowBegin));
  std::string caret;
  // Tabs are repeated so that the caret lines up at any tab width.
  for (size_t i = windowBegin; i < begin; ++i) caret += line[i] == '\t' ? '\t' : ' ';
  caret += '^';
  // The caret covers the first byte, so length 4 gives "^~~~".
  if (length > 1) caret.append(length - 1, '~');
  if (windowBegin > 0) {
    shown = "..." + shown;
    // Shifts the caret by the width of the leading "...".
    caret = "   " + caret;
  }
  if (windowEnd < line.size()) shown += "...";
  text += shown;
  text += '\n';
  text += caret;
  text += '\n';
}

}  // namespace

std::string FormatFindings(std::string_view name, std::string_view input,
                           const std::vector<Finding>& findings) {
  // Lines after the last one with a finding are not read.
  size_t lastLine = 0;
  for (const Finding& finding : findings) lastLine = std::max(lastLine, finding.line);
  const std::vector<std::string_view> lines = SplitLines(input, lastLine);
  std::string text;
  for (const Finding& finding : findings) {
    text += name;
    text += ':' + std::to_string(finding.line) + ':' + std::to_string(finding.column) + ": ";
    text += SeverityName(finding.severity);
    text += ": ";
    text += finding.message;
    text += '\n';
    // A line number beyond the input shows an empty line.
    std::string_view line = finding.line <= lines.size() ? lines[finding.line - 1] : "";
    AppendSourceAndCaret(text, line, finding);
    for (const std::string& note : finding.notes) text += "note: " + note + '\n';
  }
  return text;
}
