// The bridge between the playground page and the core, compiled to WebAssembly and run inside the
// page's Web Worker. It exports to JavaScript:
//
//   run(input)          -> {report: Uint8Array, console: Uint8Array, status: number}
//                          relalg's run alone, exactly as the command line does it
//   analyse(input)      -> {report: Uint8Array, json: string}
//                          one evaluation that gives everything a Run shows: the report, the
//                          console text and status, the checker's findings with their fixes, the
//                          query's tree with every node's header and row count, the schema of the
//                          loaded tables and the first rows of the result (see AnalyseOnce);
//                          when memory runs out, relalg's own run says what it says then
//   check(input)        -> json: {findings, findingCount} only, for the findings while typing;
//                          findings come as columns (see FindingsJson)
//   nodeResult(id)      -> json: the result of node `id` of the last analysed query: header, row
//                          count, its first rows, and for a selection the rows that reached each
//                          part of its condition and held; worked out only when asked for
//   tableRows(index)    -> json: the first rows of a loaded table of the last analysed input
//   resultCsv()         -> the last result as CSV text (RFC 4180), every row
//   sql(input, dialect) -> json: {dialect, sql} with the query in SQL as relalg-sql writes it, or
//                          {dialect, sql: null, reason} when there is none (check/sql_view.h)
//   complete(input, byteOffset), hover(input, byteOffset)
//                       -> json: completion and hover at a byte offset of `input`, from the same
//                          functions the language server answers with (check/assist.h)
//
// `input` is the editor's text, which reaches the core as its UTF-8 bytes. The report goes back
// as bytes, exactly as `relalg` writes it; the page decodes it for display and keeps the bytes for
// the download. Texts inside the JSON that are not UTF-8 show U+FFFD.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/assist.h"
#include "check/checker.h"
#include "check/file_lint.h"
#include "check/query_lint.h"
#include "check/sql_view.h"
#include "eval/database.h"
#include "eval/driver.h"
#include "eval/evaluation.h"
#include "query/condition.h"
#include "query/error.h"
#include "query/operators.h"
#include "support/line_reader.h"
#include "support/out_of_memory.h"
#include "support/output.h"

namespace {

using emscripten::val;
using Json = nlohmann::json;

constexpr size_t kResultRowsShown = 1000;  // the result table's rows sent to the page
constexpr size_t kNodeRowsShown = 100;     // rows of a node of the tree, of a condition part
constexpr size_t kTableRowsShown = 20;     // rows of a loaded table in the schema
constexpr size_t kPartsShown = 200;        // parts of a selection's condition shown with rows
constexpr size_t kFindingsSent = 100000;   // findings beyond this are counted, not sent
constexpr size_t kTablesSent = 100;        // the schema's tables; the rest are counted

constexpr std::string_view kQueryError = "Hiba a lekerdezesben: ";
constexpr std::string_view kSuccess = "Sikeres vegrehajtas.";

// A JavaScript copy of `bytes`: a view into the module's memory would dangle once they are freed.
val Bytes(const std::string& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), data));
}

std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// What the last analysed input left for the questions the page asks afterwards (a node's rows,
// a table's rows, the CSV): the loaded database, its query tree and the result.
struct LastAnalysis {
  std::string input;
  std::unique_ptr<LineReader> reader;
  std::unique_ptr<DataBase> database;
  std::unique_ptr<QueryTree> tree;
  DataBase::Evaluated result;  // empty when the run failed
};
std::unique_ptr<LastAnalysis> last;

// --- Findings ------------------------------------------------------------------------------------

