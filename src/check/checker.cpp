#include "check/checker.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "check/file_lint.h"
#include "check/finding_table.h"
#include "check/fix_trials.h"
#include "check/query_lint.h"
#include "eval/database.h"
#include "eval/driver.h"
#include "support/line_reader.h"
#include "support/out_of_memory.h"

std::string Quoted(std::string_view name) {
  const bool hasQuote = name.find('\'') != std::string_view::npos;
  // A text literal shows once, in its own quotes.
  if (hasQuote && name.size() >= 2 && name.front() == '\'' && name.back() == '\'' &&
      name.substr(1, name.size() - 2).find('\'') == std::string_view::npos) {
    return std::string(name);
  }
  const char quote = hasQuote ? '"' : '\'';
  std::string quoted(1, quote);
  quoted += name;
  quoted += quote;
  return quoted;
}

CheckResult CheckInput(std::string_view input, bool wantTree) {
  return CheckInput(input, CheckRequest{.tree = wantTree});
}

CheckResult CheckInput(std::string_view input, bool wantTree, std::optional<ResultRows>* result) {
  return CheckInput(input, CheckRequest{.tree = wantTree, .result = result});
}

std::optional<CheckResult> CheckFile(std::FILE* file, bool wantTree,
                                     std::optional<ResultRows>* result) {
  return CheckFile(file, CheckRequest{.tree = wantTree, .result = result});
}

namespace {

void SortFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (a.line != b.line) return a.line < b.line;
    if (a.column != b.column) return a.column < b.column;
    return a.severity < b.severity;
  });
}

// The severities ordered from the least: a cause takes the highest of its consequences.
int Rank(Finding::Severity severity) {
  switch (severity) {
    case Finding::Severity::kError:
      return 2;
    case Finding::Severity::kWarning:
      return 1;
    case Finding::Severity::kNote:
      return 0;
  }
  return 0;
}

// Folds every consequence into its root cause: the cause takes the consequence's severity when
// that is higher (an error stays an error, whichever finding shows it) and a note that says
// where it shows and what it says; the consequence's own notes and fixes are dropped, since
// mending the cause mends it. What is left are root causes, in their order.
void FoldConsequences(std::vector<Finding>& findings) {
  auto rootOf = [&](size_t index) {
    // Causes come before their consequences, so following them ends.
    while (findings[index].followsFrom < index) index = findings[index].followsFrom;
    return index;
  };
  bool folded = false;
  for (size_t i = 0; i < findings.size(); ++i) {
    if (findings[i].followsFrom >= i) {
      findings[i].followsFrom = Finding::kRootCause;
      continue;
    }
    Finding& cause = findings[rootOf(i)];
    const Finding& consequence = findings[i];
    if (Rank(consequence.severity) > Rank(cause.severity)) cause.severity = consequence.severity;
    const std::string place =
        std::to_string(consequence.line) + ':' + std::to_string(consequence.column);
    cause.notes.push_back((consequence.severity == Finding::Severity::kError
                               ? "so relalg fails at " + place
                               : "so at " + place) +
                          ": " + consequence.message);
    folded = true;
  }
  if (!folded) return;
  std::erase_if(findings, [&](const Finding& f) { return f.followsFrom != Finding::kRootCause; });
}

// A fresh reading of the input from its first byte, for `use`; false on a read error.
using Reread = std::function<bool(const std::function<void(LineReader&)>& use)>;

// The outline of the evaluation `trace` saw; empty when it does not fit, which leaves the findings
// as they are.
std::optional<QueryOutline> LayOutGuarded(const DataBase& database, const EvaluationTrace& trace,
                                          const CheckTuning& tuning) {
  std::optional<QueryOutline> outline;
  if (RanOutOfMemory([&] { outline = LayOutQuery(database, trace, tuning.mostOutlineNodes); })) {
    return std::nullopt;
  }
  return outline;
}

