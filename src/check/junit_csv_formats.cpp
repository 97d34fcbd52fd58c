// JUnit XML (in Jenkins' layout and in Ant's) and CSV, written from the same InputReports as
// the other formats of machine_formats.h.
#include <cstdio>

#include "check/checker.h"
#include "check/machine_formats.h"

namespace {

constexpr size_t kFailureRows = 10;  // missing and surplus rows given in a JUnit failure text

}  // namespace

namespace {

// `text` with every byte that does not belong to a well-formed UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text) {
  std::string valid;
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    bool ok = length > 0 && i + length <= text.size();
    for (size_t k = 1; ok && k < length; ++k) ok = (byte(i + k) & 0xC0) == 0x80;
    if (ok && length == 3) {
      const unsigned char second = byte(i + 1);
      ok = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0);
    }
    if (ok && length == 4) {
      const unsigned char second = byte(i + 1);
      ok = !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90);
    }
    if (ok) {
      valid.append(text.substr(i, length));
      i += length;
    } else {
      valid += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return valid;
}

// Text as XML character data: valid UTF-8 only, markup characters escaped, and control bytes
// that XML 1.0 does not allow shown as "?".
std::string Xml(std::string_view text) {
  std::string xml;
  for (unsigned char c : ValidUtf8(text)) {
    switch (c) {
      case '&':
        xml += "&amp;";
        break;
      case '<':
        xml += "&lt;";
        break;
      case '>':
        xml += "&gt;";
        break;
      case '"':
        xml += "&quot;";
        break;
      case '\t':
      case '\n':
      case '\r':
        xml += static_cast<char>(c);
        break;
      default:
        xml += c < 0x20 ? '?' : static_cast<char>(c);
    }
  }
  return xml;
}

std::string FindingLine(const InputReport& input, const Finding& finding) {
  std::string line = input.name + ':' + std::to_string(finding.line) + ':' +
                     std::to_string(finding.column) + ": " + SeverityName(finding.severity) + ": " +
                     finding.message;
  return line + " [" + std::string(finding.id) + "]\n";
}

// Why an input's test case fails, or empty when it passes: with a model answer a result that
// differs or is missing, otherwise an error (relalg fails on it).
std::string FailureText(const InputReport& input, std::string& message) {
  if (input.unreadable) {
    message = "cannot read " + input.name;
    return message + '\n';
  }
  std::string text;
  if (input.verdict) {
    const Verdict& verdict = *input.verdict;
    if (verdict.matches) return {};
    message = verdict.description.substr(0, verdict.description.find('\n'));
    text = message + '\n';
    for (auto [label, rows] :
         {std::pair{"missing ", &verdict.missing}, std::pair{"surplus ", &verdict.surplus}}) {
      for (size_t i = 0; i < rows->size() && i < kFailureRows; ++i) {
        text += std::string(label) + (*rows)[i] + '\n';
      }
      if (rows->size() > kFailureRows) {
        text += "... and " + std::to_string(rows->size() - kFailureRows) + " more " + label + '\n';
      }
    }
  } else {
    if (Count(input, Finding::Severity::kError) == 0) return {};
    message = "relalg fails on this input";
  }
  for (const Finding& finding : input.findings) {
    if (finding.severity == Finding::Severity::kError) text += FindingLine(input, finding);
  }
  return text.empty() ? message + '\n' : text;
}

std::string CsvCell(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string cell = "\"";
  for (char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + '"';
}

// Seconds as JUnit writes them: a decimal with three places.
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds < 0 ? 0.0 : seconds);
  return text;
}

// The run's facts as JUnit properties: the tool's version and the model answer compared with.
std::string JunitProperties(const RunFacts& run) {
  std::string properties =
      "    <properties>\n      <property name=\"relalg-check.version\" value=\"" +
      Xml(run.toolVersion) + "\"/>\n";
  if (!run.modelOption.empty()) {
    properties +=
        "      <property name=\"" + run.modelOption + "\" value=\"" + Xml(run.modelFile) + "\"/>\n";
  }
  return properties + "    </properties>\n";
}

// The reason in a CSV line, as the first line of the text output says it: why a result differs
// ("result differs: columns in another order: ..."), that the query fails, or that the file
// cannot be read; empty for a result that matches and without a model answer.
std::string CsvReason(const InputReport& input) {
  if (input.unreadable) return "cannot read " + input.name;
  if (!input.verdict || input.verdict->matches) return {};
  const std::string& description = input.verdict->description;
  return description.substr(0, description.find('\n'));
}