// The findings as columns, one array per field, which the page reads much faster than an object
// per finding when there are tens of thousands: line, col, length, severity (one letter each:
// "e", "w", "n"), message, id, notes (joined by line ends), and fixes as [finding, line, col,
// length, replacement] for the findings that have them.
Json FindingsJson(const std::vector<Finding>& findings) {
  Json line = Json::array(), col = Json::array(), length = Json::array(), message = Json::array(),
       id = Json::array(), notes = Json::array(), fixes = Json::array();
  std::string severity;
  for (size_t i = 0; i < findings.size() && i < kFindingsSent; ++i) {
    const Finding& finding = findings[i];
    line.push_back(finding.line);
    col.push_back(finding.column);
    length.push_back(finding.length);
    severity += SeverityName(finding.severity)[0];
    message.push_back(finding.message);
    id.push_back(std::string(finding.id));
    std::string joined;
    for (const std::string& note : finding.notes) {
      if (!joined.empty()) joined += '\n';
      joined += note;
    }
    notes.push_back(std::move(joined));
    for (const Fix& fix : finding.fixes) {
      fixes.push_back(Json::array({i, fix.line, fix.column, fix.length, fix.replacement}));
    }
  }
  return {{"line", line},       {"col", col}, {"length", length}, {"severity", severity},
          {"message", message}, {"id", id},   {"notes", notes},   {"fixes", fixes}};
}

// --- Tables and the tree -------------------------------------------------------------------------

Json HeaderJson(const TableHeader& header) {
  Json attributes = Json::array();
  for (const Table::attrData& attribute : header) {
    attributes.push_back(
        {{"name", attribute.name}, {"type", attribute.type}, {"numeric", attribute.IsNumeric()}});
  }
  return attributes;
}

// One value as relalg prints it.
std::string Printed(const Value& value) {
  std::string text;
  Output out(&text);
  value.PrintValue(out);
  out.Flush();
  return text;
}

// The row at `position` as its printed cells.
Json RowCells(const Table& table, size_t position) {
  Json cells = Json::array();
  for (const ValueRef& value : table.RowAt(position)) cells.push_back(Printed(*value));
  return cells;
}

// The first `most` rows of `table`, each as its printed cells.
Json FirstRows(const Table& table, size_t most) {
  Json rows = Json::array();
  for (size_t row = 0; row < table.RowCount() && row < most; ++row) {
    rows.push_back(RowCells(table, row));
  }
  return rows;
}

std::string KindName(NodeKind kind) {
  if (const OperatorInfo* info = OperatorOf(kind)) return std::string(info->dumpName);
  switch (kind) {
    case NodeKind::kTable:
      return "table";
    case NodeKind::kUnsplittable:
      return "unsplittable";
    case NodeKind::kUnknownOperator:
      return "unknown-operator";
    case NodeKind::kList:
      return "list";
    case NodeKind::kTarget:
      return "target";
    case NodeKind::kNot:
      return "NOT";
    case NodeKind::kAnd:
      return "AND";
    case NodeKind::kOr:
      return "OR";
    case NodeKind::kComparison:
      return "comparison";
    case NodeKind::kBadCondition:
      return "bad-condition";
    default:  // the operators, named from the table of operators above
      break;
  }
  return "unknown";
}

// A node's piece for the page's labels: the pieces of a deeply nested query hold each other, so
// each is cut short to keep the whole tree's size linear in the query's.
constexpr size_t kPieceShown = 120;
constexpr size_t kNamesShown = 50;

std::string Piece(std::string_view text) {
  if (text.size() <= kPieceShown) return std::string(text);
  return std::string(text.substr(0, kPieceShown)) + "\u2026";
}

bool IsConditionKind(NodeKind kind) {
  return kind == NodeKind::kNot || kind == NodeKind::kAnd || kind == NodeKind::kOr ||
         kind == NodeKind::kComparison || kind == NodeKind::kBadCondition;
}