// The file's findings and the query's, from one pass over `reader` that loads the tables and
// tells the file's linter what it reads. When the tables do not fit, that pass stopped partway,
// and the file's findings are taken again over a fresh reading. False on a read error.
bool CheckLoaded(LineReader& reader, const Reread& reread, const WholeInput& wholeInput,
                 const CheckRequest& asked, const CheckTuning& tuning, CheckResult& check) {
  QueryCheckRequest request;
  request.tuning = tuning;
  request.wantTree = asked.tree;
  request.wantResult = asked.result != nullptr;
  request.wantTrace = asked.outline;
  // Only the tables the query can name are kept, as relalg keeps them.
  std::optional<DataBase> database;
  bool fits = true;
  const size_t findingsBefore = check.findings.size();
  {
    std::unique_ptr<InputEvents> fileLinter =
        FileLintEvents(check.findings, &request.file, request.tuning);
    fits = !RanOutOfMemory([&] {
      database.emplace(reader, nullptr,
                       DataBase::Loading{.onlyNameable = true, .alsoTell = fileLinter.get()});
    });
  }
  if (reader.Failed()) return false;
  if (!fits) {
    check.findings.erase(check.findings.begin() + static_cast<std::ptrdiff_t>(findingsBefore),
                         check.findings.end());
    request.file = FileFacts();
    if (!reread([&](LineReader& again) {
          LintFile(again, check.findings, &request.file, request.tuning);
        })) {
      return false;
    }
    // relalg ends with its out-of-memory message here too.
    check.findings.push_back(
        NewFinding(FindingId::kTablesDoNotFit, {1, 1, 1}, {std::string(kOutOfMemoryMessage)}));
  } else {
    QueryCheck query = CheckQuery(*database, request, check.findings);
    if (asked.outline) check.outline = LayOutGuarded(*database, query.trace, request.tuning);
    const std::vector<size_t> guessed =
        DropQueryFixesThatFail(check.findings, request.file, query, *database, request.tuning);
    // Released before a run with a fix applied loads the tables again.
    KeepFixesThatWorkIn(check.findings, request.file, query, wholeInput, guessed, request.tuning,
                        LoadedTables{&*database, [&] { database.reset(); }});
    database.reset();
    check.tree = std::move(query.tree);
    if (asked.result != nullptr) *asked.result = std::move(query.result);
  }
  SettleFindings(check.findings);
  return true;
}

}  // namespace

void KeepFixesThatWork(std::vector<Finding>& findings, const FileFacts& file,
                       const QueryCheck& query, const DataBase& database, std::string_view input) {
  const std::vector<size_t> guessed =
      DropQueryFixesThatFail(findings, file, query, database, kDefaultCheckTuning);
  KeepFixesThatWorkIn(
      findings, file, query, [&] { return std::optional<std::string>(input); }, guessed,
      kDefaultCheckTuning);
}

void SettleFindings(std::vector<Finding>& findings) {
  FoldConsequences(findings);
  SortFindings(findings);
}

namespace {

CheckResult CheckInputUnguarded(std::string_view input, const CheckRequest& asked,
                                const CheckTuning& tuning) {
  CheckResult check;
  LineReader reader(input);
  CheckLoaded(
      reader,
      [&](const std::function<void(LineReader&)>& use) {
        LineReader again(input);
        use(again);
        return true;
      },
      [&] { return std::optional<std::string>(input); }, asked, tuning, check);
  return check;
}

std::optional<CheckResult> CheckFileUnguarded(std::FILE* file, const CheckRequest& asked,
                                              const CheckTuning& tuning) {
  CheckResult check;
  LineReader reader(file);
  const Reread reread = [&](const std::function<void(LineReader&)>& use) {
    // Only when the tables do not fit; a file that cannot be read again ends the check as a
    // read error does.
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    LineReader again(file);
    use(again);
    return !again.Failed();
  };
  // Only for a fix that must be tried (see KeepFixesThatWork); an input too large to hold
  // gets no such fix.
  const WholeInput wholeInput = [&]() -> std::optional<std::string> {
    if (std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    std::string text;
    char buffer[1 << 16];
    const bool outOfMemory = RanOutOfMemory([&] {
      for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
      }
    });
    if (outOfMemory || std::ferror(file)) return std::nullopt;
    return text;
  };
  if (!CheckLoaded(reader, reread, wholeInput, asked, tuning, check)) return std::nullopt;
  return check;
}

// What a check that ran out of memory says: that alone, since the findings gathered so far may
// lack the one that matters.
CheckResult OutOfMemoryCheck(std::optional<ResultRows>* result) {
  if (result != nullptr) result->reset();
  CheckResult check;
  check.findings.push_back(OutOfMemoryFinding());
  return check;
}

}  // namespace

Finding OutOfMemoryFinding() { return NewFinding(FindingId::kOutOfMemory, {1, 1, 1}, {}); }

