#include "check/machine_formats.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "check/checker.h"
#include "check/finding_table.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kListedRows = 100;  // missing and surplus rows given in JSON
constexpr size_t kFailureRows = 10;  // and in a JUnit failure text
constexpr std::string_view kUnclassified = "unclassified";

// Texts are bytes; a document holds UTF-8, so a byte that is not part of one becomes U+FFFD.
std::string Dump(const Json& json) {
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

std::string_view RuleId(const Finding& finding) {
  return finding.id.empty() ? kUnclassified : finding.id;
}

size_t Count(const InputReport& input, Finding::Severity severity) {
  return static_cast<size_t>(
      std::count_if(input.findings.begin(), input.findings.end(),
                    [&](const Finding& f) { return f.severity == severity; }));
}

Json FixJson(const Fix& fix) {
  return Json{{"line", fix.line},
              {"column", fix.column},
              {"endLine", fix.line},
              {"endColumn", fix.column + fix.length},
              {"replacement", fix.replacement}};
}

Json FindingJson(const Finding& finding) {
  Json fixes = Json::array();
  for (const Fix& fix : finding.fixes) fixes.push_back(FixJson(fix));
  return Json{{"id", std::string(finding.id)}, {"severity", SeverityName(finding.severity)},
              {"line", finding.line},          {"column", finding.column},
              {"endLine", finding.line},       {"endColumn", finding.column + finding.length},
              {"message", finding.message},    {"notes", finding.notes},
              {"fixes", std::move(fixes)}};
}

Json HeaderJson(const TableHeader& header) {
  Json attributes = Json::array();
  for (const Table::attrData& attribute : header) {
    attributes.push_back(Json{
        {"name", attribute.name}, {"type", attribute.type}, {"numeric", attribute.type == "int"}});
  }
  return attributes;
}

Json TreeJson(const QueryOutline& outline) {
  Json nodes = Json::array();
  for (size_t i = 0; i < outline.nodes.size(); ++i) {
    const OutlineNode& node = outline.nodes[i];
    Json json{{"index", i},
              {"parent", node.parent == kNoParent ? Json(nullptr) : Json(node.parent)},
              {"depth", node.depth},
              {"kind", OutlineKindName(node.kind)}};
    const bool named = node.name.size() > 0 && node.kind != NodeKind::kTarget;
    std::string_view query = outline.query;
    json["operator"] =
        named ? Json(std::string(query.substr(node.name.begin, node.name.size()))) : Json(nullptr);
    json["text"] = std::string(query.substr(node.span.begin, node.span.size()));
    json["column"] = node.span.begin + 1;
    json["endColumn"] = node.span.end + 1;
    if (node.condition) {
      json["reached"] = node.reached;
      json["held"] = node.held;
    } else if (node.kind == NodeKind::kList || node.kind == NodeKind::kTarget) {
      json["names"] = node.names;
      if (node.kind == NodeKind::kTarget) {
        json["newName"] = std::string(query.substr(node.name.begin, node.name.size()));
      }
    } else if (node.evaluated) {
      json["result"] =
          Json{{"table", node.tableName}, {"header", HeaderJson(node.header)}, {"rows", node.rows}};
    } else {
      json["result"] = nullptr;
    }
    nodes.push_back(std::move(json));
  }
  return Json{{"nodes", std::move(nodes)}, {"truncated", outline.truncated}};
}

Json RowsJson(const std::vector<std::string>& rows) {
  Json listed = Json::array();
  for (size_t i = 0; i < rows.size() && i < kListedRows; ++i) listed.push_back(rows[i]);
  return listed;
}

Json VerdictJson(const Verdict& verdict) {
  Json json{{"outcome", verdict.failed    ? "fails"
                        : verdict.matches ? "matches"
                                          : "differs"},
            {"kindsDiffer", verdict.kindsDiffer},
            {"rows", verdict.rows},
            {"expectedRows", verdict.expectedRows},
            {"missingCount", verdict.missing.size()},
            {"surplusCount", verdict.surplus.size()},
            {"missing", RowsJson(verdict.missing)},
            {"surplus", RowsJson(verdict.surplus)},
            {"message", verdict.description}};
  if (!verdict.columnOrder.empty()) {
    Json order = Json::array();
    for (size_t column : verdict.columnOrder) order.push_back(column + 1);
    json["columnOrder"] = std::move(order);
    if (!verdict.projection.empty()) json["projection"] = verdict.projection;
  }
  return json;
}

Json InputJson(const InputReport& input) {
  Json json{{"file", input.name}};
  if (input.unreadable) {
    json["readable"] = false;
    json["status"] = input.status;
    return json;
  }
  json["readable"] = true;
  json["status"] = input.status;
  json["relalgStatus"] = input.relalgStatus;
  json["errors"] = Count(input, Finding::Severity::kError);
  json["warnings"] = Count(input, Finding::Severity::kWarning);
  json["notes"] = Count(input, Finding::Severity::kNote);
  Json findings = Json::array();
  for (const Finding& finding : input.findings) findings.push_back(FindingJson(finding));
  json["findings"] = std::move(findings);
  if (input.tree) json["tree"] = TreeJson(*input.tree);
  if (input.verdict) json["comparison"] = VerdictJson(*input.verdict);
  return json;
}

// --- SARIF ---------------------------------------------------------------------------------

// A relative reference as a URI: bytes other than unreserved ones and "/" percent-encoded.
std::string UriOf(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (unsigned char c : path) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alphanumeric || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// SARIF counts columns in Unicode code points; findings count bytes. A byte that continues a
// UTF-8 sequence adds no column.
size_t CodePointColumn(const std::map<size_t, std::string>& lines, size_t line, size_t column) {
  auto found = lines.find(line);
  if (found == lines.end()) return column;
  std::string_view text = found->second;
  size_t points = 1;
  for (size_t i = 0; i + 1 < column; ++i) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++points;
  }
  return points;
}

Json Region(const InputReport& input, size_t line, size_t column, size_t length) {
  return Json{{"startLine", line},
              {"startColumn", CodePointColumn(input.lines, line, column)},
              {"endLine", line},
              {"endColumn", CodePointColumn(input.lines, line, column + length)}};
}

}  // namespace