// Every node of the tree with its piece of the query and what evaluation gave it. The page draws
// the tree from these (in the query's notation or the textbook's).
Json NodesJson(const QueryTree& tree, const EvaluationTrace& trace) {
  Json nodes = Json::array();
  for (NodeId id = 0; id < tree.NodeCount(); ++id) {
    const QueryNode& node = tree.Node(id);
    Json children = Json::array();
    if (node.first != kNoNode) children.push_back(node.first);
    if (node.second != kNoNode) children.push_back(node.second);
    Json names = Json::array();
    if (node.kind == NodeKind::kList || node.kind == NodeKind::kTarget) {
      for (const TextSpan& name : tree.Names(node)) {
        if (names.size() == kNamesShown) {
          names.push_back("\u2026");
          break;
        }
        names.push_back(Piece(tree.Text(name)));
      }
    }
    Json entry = {{"id", id},
                  {"kind", KindName(node.kind)},
                  {"begin", node.span.begin},
                  {"end", node.span.end},
                  {"text", Piece(tree.Text(node))},
                  {"name", Piece(tree.Text(node.name))},
                  {"left", Piece(tree.Text(node.left))},
                  {"right", Piece(tree.Text(node.right))},
                  {"names", names},
                  {"children", children}};
    // An application of an operator is a table expression, whatever its keyword: the page tells
    // them by this flag rather than by a list of keywords.
    if (OperatorOf(node.kind) != nullptr) entry["operator"] = true;
    if (id < trace.nodes.size() && trace.nodes[id].evaluated) {
      const NodeOutcome& outcome = trace.nodes[id];
      entry["result"] = {
          {"name", outcome.name}, {"header", HeaderJson(outcome.header)}, {"rows", outcome.rows}};
    }
    if (IsConditionKind(node.kind) && id < trace.conditions.size()) {
      entry["reached"] = trace.conditions[id].reached;
      entry["held"] = trace.conditions[id].held;
    }
    nodes.push_back(std::move(entry));
  }
  return nodes;
}

Json SchemaJson(const DataBase& database) {
  Json tables = Json::array();
  for (size_t i = 0; i < database.Tables().size() && i < kTablesSent; ++i) {
    const Table& table = database.Tables()[i];
    tables.push_back({{"name", table.Name()},
                      {"header", HeaderJson(table.Header())},
                      {"rows", table.RowCount()}});
  }
  return tables;
}

Json TableJson(const Table& table, size_t most) {
  return {{"name", table.Name()},
          {"header", HeaderJson(table.Header())},
          {"count", table.RowCount()},
          {"rows", FirstRows(table, most)}};
}

// --- Runs ----------------------------------------------------------------------------------------

// Every export takes the editor's text as a JavaScript string and copies it into the module inside
// its guard against running out of memory, since the copy of a text of tens of megabytes can be
// what does not fit.
val Run(const val& text) {
  std::string report;
  std::string console;
  int status;
  if (RanOutOfMemory([&] {
        const std::string input = text.as<std::string>();
        status = RunInMemory(input, report, console);
      })) {
    report.clear();
    console = std::string(kOutOfMemoryMessage) + '\n';
    status = 1;
  }
  val result = val::object();
  result.set("report", Bytes(report));
  result.set("console", Bytes(console));
  result.set("status", status);
  return result;
}

// The report as relalg writes it when every table was kept: the query line, each table, an empty
// line; then the result, when there is one.
void WriteEcho(const DataBase& database, Output& out) {
  out.Write(database.Query());
  out.Put('\n');
  for (const Table& table : database.Tables()) {
    out.Put('\n');
    table.PrintTable(out);
  }
  out.Put('\n');
}

// The one evaluation of a Run. The database keeps every table (the schema shows them all), so
// the report's echo is printed from it; the checker's evaluation of the query, with its trace,
// gives the findings, the tree and the result, and the result's rows end the report.
val AnalyseOnce(const std::string& input) {
  last.reset();
  auto analysis = std::make_unique<LastAnalysis>();
  analysis->input = input;
  std::vector<Finding> findings;
  QueryCheckRequest request;
  request.wantTree = true;
  request.wantTrace = true;
  request.keepEvaluated = true;
  LintFile(analysis->input, findings, &request.file);
  analysis->reader = std::make_unique<LineReader>(analysis->input);
  analysis->database = std::make_unique<DataBase>(*analysis->reader);
  const DataBase& database = *analysis->database;
  QueryCheck check = CheckQuery(database, request, findings);
  if (check.outOfMemory) throw std::bad_alloc();  // the caller asks relalg itself for its outcome
  KeepFixesThatWork(findings, request.file, check, database, analysis->input);
  SettleFindings(findings);

  std::string report;
  std::string console;
  int status = 0;
  {
    Output out(&report);
    WriteEcho(database, out);
    if (check.evaluated.has_value()) {
      check.evaluated.get().PrintTable(out);
      console = kSuccess;
    } else {
      status = 1;
      if (check.failure && check.failure->kind() == QueryError::Kind::kUndefined) {
        console = std::string(kQueryError) + check.failure->text() + '\n';
      }
    }
    out.Flush();
  }

  analysis->tree = std::make_unique<QueryTree>(
      database.Query(), [&database](std::string_view name) { return database.GetTable(name); });
  const QueryTree& tree = *analysis->tree;
  Json json = {{"status", status},
               {"console", console},
               {"findings", FindingsJson(findings)},
               {"findingCount", findings.size()},
               {"treeText", check.tree},
               {"root", tree.Root()},
               {"nodes", NodesJson(tree, check.trace)},
               {"tables", SchemaJson(database)},
               {"tableCount", database.Tables().size()}};
  if (check.evaluated.has_value()) {
    json["result"] = TableJson(check.evaluated.get(), kResultRowsShown);
  }
  analysis->result = std::move(check.evaluated);
  last = std::move(analysis);
  val result = val::object();
  result.set("report", Bytes(report));
  result.set("json", Dump(json));
  return result;
}

