#include "check/model_answer.h"

#include <algorithm>

#include "check/checker.h"
#include "check/finding_table.h"
#include "support/line_reader.h"
#include "tables/table.h"

namespace {

bool IsOutOfMemory(const Finding& finding) { return InGroup(finding, FindingGroup::kOutOfMemory); }

std::string Place(const Finding& finding) {
  return std::to_string(finding.line) + ':' + std::to_string(finding.column);
}

// "1:26: warning: the space ... [space-in-literal]"
std::string Described(const Finding& finding) {
  std::string text = Place(finding) + ": " + SeverityName(finding.severity) + ": " + finding.message;
  return text + " [" + std::string(finding.id) + "]";
}

// Whether a block of `report` declares no attributes: its rows are then written as empty lines,
// which read back as the ends of blocks.
bool HasTableWithoutAttributes(std::string_view report) {
  LineReader reader(report);
  std::string_view line;
  bool blockStarts = false;
  size_t number = 0;
  while (reader.Next(line)) {
    ++number;
    if (number >= 3 && blockStarts && !line.empty() && Table(line).Header().empty()) return true;
    blockStarts = line.empty() && number >= 2;
  }
  return false;
}

}  // namespace

std::string ModelWithoutResult(const std::vector<Finding>& findings) {
  if (std::any_of(findings.begin(), findings.end(), IsOutOfMemory)) {
    return "cannot be evaluated: not enough memory";
  }
  for (const Finding& finding : findings) {
    if (finding.severity == Finding::Severity::kError) {
      return "holds no result: relalg fails on it at " + Described(finding);
    }
  }
  return "holds no result: relalg fails on it";
}

std::string ModelRemark(std::string_view name, const std::vector<Finding>& findings) {
  if (findings.empty()) return {};
  std::string count = std::to_string(findings.size()) +
                      (findings.size() == 1 ? " finding" : " findings");
  return "has " + count + " of its own (relalg-check " + std::string(name) + " shows " +
         (findings.size() == 1 ? "it" : "them") + "); the first: " + Described(findings.front());
}

std::string ReportReadsAsInput(std::string_view report, const ResultRows& last) {
  if (HasTableWithoutAttributes(report)) return {};
  std::optional<ResultRows> result;
  CheckInput(report, false, &result);
  // A query that fails over the file's tables tells nothing: a report written by hand (a line
  // for the query, the expected table at the end) has one, and so has a report cut short.
  if (!result || CompareResults(*result, last).Matches()) return {};
  // The last block's lines as written: a report's are the result as relalg prints it, even where
  // its header does not read back as it was (a name a rename left empty).
  std::vector<std::string_view> lines;
  LineReader reader(report);
  std::string_view line;
  while (reader.Next(line)) {
    if (line.empty()) {
      lines.clear();
    } else {
      lines.push_back(line);
    }
  }
  bool same = !lines.empty() && lines.front() == result->header &&
              lines.size() - 1 == result->rows.size();
  if (same) {
    std::vector<std::string_view> written(lines.begin() + 1, lines.end());
    std::vector<std::string_view> printed(result->rows.begin(), result->rows.end());
    std::sort(written.begin(), written.end());
    std::sort(printed.begin(), printed.end());
    same = written == printed;
  }
  if (same) return {};
  return "reads as an input file, not a report relalg wrote: its last table is not the result of "
         "its query";
}

std::string ModelHint(std::string_view name, bool inputFile) {
  return inputFile ? "give it with --model " + std::string(name) +
                         " to compare with the result of its query"
                   : "if it is an input file (a query and its tables), give it with --model " +
                         std::string(name);
}
