/*
 * Turns the reports of a checker run into one JSON or SARIF document, and passes the JUnit and CSV
 * formats on to their own renderers through Render. MakeVerdict and FindingLinesIn prepare data of
 * the kinds an InputReport carries: the comparison with an expected result, and the text of the
 * lines that findings stand on. The JSON side builds each input's object from small helpers and
 * sums the counts. The SARIF side walks the findings once, collecting the rules on the way, and
 * needs the line texts to turn byte columns into code point columns. Both end in Dump, and keys
 * appear in the order they are added.
 */
#include "check/machine_formats.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "check/check_tuning.h"
#include "check/checker.h"
#include "check/finding_table.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kListedRows = kDefaultCheckTuning.listedRows;

// Texts are bytes; a document holds UTF-8, so a byte that is not part of one becomes U+FFFD.
std::string Dump(const Json& json) {
  // Without the replace handler, dump throws on a byte that is not valid UTF-8, and the whole
  // report would be lost for one odd table value.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

// A fix stays on one line, and its end column is the one after the last replaced byte: column 5
// with length 3 ends at 8. A fix of length 0 has equal columns and only inserts.
Json FixJson(const Fix& fix) {
  return Json{{"line", fix.line},
              {"column", fix.column},
              {"endLine", fix.line},
              {"endColumn", fix.column + fix.length},
              {"replacement", fix.replacement}};
}

Json FindingJson(const Finding& finding) {
  // Starting from an explicit array prints a finding without fixes as [], where a default Json
  // would print null.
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

// The tree is written as a flat list: a node's index is its place in outline.nodes, and parent
// refers to that index. The order must therefore stay as it is in the outline.
Json TreeJson(const QueryOutline& outline) {
  Json nodes = Json::array();
  for (size_t i = 0; i < outline.nodes.size(); ++i) {
    const OutlineNode& node = outline.nodes[i];
    Json json{{"index", i},
              {"parent", node.parent == kNoParent ? Json(nullptr) : Json(node.parent)},
              {"depth", node.depth},
              {"kind", OutlineKindName(node.kind)}};
    // A target's name is the new table name, not an operator, so it goes under newName below and
    // operator stays null.
    const bool named = node.name.size() > 0 && node.kind != NodeKind::kTarget;
    std::string_view query = outline.query;
    json["operator"] =
        named ? Json(std::string(query.substr(node.name.begin, node.name.size()))) : Json(nullptr);
    json["text"] = std::string(query.substr(node.span.begin, node.span.size()));
    // Spans count from 0 and exclude their end; columns count from 1, also with the end excluded.
    // A span from 0 to 3 becomes columns 1 to 4, counted from the start of outline.query.
    json["column"] = node.span.begin + 1;
    json["endColumn"] = node.span.end + 1;
    // The branches give a node different keys: conditions have counts, lists and targets have
    // names, and the rest have a result, which is null when the node was not evaluated.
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

// Lists at most kListedRows rows; VerdictJson gives the full counts beside them, so a reader can
// tell when a list was cut.
Json RowsJson(const std::vector<std::string>& rows) {
  Json listed = Json::array();
  for (size_t i = 0; i < rows.size() && i < kListedRows; ++i) listed.push_back(rows[i]);
  return listed;
}

// The outcome tests failed before matches, since a query without a result has nothing that could
// match.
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
    // Column positions count from 0 inside the program and from 1 in the document: an order of 1,
    // 0 is written as 2, 1.
    for (size_t column : verdict.columnOrder) order.push_back(column + 1);
    json["columnOrder"] = std::move(order);
    if (!verdict.projection.empty()) json["projection"] = verdict.projection;
  }
  return json;
}

Json InputJson(const InputReport& input) {
  Json json{{"file", input.name}};
  // An unreadable input ends here with three keys, so a reader of the document must look at
  // readable before it expects counts or findings.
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
  // The tree and comparison keys are left out, not set to null, when the report has none.
  if (input.tree) json["tree"] = TreeJson(*input.tree);
  if (input.verdict) json["comparison"] = VerdictJson(*input.verdict);
  return json;
}

// --- SARIF ---------------------------------------------------------------------------------

// A relative reference as a URI: bytes other than unreserved ones and "/" percent-encoded.
std::string UriOf(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  // The byte has to be unsigned: as a negative char, a byte above 0x7F would index kHex out of its
  // bounds after the shift.
  for (unsigned char c : path) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alphanumeric || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // The high half of the byte comes first: a space (0x20) becomes %20, and the two bytes C3 A9
      // become %C3%A9.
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
  // Without the line's text the byte column is the best available answer; it is the same number
  // when only ASCII precedes it.
  if (found == lines.end()) return column;
  std::string_view text = found->second;
  size_t points = 1;
  // Looks at the bytes before the column. In a line that starts with C3 A9 and then "a", the "a"
  // is at byte column 3: C3 adds one, A9 adds none, and the result is 2. Positions past the end of
  // the text add one each, so an end beyond the line still lies after its start.
  for (size_t i = 0; i + 1 < column; ++i) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++points;
  }
  return points;
}

// Start and end are converted separately, because the length is in bytes: adding it to a converted
// start would overshoot after any multi-byte character.
Json Region(const InputReport& input, size_t line, size_t column, size_t length) {
  return Json{{"startLine", line},
              {"startColumn", CodePointColumn(input.lines, line, column)},
              {"endLine", line},
              {"endColumn", CodePointColumn(input.lines, line, column + length)}};
}

}  // namespace