val Analyse(const val& text) {
  std::optional<val> analysed;
  if (!RanOutOfMemory([&] { analysed = AnalyseOnce(text.as<std::string>()); })) {
    return std::move(*analysed);
  }
  // Out of memory: free what the analysis held and let relalg's own run say what it says then
  // (the report it had written, "Nincs eleg memoria!").
  last.reset();
  val ran = Run(text);
  Json json = {{"status", ran["status"].as<int>()},
               {"findings", FindingsJson({})},
               {"findingCount", 0},
               {"nodes", Json::array()},
               {"tables", Json::array()},
               {"tableCount", 0},
               {"outOfMemory", true}};
  val result = val::object();
  result.set("report", ran["report"]);
  result.set("consoleBytes", ran["console"]);
  result.set("json", Dump(json));
  return result;
}

// The outline of the text last asked about: completion and hover at many places of one version
// of the text read it once. Hover's counts need the query evaluated, and the check while typing
// (in the same worker) leaves the outline of its own evaluation here; completion needs only the
// tables' headers.
struct AssistCache {
  std::shared_ptr<const std::string> input;
  bool evaluated = false;
  bool tablesRead = false;  // `outline.tables` is filled
  InputOutline outline;
};
std::unique_ptr<AssistCache> assistCache;

const InputOutline& OutlineFor(const std::string& input, bool evaluate) {
  if (!assistCache || *assistCache->input != input || (evaluate && !assistCache->evaluated)) {
    assistCache.reset();
    auto cache = std::make_unique<AssistCache>();
    cache->input = std::make_shared<const std::string>(input);
    cache->evaluated = evaluate;
    cache->outline = OutlineInput(*cache->input, evaluate);
    cache->tablesRead = true;
    assistCache = std::move(cache);
  } else if (!assistCache->tablesRead) {
    assistCache->outline.tables = SummarizeTables(*assistCache->input);
    assistCache->tablesRead = true;
  }
  return assistCache->outline;
}

// Keeps the outline of the check's evaluation of `input`, so that hover on the same text does not
// evaluate the query again. Without an outline (the tables do not fit), hover evaluates on its own.
void KeepForAssist(std::shared_ptr<const std::string> input, std::optional<QueryOutline> query) {
  assistCache.reset();
  if (!query) return;
  auto cache = std::make_unique<AssistCache>();
  cache->input = std::move(input);
  cache->evaluated = true;
  cache->outline.query = std::move(query);
  assistCache = std::move(cache);
}

// The findings alone, for the check while typing.
std::string Check(const val& text) {
  std::string findings;
  if (!RanOutOfMemory([&] {
        assistCache.reset();
        auto input = std::make_shared<const std::string>(text.as<std::string>());
        CheckResult checked = CheckInput(*input, CheckRequest{.outline = true});
        KeepForAssist(std::move(input), std::move(checked.outline));
        findings = Dump({{"findings", FindingsJson(checked.findings)},
                         {"findingCount", checked.findings.size()}});
      })) {
    return findings;
  }
  assistCache.reset();
  try {
    return Dump({{"findings", FindingsJson({OutOfMemoryFinding()})},
                 {"findingCount", 1},
                 {"outOfMemory", true}});
  } catch (const std::bad_alloc&) {
    return R"({"findings":{"line":[],"col":[],"length":[],"severity":"","message":[],"id":[],)"
           R"("notes":[],"fixes":[]},"findingCount":0,"outOfMemory":true})";
  }
}