// JUnit XML in one of two layouts. Jenkins' (and most CI systems') takes the counts on
// <testsuites> and each test case's findings in its own <system-out>; Ant's JUnitReport layout
// (`antLayout`) takes neither, so its findings go to the suite's <system-out>. Both get the
// suite's time, timestamp, hostname, package, id and properties.
std::string RenderJunitLayout(const std::vector<InputReport>& inputs, const RunFacts& run,
                              bool antLayout) {
  std::string cases, suiteOut;
  size_t failures = 0, errors = 0;
  if (!run.problem.empty()) {  // nothing was checked: one test case in error says why
    ++errors;
    cases += "    <testcase classname=\"relalg-check\" name=\"" +
             Xml(run.problemFile.empty() ? "relalg-check" : run.problemFile) +
             "\" time=\"0.000\">\n      <error message=\"" + Xml(run.problem) + "\" type=\"" +
             (run.compared ? "unusable-model" : "usage") + "\">" + Xml(run.problem + '\n') +
             "</error>\n    </testcase>\n";
  }
  for (const InputReport& input : inputs) {
    cases += "    <testcase classname=\"relalg-check\" name=\"" + Xml(input.name) + "\" time=\"" +
             Seconds(input.seconds) + "\">\n";
    std::string message;
    std::string failure = FailureText(input, message);
    if (!failure.empty()) {
      ++failures;
      cases += "      <failure message=\"" + Xml(message) + "\" type=\"" +
               (input.unreadable ? "unreadable"
                : input.verdict  ? (input.verdict->failed ? "fails" : "differs")
                                 : "error") +
               "\">" + Xml(failure) + "</failure>\n";
    }
    std::string out;
    for (const Finding& finding : input.findings) {
      out += FindingLine(input, finding);
      for (const std::string& note : finding.notes) out += "note: " + note + '\n';
    }
    if (antLayout) {
      suiteOut += out;
    } else if (!out.empty()) {
      cases += "      <system-out>" + Xml(out) + "</system-out>\n";
    }
    cases += "    </testcase>\n";
  }
  const std::string counts = "tests=\"" + std::to_string(inputs.size() + errors) +
                             "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
                             std::to_string(errors) + "\"";
  const std::string time = " time=\"" + Seconds(run.seconds) + "\"";
  const std::string suiteFacts = time + " timestamp=\"" + Xml(run.timestamp) + "\" hostname=\"" +
                                 Xml(run.hostname.empty() ? "localhost" : run.hostname) +
                                 "\" package=\"relalg-check\" id=\"0\"";
  const std::string root =
      antLayout ? "<testsuites>" : "<testsuites name=\"relalg-check\" " + counts + time + ">";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root +
         "\n  <testsuite name=\"relalg-check\" " + counts + (antLayout ? "" : " skipped=\"0\"") +
         suiteFacts + ">\n" + JunitProperties(run) + cases +
         (suiteOut.empty() ? "    <system-out/>\n"
                           : "    <system-out>" + Xml(suiteOut) + "</system-out>\n") +
         "    <system-err/>\n  </testsuite>\n</testsuites>\n";
}

}  // namespace

std::string RenderJunit(const std::vector<InputReport>& inputs, const RunFacts& run) {
  return RenderJunitLayout(inputs, run, false);
}

std::string RenderJunitAnt(const std::vector<InputReport>& inputs, const RunFacts& run) {
  return RenderJunitLayout(inputs, run, true);
}

std::string RenderCsv(const std::vector<InputReport>& inputs, const RunFacts& run) {
  std::string csv =
      "file,verdict,errors,warnings,missing_rows,surplus_rows,first_finding,reason\r\n";
  if (!run.problem.empty()) {  // nothing was checked: one line says why
    csv += CsvCell(run.problemFile) + (run.compared ? ",unusable-model" : ",usage-error") +
           ",,,,,," + CsvCell(ValidUtf8(run.problem)) + "\r\n";
  }
  for (const InputReport& input : inputs) {
    std::string verdict;
    size_t errors = Count(input, Finding::Severity::kError);
    size_t warnings = Count(input, Finding::Severity::kWarning);
    if (input.unreadable) {
      verdict = "unreadable";
    } else if (input.verdict) {
      verdict = input.verdict->failed ? "fails" : input.verdict->matches ? "matches" : "differs";
    } else {
      verdict = errors > 0 ? "errors" : warnings > 0 ? "warnings" : "clean";
    }
    std::string missing, surplus;
    if (input.verdict && !input.verdict->failed) {
      missing = std::to_string(input.verdict->missing.size());
      surplus = std::to_string(input.verdict->surplus.size());
    }
    std::string first = input.findings.empty() ? "" : std::string(RuleId(input.findings.front()));
    csv += CsvCell(input.name) + ',' + verdict + ',' + std::to_string(errors) + ',' +
           std::to_string(warnings) + ',' + missing + ',' + surplus + ',' + CsvCell(first) + ',' +
           CsvCell(ValidUtf8(CsvReason(input))) + "\r\n";
  }
  return csv;
}