std::string_view RuleId(const Finding& finding) { return finding.id; }

size_t Count(const InputReport& input, Finding::Severity severity) {
  return static_cast<size_t>(
      std::count_if(input.findings.begin(), input.findings.end(),
                    [&](const Finding& f) { return f.severity == severity; }));
}

// Names match exactly, in lower case; anything else gives nullopt, which the caller has to handle.
std::optional<OutputFormat> ParseOutputFormat(std::string_view name) {
  if (name == "text") return OutputFormat::kText;
  if (name == "json") return OutputFormat::kJson;
  if (name == "sarif") return OutputFormat::kSarif;
  if (name == "junit") return OutputFormat::kJunit;
  if (name == "junit-ant") return OutputFormat::kJunitAnt;
  if (name == "csv") return OutputFormat::kCsv;
  return std::nullopt;
}

// Folds the status of the findings into two values: 2 becomes 1, and any other status becomes 0.
int RelalgStatus(const std::vector<Finding>& findings) {
  return FindingsStatus(findings) == 2 ? 1 : 0;
}

// Expected must not be null, as it is read at once without a test. An empty result stands for a
// query that failed.
Verdict MakeVerdict(const ResultRows* expected, const std::optional<ResultRows>& result,
                    size_t textRows) {
  Verdict verdict;
  // Set before the early return, so a failed query still reports how many rows were expected.
  verdict.expectedRows = expected->rows.size();
  if (!result) {
    verdict.failed = true;
    verdict.description = "no result to compare: the query fails";
    verdict.text = verdict.description + '\n';
    return verdict;
  }
  Comparison comparison = CompareResults(*expected, *result);
  verdict.matches = comparison.Matches();
  verdict.kindsDiffer = comparison.kindsDiffer;
  verdict.rows = result->rows.size();
  std::string text = DescribeComparison(comparison, *expected, *result, kVerdictRows);
  // The description keeps to kVerdictRows, whatever the caller asks for, while the text follows
  // textRows; the comparison is described a second time only when the two differ.
  verdict.text = textRows == kVerdictRows
                     ? text
                     : DescribeComparison(comparison, *expected, *result, textRows);
  // The text copied above keeps its final newline; only the description loses it.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  verdict.description = std::move(text);
  // MatchingProjection reads the comparison, so it has to run before the moves below empty parts
  // of it.
  verdict.projection = MatchingProjection(comparison, *result);
  verdict.columnOrder = std::move(comparison.columnOrder);
  verdict.missing = std::move(comparison.missing);
  verdict.surplus = std::move(comparison.surplus);
  return verdict;
}

std::map<size_t, std::string> FindingLinesIn(std::string_view input,
                                             const std::vector<Finding>& findings) {
  std::map<size_t, std::string> lines;
  // Indexing alone creates an empty entry. The map drops repeated lines and sorts them, which lets
  // the loop below read the input once, going forward.
  for (const Finding& finding : findings) lines[finding.line];
  size_t number = 1, begin = 0;
  for (auto& [wanted, text] : lines) {
    while (number < wanted && begin <= input.size()) {
      size_t end = input.find('\n', begin);
      begin = end == std::string_view::npos ? input.size() + 1 : end + 1;
      ++number;
    }
    // The lines still wanted have higher numbers, so they are missing as well and keep their empty
    // text.
    if (begin > input.size()) break;
    // On the last line find gives npos, and substr cuts the huge length down to what is left.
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
  // The three comparison counts appear only for a run that compared results, so zeros are not
  // mistaken for an outcome.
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
  // Gives the rule's position, adding the id when it is new: the ids A, B, A yield 0, 1, 0.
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
    // An input that could not be read has no findings to place, so it becomes a notification of
    // the tool and adds no result.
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
      // All the replacements go into one SARIF fix, to be applied together, since a single repair
      // may need several edits. The first note serves as its description, if there is one.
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
  // The rules are known only after the walk over the findings, and must keep the order of ruleIds
  // because each ruleIndex above is a position in this array.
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
  // Only status 4 marks the run itself as unsuccessful; any other status, even a nonzero one,
  // still counts as a completed execution and shows in exitCode.
  Json invocation{{"executionSuccessful", run.status != 4}, {"exitCode", run.status}};
  if (!notifications.empty()) invocation["toolExecutionNotifications"] = notifications;
  Json driver{{"name", "relalg-check"}, {"version", run.toolVersion}, {"rules", std::move(rules)}};
  // The columnKind has to agree with CodePointColumn: a viewer counting in UTF-16 units would
  // misplace regions after characters outside the basic plane.
  Json document{{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                {"version", "2.1.0"},
                {"runs", Json::array({Json{{"tool", Json{{"driver", std::move(driver)}}},
                                           {"invocations", Json::array({std::move(invocation)})},
                                           {"columnKind", "unicodeCodePoints"},
                                           {"results", std::move(results)}}})}};
  return Dump(document);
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
    // Text output is not rendered here, so a caller that asks for it gets an empty string.
    case OutputFormat::kText:
      break;
  }
  return {};
}