// --- Questions about the last analysis ----------------------------------------------------------

// The rows of `input` (positions into `table`) for which the condition part `part` holds.
std::vector<uint32_t> RowsWhereHolds(const Table& table, const std::vector<uint32_t>& input,
                                     const QueryTree& tree, NodeId part) {
  const Condition condition(tree, part, table.Header());
  std::vector<uint32_t> held;
  for (uint32_t row : input) {
    if (condition.Holds(table.RowAt(row))) held.push_back(row);
  }
  return held;
}

Json RowsAt(const Table& table, const std::vector<uint32_t>& positions) {
  Json rows = Json::array();
  for (size_t i = 0; i < positions.size() && i < kNodeRowsShown; ++i) {
    rows.push_back(RowCells(table, positions[i]));
  }
  return rows;
}

// For a selection over `table`: each part of its condition with the rows that reached it (the
// short-circuit of AND and OR decides) and those of them it held for, walked without recursion.
Json ConditionParts(const Table& table, const QueryTree& tree, NodeId condition) {
  struct Visit {
    NodeId part;
    std::vector<uint32_t> reached;
  };
  std::vector<uint32_t> all(table.RowCount());
  for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<Visit> stack;
  stack.push_back({condition, std::move(all)});
  Json parts = Json::array();
  while (!stack.empty()) {
    if (parts.size() == kPartsShown) break;  // a condition larger than anyone reads part by part
    Visit visit = std::move(stack.back());
    stack.pop_back();
    const QueryNode& node = tree.Node(visit.part);
    Json entry = {
        {"id", visit.part}, {"text", Piece(tree.Text(node))}, {"reached", visit.reached.size()}};
    try {
      std::vector<uint32_t> held = RowsWhereHolds(table, visit.reached, tree, visit.part);
      entry["held"] = held.size();
      entry["rows"] = RowsAt(table, held);
      if (node.kind == NodeKind::kAnd || node.kind == NodeKind::kOr) {
        // The second part sees the rows for which the first held (AND) or did not (OR).
        std::vector<uint32_t> firstHeld = RowsWhereHolds(table, visit.reached, tree, node.first);
        std::vector<uint32_t> second;
        if (node.kind == NodeKind::kAnd) {
          second = std::move(firstHeld);
        } else {
          std::set_difference(visit.reached.begin(), visit.reached.end(), firstHeld.begin(),
                              firstHeld.end(), std::back_inserter(second));
        }
        if (node.second != kNoNode) stack.push_back({node.second, std::move(second)});
        if (node.first != kNoNode) stack.push_back({node.first, visit.reached});
      } else if (node.kind == NodeKind::kNot && node.first != kNoNode) {
        stack.push_back({node.first, visit.reached});
      }
    } catch (const QueryError& error) {
      entry["failed"] = error.text();
    }
    parts.push_back(std::move(entry));
  }
  return parts;
}

std::string NodeResultJson(NodeId id) {
  if (!last || !last->tree || id >= last->tree->NodeCount()) {
    return Dump({{"problem", "there is no such node in the last run"}});
  }
  const QueryTree& tree = *last->tree;
  const QueryNode& node = tree.Node(id);
  const DataBase& database = *last->database;
  try {
    const Table table = database.Exec(tree.Text(node));
    Json json = TableJson(table, kNodeRowsShown);
    json["id"] = id;
    const OperatorInfo* op = OperatorOf(node.kind);
    if (op != nullptr && op->second == SecondArgument::kCondition && node.first != kNoNode &&
        node.second != kNoNode) {
      const Table input = database.Exec(tree.Text(tree.Node(node.first)));
      json["input"] = {{"count", input.RowCount()}};
      json["parts"] = ConditionParts(input, tree, node.second);
    }
    return Dump(json);
  } catch (const QueryError& error) {
    return Dump({{"id", id},
                 {"problem", error.kind() == QueryError::Kind::kUndefined
                                 ? "this piece cannot be evaluated: " + error.text()
                                 : std::string("this piece names an unknown operator")}});
  } catch (const std::bad_alloc&) {
    return Dump({{"id", id}, {"problem", "this piece's result does not fit in memory"}});
  }
}

