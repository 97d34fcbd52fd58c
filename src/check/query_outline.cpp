/*
 * Turns a query and the tables of its input into plain records that can be shown without the
 * evaluator. One path only scans the input's lines and summarises each table block without
 * evaluating anything. The other loads a database, evaluates its query into a trace, then flattens
 * the query tree into a list of nodes joined to what the trace holds for their ids. The overloads
 * that take raw input or a FILE go through the same steps, so a caller that already has a trace
 * can enter at the layout step and avoid a second evaluation.
 */
#include "check/query_outline.h"

#include <unordered_set>
#include <utility>

#include "eval/evaluation.h"
#include "query/error.h"
#include "query/operators.h"
#include "support/line_reader.h"
#include "support/out_of_memory.h"

namespace {

// The lines of an input in memory with their 1-based numbers, as LineReader cuts them.
class NumberedLines {
 public:
  explicit NumberedLines(std::string_view input) : rest_(input) {}
  bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    // A '\r' is dropped only where a '\n' followed it, so a last line that ends in a bare '\r'
    // keeps it.
    if (!line.empty() && line.back() == '\r' && end != std::string_view::npos)
      line.remove_suffix(1);
    ++number_;
    return true;
  }
  size_t Number() const { return number_; }

 private:
  std::string_view rest_;
  size_t number_ = 0;
};

std::vector<Table::attrData> DeclaredHeader(const HeaderLine& header) {
  std::vector<Table::attrData> attributes;
  for (const DeclaredAttribute& attribute : header.attributes) {
    attributes.push_back(Table::attrData{std::string(attribute.name), attribute.type});
  }
  return attributes;
}

// These kinds take their outcome from the trace's conditions, the others from its nodes.
bool IsCondition(NodeKind kind) {
  return kind == NodeKind::kNot || kind == NodeKind::kAnd || kind == NodeKind::kOr ||
         kind == NodeKind::kComparison || kind == NodeKind::kBadCondition;
}

}  // namespace

std::vector<TableSummary> SummarizeTables(std::string_view input) {
  std::vector<TableSummary> tables;
  std::unordered_set<std::string> seen;
  NumberedLines lines(input);
  std::string_view line;
  if (!lines.Next(line) || !lines.Next(line)) return tables;  // the query, then the separator
  bool inBlock = false;
  while (lines.Next(line)) {
    if (line.empty()) {
      inBlock = false;
    } else if (inBlock) {
      ++tables.back().rows;
    } else {
      HeaderLine header = ReadHeaderLine(line);
      TableSummary table;
      table.name = std::string(header.name);
      table.header = DeclaredHeader(header);
      table.line = lines.Number();
      // The first table of a name is not shadowed; each later one of the same name is.
      table.shadowed = !seen.insert(table.name).second;
      tables.push_back(std::move(table));
      inBlock = true;
    }
  }
  return tables;
}

// Returns the first table of that name, the one not marked shadowed. The pointer goes into
// `tables` and lasts only while that vector is left unchanged.
const TableSummary* FindTable(const std::vector<TableSummary>& tables, std::string_view name) {
  for (const TableSummary& table : tables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

QueryOutline OutlineQuery(const DataBase& database, size_t mostNodes) {
  QueryTree tree(database.Query(),
                 [&](std::string_view name) { return database.GetTable(name); });
  EvaluationTrace trace;
  // What ran before a failure, or before memory ran out, is in the trace; the rest shows as not
  // evaluated.
  RanOutOfMemory([&] {
    try {
      database.Evaluate(tree, &trace);
    } catch (const QueryError&) {
    }
  });
  return LayOutQuery(database, trace, mostNodes);
}

QueryOutline LayOutQuery(const DataBase& database, const EvaluationTrace& trace,
                         size_t mostNodes) {
  QueryOutline outline;
  outline.query = database.Query();
  // Reading the line again gives the tree the evaluation numbered its nodes by.
  QueryTree tree(outline.query, [&](std::string_view name) { return database.GetTable(name); });
  struct Pending {
    NodeId id;
    size_t parent, depth;
  };
  // An explicit stack keeps deep nesting off the call stack. A node is stored before its children
  // are popped, so a parent's index is smaller than its children's.
  std::vector<Pending> stack = {{tree.Root(), kNoParent, 0}};
  while (!stack.empty()) {
    Pending pending = stack.back();
    stack.pop_back();
    // Absent children are skipped before the limit is tested: a tree of exactly `mostNodes` nodes
    // is not marked truncated.
    if (pending.id == kNoNode) continue;
    if (outline.nodes.size() == mostNodes) {
      outline.truncated = true;
      break;
    }
    const QueryNode& node = tree.Node(pending.id);
    OutlineNode out;
    out.id = pending.id;
    out.kind = node.kind;
    out.parent = pending.parent;
    out.depth = pending.depth;
    out.span = node.span;
    out.name = node.name;
    out.condition = IsCondition(node.kind);
    if (out.condition) {
      // An evaluation that stopped early may have no entry for this id; the node then keeps its
      // default outcome.
      if (pending.id < trace.conditions.size()) {
        out.reached = trace.conditions[pending.id].reached;
        out.held = trace.conditions[pending.id].held;
      }
    } else if (pending.id < trace.nodes.size() && trace.nodes[pending.id].evaluated) {
      const NodeOutcome& outcome = trace.nodes[pending.id];
      out.evaluated = true;
      out.tableName = outcome.name;
      out.header = outcome.header;
      out.rows = outcome.rows;
    }
    if (node.kind == NodeKind::kList || node.kind == NodeKind::kTarget) {
      for (TextSpan name : tree.Names(node)) out.names.emplace_back(tree.Text(name));
    }
    const size_t index = outline.nodes.size();
    outline.nodes.push_back(std::move(out));
    // Children in their written order: the second is pushed first.
    stack.push_back({node.second, index, pending.depth + 1});
    stack.push_back({node.first, index, pending.depth + 1});
  }
  return outline;
}

namespace {

template <typename Reader>
std::optional<QueryOutline> OutlineRead(Reader& reader) {
  std::optional<QueryOutline> outline;
  // A failing query still gives an outline. Nothing comes back when the reader failed, or when
  // memory ran out outside the evaluation, which has its own guard.
  RanOutOfMemory([&] {
    DataBase database(reader, nullptr, {.onlyNameable = true});
    if (!reader.Failed()) outline = OutlineQuery(database);
  });
  return outline;
}

}  // namespace

std::optional<QueryOutline> OutlineQuery(std::string_view input) {
  LineReader reader(input);
  return OutlineRead(reader);
}

std::optional<QueryOutline> OutlineQuery(std::FILE* file) {
  // Reads from the start wherever the file stood; one that cannot seek, such as a pipe, gives
  // nothing.
  if (std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
  LineReader reader(file);
  return OutlineRead(reader);
}

std::string_view OutlineKindName(NodeKind kind) {
  if (OperatorOf(kind) != nullptr) return "operator";
  switch (kind) {
    case NodeKind::kTable:
      return "table";
    case NodeKind::kUnsplittable:
      return "no-table";
    case NodeKind::kUnknownOperator:
      return "unknown-operator";
    case NodeKind::kList:
      return "attributes";
    case NodeKind::kTarget:
      return "new-names";
    case NodeKind::kNot:
    case NodeKind::kAnd:
    case NodeKind::kOr:
      return "connective";
    case NodeKind::kComparison:
      return "comparison";
    case NodeKind::kBadCondition:
      return "bad-condition";
    default:  // the operators, named from the table of operators above
      break;
  }
  return "unknown";
}