// Running out of memory anywhere in a check (the query's tree and index, the file's lines, the
// evaluation, the tree's text) ends it with the one finding that says so.
CheckResult CheckInput(std::string_view input, const CheckRequest& request) {
  CheckResult check;
  if (RanOutOfMemory(
          [&] { check = CheckInputUnguarded(input, request, kDefaultCheckTuning); })) {
    return OutOfMemoryCheck(request.result);
  }
  return check;
}

std::optional<CheckResult> CheckFile(std::FILE* file, const CheckRequest& request) {
  std::optional<CheckResult> check;
  if (RanOutOfMemory([&] { check = CheckFileUnguarded(file, request, kDefaultCheckTuning); })) {
    return OutOfMemoryCheck(request.result);
  }
  return check;
}

namespace {

// The lines `findings` point at, from the lines `reader` hands out.
std::map<size_t, std::string> LinesOf(LineReader& reader, const std::vector<Finding>& findings) {
  std::map<size_t, std::string> lines;
  for (const Finding& finding : findings) lines[finding.line];
  std::string_view line;
  size_t number = 0;
  auto wanted = lines.begin();
  while (wanted != lines.end() && reader.Next(line)) {
    if (++number == wanted->first) {
      wanted->second = std::string(line);
      ++wanted;
    }
  }
  return lines;
}

}  // namespace

std::map<size_t, std::string> FindingLines(std::FILE* file, const std::vector<Finding>& findings) {
  if (findings.empty() || std::fseek(file, 0, SEEK_SET) != 0) return {};
  std::map<size_t, std::string> lines;
  if (RanOutOfMemory([&] {
        LineReader reader(file);
        lines = LinesOf(reader, findings);
      })) {
    return {};  // a line too long to hold shows empty under its finding
  }
  return lines;
}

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

int FindingsStatus(const std::vector<Finding>& findings) {
  int status = 0;
  for (const Finding& finding : findings) {
    status = std::max(status, finding.severity == Finding::Severity::kError ? 2 : 1);
  }
  return status;
}

namespace {

// The source line and the caret line under the finding's piece.
void AppendSourceAndCaret(std::string& text, std::string_view line, const Finding& finding) {
  size_t begin = std::min(finding.column - 1, line.size());
  size_t length = finding.length;
  size_t windowBegin = 0;
  size_t windowEnd = line.size();
  // A longer line is shown as a window around the piece.
  const size_t widest = kDefaultCheckTuning.widestShownLine;
  if (line.size() > widest) {
    windowBegin = begin > widest / 4 ? begin - widest / 4 : 0;
    windowEnd = std::min(line.size(), windowBegin + widest);
    length = std::min(length, windowEnd > begin ? windowEnd - begin : 1);
  }
  std::string shown(line.substr(windowBegin, windowEnd - windowBegin));
  std::string caret;
  for (size_t i = windowBegin; i < begin; ++i) caret += line[i] == '\t' ? '\t' : ' ';
  caret += '^';
  if (length > 1) caret.append(length - 1, '~');
  if (windowBegin > 0) {
    shown = "..." + shown;
    caret = "   " + caret;
  }
  if (windowEnd < line.size()) shown += "...";
  text += shown;
  text += '\n';
  text += caret;
  text += '\n';
}

}  // namespace

std::map<size_t, std::string> FindingLines(std::string_view input,
                                           const std::vector<Finding>& findings) {
  LineReader reader(input);
  return LinesOf(reader, findings);
}

std::string FormatFindings(std::string_view name, std::string_view input,
                           const std::vector<Finding>& findings) {
  return FormatFindings(name, FindingLines(input, findings), findings);
}

std::string FormatFindings(std::string_view name, const std::map<size_t, std::string>& lines,
                           const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) {
    text += name;
    text += ':' + std::to_string(finding.line) + ':' + std::to_string(finding.column) + ": ";
    text += SeverityName(finding.severity);
    text += ": ";
    text += finding.message;
    // Every finding has its row in the table of findings, and so an id.
    text += " [";
    text += finding.id;
    text += ']';
    text += '\n';
    auto line = lines.find(finding.line);
    AppendSourceAndCaret(text, line == lines.end() ? std::string_view() : line->second, finding);
    for (const std::string& note : finding.notes) text += "note: " + note + '\n';
  }
  return text;
}