std::optional<OutputFormat> ParseOutputFormat(std::string_view name) {
  if (name == "text") return OutputFormat::kText;
  if (name == "json") return OutputFormat::kJson;
  if (name == "sarif") return OutputFormat::kSarif;
  if (name == "junit") return OutputFormat::kJunit;
  if (name == "junit-ant") return OutputFormat::kJunitAnt;
  if (name == "csv") return OutputFormat::kCsv;
  return std::nullopt;
}

int RelalgStatus(const std::vector<Finding>& findings) {
  return FindingsStatus(findings) == 2 ? 1 : 0;
}

Verdict MakeVerdict(const ResultRows* expected, const std::optional<ResultRows>& result) {
  Verdict verdict;
  verdict.expectedRows = expected->rows.size();
  if (!result) {
    verdict.failed = true;
    verdict.description = "no result to compare: the query fails";
    return verdict;
  }
  Comparison comparison = CompareResults(*expected, *result);
  verdict.matches = comparison.Matches();
  verdict.kindsDiffer = comparison.kindsDiffer;
  verdict.rows = result->rows.size();
  std::string text = DescribeComparison(comparison, *expected, *result);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  verdict.description = std::move(text);
  verdict.projection = MatchingProjection(comparison, *result);
  verdict.columnOrder = std::move(comparison.columnOrder);
  verdict.missing = std::move(comparison.missing);
  verdict.surplus = std::move(comparison.surplus);
  return verdict;
}