std::string TableRowsJson(size_t index) {
  if (!last || index >= last->database->Tables().size()) {
    return Dump({{"problem", "there is no such table in the last run"}});
  }
  const Table& table = last->database->Tables()[index];
  return Dump(TableJson(table, kTableRowsShown));
}

// One printed cell as a CSV field: a text cell loses its quotes, and a field holding a comma, a
// double quote or a line end is written in double quotes.
std::string CsvField(std::string_view cell, bool numeric) {
  if (!numeric && cell.size() >= 2 && cell.front() == '\'' && cell.back() == '\'') {
    cell = cell.substr(1, cell.size() - 2);
  }
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(cell);
  std::string field = "\"";
  for (char c : cell) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

std::string ResultCsv() {
  if (!last || !last->result.has_value()) return "";
  const Table& table = last->result.get();
  std::string csv;
  for (size_t i = 0; i < table.Header().size(); ++i) {
    if (i != 0) csv += ',';
    csv += CsvField(table.Header()[i].name, true);
  }
  csv += "\r\n";
  for (size_t row = 0; row < table.RowCount(); ++row) {
    size_t column = 0;
    for (const ValueRef& value : table.RowAt(row)) {
      if (column != 0) csv += ',';
      csv += CsvField(Printed(*value), table.Header()[column].IsNumeric());
      ++column;
    }
    csv += "\r\n";
  }
  return csv;
}

// --- Completion and hover ----------------------------------------------------------------------

const char* CompletionKindName(Completion::Kind kind) {
  switch (kind) {
    case Completion::Kind::kOperator:
      return "keyword";
    case Completion::Kind::kConditionKeyword:
      return "function";
    case Completion::Kind::kTable:
      return "class";
    case Completion::Kind::kAttribute:
      return "property";
  }
  return "text";
}

std::string Complete(const std::string& input, size_t byteOffset) {
  try {
    Json items = Json::array();
    for (const Completion& item : CompleteAt(OutlineFor(input, false), input, byteOffset)) {
      items.push_back({{"label", item.label},
                       {"insert", item.insert},
                       {"snippet", item.snippet},
                       {"detail", item.detail},
                       {"documentation", item.documentation},
                       {"kind", CompletionKindName(item.kind)},
                       {"replaceBegin", item.replaceBegin},
                       {"replaceEnd", item.replaceEnd}});
    }
    return Dump({{"items", items}});
  } catch (const std::bad_alloc&) {
    assistCache.reset();
    return Dump({{"items", Json::array()}});
  }
}

std::string HoverJson(const std::string& input, size_t byteOffset) {
  try {
    std::optional<Hover> hover = HoverAt(OutlineFor(input, true), input, byteOffset);
    if (!hover) return "{}";
    return Dump({{"begin", hover->begin}, {"end", hover->end}, {"text", hover->text}});
  } catch (const std::bad_alloc&) {
    assistCache.reset();
    return "{}";
  }
}

}  // namespace

// The SQL tab's script: relalg-sql's translation of `input` in `dialect` (relalg's default when
// the name is unknown). The script's heading names the input "the playground".
std::string SqlJson(const val& text, const std::string& dialect) {
  const std::string name = DialectNamed(dialect) ? dialect : std::string(kDefaultSqlDialect);
  const SqlView view =
      TranslateForView(text.as<std::string>(), *DialectNamed(name), "the playground");
  Json answer{{"dialect", name}, {"sql", nullptr}};
  if (view.outcome == SqlView::Outcome::kWritten) {
    answer["sql"] = view.script;
  } else {
    answer["reason"] = view.reason;
  }
  return Dump(answer);
}

EMSCRIPTEN_BINDINGS(relalg_playground) {
  emscripten::function("run", &Run);
  emscripten::function("analyse", &Analyse);
  emscripten::function("check", &Check);
  emscripten::function("nodeResult", &NodeResultJson);
  emscripten::function("tableRows", &TableRowsJson);
  emscripten::function("resultCsv", &ResultCsv);
  emscripten::function("sql", &SqlJson);
  emscripten::function("complete", &Complete);
  emscripten::function("hover", &HoverJson);
}