std::map<size_t, std::string> FindingLinesIn(std::string_view input,
                                             const std::vector<Finding>& findings) {
  std::map<size_t, std::string> lines;
  for (const Finding& finding : findings) lines[finding.line];
  size_t number = 1, begin = 0;
  for (auto& [wanted, text] : lines) {
    while (number < wanted && begin <= input.size()) {
      size_t end = input.find('\n', begin);
      begin = end == std::string_view::npos ? input.size() + 1 : end + 1;
      ++number;
    }
    if (begin > input.size()) break;
    std::string_view line = input.substr(begin, input.find('\n', begin) - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text = std::string(line);
  }
  return lines;
}

std::string RenderJson(const std::vector<InputReport>& inputs, const RunFacts& run) {
  Json list = Json::array();
  size_t errors = 0, warnings = 0, match = 0, differ = 0, fail = 0;
  for (const InputReport& input : inputs) {
    list.push_back(InputJson(input));
    errors += Count(input, Finding::Severity::kError);
    warnings += Count(input, Finding::Severity::kWarning);
    if (input.verdict) {
      (input.verdict->failed ? fail : input.verdict->matches ? match : differ) += 1;
    }
  }
  Json summary{{"inputs", inputs.size()}, {"errors", errors}, {"warnings", warnings}};
  if (run.compared) {
    summary["match"] = match;
    summary["differ"] = differ;
    summary["fail"] = fail;
  }
  Json document{{"version", kJsonFormatVersion},
                {"tool", Json{{"name", "relalg-check"}, {"version", run.toolVersion}}},
                {"status", run.status},
                {"summary", std::move(summary)},
                {"inputs", std::move(list)}};
  if (!run.problem.empty()) {
    Json error{{"message", run.problem}};
    if (!run.problemFile.empty()) error["file"] = run.problemFile;
    document["error"] = std::move(error);
  }
  return Dump(document);
}

std::string RenderSarif(const std::vector<InputReport>& inputs, const RunFacts& run) {
  // Each finding id once as a rule, in the order first met.
  std::vector<FindingId> ruleIds;
  auto ruleIndex = [&](FindingId id) {
    auto found = std::find(ruleIds.begin(), ruleIds.end(), id);
    if (found != ruleIds.end()) return static_cast<size_t>(found - ruleIds.begin());
    ruleIds.push_back(id);
    return ruleIds.size() - 1;
  };
  Json results = Json::array();
  Json notifications = Json::array();
  for (const InputReport& input : inputs) {
    const Json artifact{{"uri", UriOf(input.name)}};
    if (input.unreadable) {
      notifications.push_back(
          Json{{"level", "error"},
               {"message", Json{{"text", "cannot read " + input.name}}},
               {"locations",
                Json::array({Json{{"physicalLocation", Json{{"artifactLocation", artifact}}}}})}});
      continue;
    }
    for (const Finding& finding : input.findings) {
      std::string text = finding.message;
      for (const std::string& note : finding.notes) text += "\nnote: " + note;
      Json result{
          {"ruleId", std::string(RuleId(finding))},
          {"ruleIndex", ruleIndex(finding.rule)},
          {"level", SeverityName(finding.severity)},
          {"message", Json{{"text", text}}},
          {"locations",
           Json::array({Json{
               {"physicalLocation",
                Json{{"artifactLocation", artifact},
                     {"region", Region(input, finding.line, finding.column, finding.length)}}}}})}};
      if (!finding.fixes.empty()) {
        Json replacements = Json::array();
        for (const Fix& fix : finding.fixes) {
          replacements.push_back(
              Json{{"deletedRegion", Region(input, fix.line, fix.column, fix.length)},
                   {"insertedContent", Json{{"text", fix.replacement}}}});
        }
        std::string description = finding.notes.empty() ? "apply the fix" : finding.notes.front();
        result["fixes"] = Json::array(
            {Json{{"description", Json{{"text", description}}},
                  {"artifactChanges", Json::array({Json{{"artifactLocation", artifact},
                                                        {"replacements", replacements}}})}}});
      }
      results.push_back(std::move(result));
    }
  }
  Json rules = Json::array();
  for (FindingId id : ruleIds) {
    const FindingRule& rule = RuleOf(id);
    rules.push_back(Json{{"id", std::string(rule.id)},
                         {"shortDescription", Json{{"text", std::string(rule.description)}}}});
  }
  if (!run.problem.empty()) {
    Json notification{{"level", "error"}, {"message", Json{{"text", run.problem}}}};
    if (!run.problemFile.empty()) {
      notification["locations"] =
          Json::array({Json{{"physicalLocation",
                             Json{{"artifactLocation", Json{{"uri", UriOf(run.problemFile)}}}}}}});
    }
    notifications.push_back(std::move(notification));
  }
  Json invocation{{"executionSuccessful", run.status != 4}, {"exitCode", run.status}};
  if (!notifications.empty()) invocation["toolExecutionNotifications"] = notifications;
  Json driver{{"name", "relalg-check"}, {"version", run.toolVersion}, {"rules", std::move(rules)}};
  Json document{{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                {"version", "2.1.0"},
                {"runs", Json::array({Json{{"tool", Json{{"driver", std::move(driver)}}},
                                           {"invocations", Json::array({std::move(invocation)})},
                                           {"columnKind", "unicodeCodePoints"},
                                           {"results", std::move(results)}}})}};
  return Dump(document);
}

// --- JUnit and CSV -------------------------------------------------------------------------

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
  if (!finding.id.empty()) line += " [" + std::string(finding.id) + "]";
  return line + '\n';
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

std::string Render(OutputFormat format, const std::vector<InputReport>& inputs,
                   const RunFacts& run) {
  switch (format) {
    case OutputFormat::kJson:
      return RenderJson(inputs, run);
    case OutputFormat::kSarif:
      return RenderSarif(inputs, run);
    case OutputFormat::kJunit:
      return RenderJunit(inputs, run);
    case OutputFormat::kJunitAnt:
      return RenderJunitAnt(inputs, run);
    case OutputFormat::kCsv:
      return RenderCsv(inputs, run);
    case OutputFormat::kText:
      break;
  }
  return {};
}
