/*
 * Writes a relational query and the tables it reads as one SQL script. The work has two phases:
 * PrepareTables and PrepareQuery choose the names and build the query's text in members, then
 * WriteHeading, WriteTables and WriteQuery send it out. The prepare calls come first, so a name
 * they reject throws before any output begins. The lists about tables run in parallel: entry k of
 * each belongs to the table at tablesUsed_[k]. WriteSqlScript shows the whole order of calls.
 */
#include "sql/translate.h"

#include <algorithm>

#include "values/record.h"
#include "values/value.h"

namespace {

// Helper columns of the union and difference steps; an attribute of one of these names (or of
// row_no) gets a suffix inside the script and its own name back in the final SELECT.
constexpr std::array<std::string_view, 5> kHelperColumns = {"row_no", "place", "after_new",
                                                           "occurrence", "times"};

// The loaded tables that `tree` names, by position, in load order.
std::vector<size_t> TablesUsed(const QueryTree& tree) {
  // A table named twice in the query is collected twice; sorting brings the repeats together for
  // unique to drop and gives load order, so 3, 1, 3 becomes 1, 3.
  std::vector<size_t> used;
  tree.PostOrder(tree.Root(), QueryTree::Order::kEvaluation, [&](const QueryTree::Step& step) {
    const QueryNode& node = tree.Node(step.node);
    if (node.kind == NodeKind::kTable) used.push_back(static_cast<size_t>(node.table));
  });
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return used;
}

// A file name for a table's CSV file that every file system takes: letters, digits, '_' and
// '-' kept, any other byte '_', unique among `taken` without regard to case.
std::string CsvFileName(std::string_view table, std::unordered_set<std::string>& taken) {
  std::string base;
  for (char c : table) {
    // Works on bytes, so a two-byte UTF-8 letter turns into two underscores. Different tables can
    // meet in one name this way: "a b" and "a_b" give a_b.csv and a_b_2.csv.
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    base += kept ? c : '_';
  }
  if (base.empty()) base = "table";
  std::string name = base;
  // Compared in lower case because some file systems ignore case, where Data.csv and data.csv
  // would be one file.
  for (size_t n = 2; taken.contains(Lower(name)); ++n) name = base + "_" + std::to_string(n);
  taken.insert(Lower(name));
  return name + ".csv";
}

}  // namespace

void SqlScript::CheckText(std::string_view text, std::string_view what) const {
  CheckTextFor(dialect_, text, what);
}

std::string SqlScript::Literal(std::string_view text, std::string_view what) const {
  // The check has to come first, as QuotedLiteral lets every byte through.
  CheckText(text, what);
  return QuotedLiteral(text);
}

// Each call reserves the name it returns, so asking twice for "t" gives t and then t_2; "T" and
// "t" clash as well. The result is unquoted and still has to go through Identifier before it
// stands in SQL.
std::string SqlScript::UniqueTableName(std::string_view wanted) {
  std::string base = wanted.empty() ? std::string("unnamed") : std::string(wanted);
  std::string name = base;
  for (size_t n = 2; takenNames_.contains(Lower(name)); ++n) name = base + "_" + std::to_string(n);
  takenNames_.insert(Lower(name));
  return name;
}

// `name` is used as given, so it must already be in its SQL form; `owner` serves only the error
// message.
SqlScript::SqlRelation SqlScript::RelationFor(std::string name, const TableHeader& header,
                                           std::string_view owner) {
  if (header.empty()) {
    std::string reason = "'";
    reason += CommentText(owner);
    reason += "' has no attributes, and an SQL table has at least one column";
    throw Untranslatable(std::move(reason));
  }
  SqlRelation relation{std::move(name), {}, {}};
  // Engines match names without regard to case (sqlite, DuckDB), so names that differ only in
  // case, or repeat, get a suffix; the final SELECT gives every column relalg's name back.
  std::unordered_set<std::string> taken;
  // Reserving the helper names first makes an attribute called place come out as place_2. They go
  // in without Lower, so the list must stay in lower case.
  for (std::string_view helper : kHelperColumns) taken.emplace(helper);
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string& wanted = header[i].name;
    CheckText(wanted, "the attribute name '" + CommentText(wanted) + "'");
    std::string base = wanted;
    // Numbered by position from 1, so a second attribute without a name becomes column2. The
    // suffix loop below still applies, in case another attribute has that name.
    if (base.empty()) base.append("column").append(std::to_string(i + 1));
    std::string column = base;
    for (size_t n = 2; taken.contains(Lower(column)); ++n) column = base + "_" + std::to_string(n);
    taken.insert(Lower(column));
    // Columns are stored already quoted where needed, and columns[i] and numeric[i] both describe
    // attribute i of the header.
    relation.columns.push_back(Identifier(column));
    relation.numeric.push_back(header[i].IsNumeric());
  }
  return relation;
}

// For any node other than a table the header comes from the trace, so PrepareQuery must have set
// trace_ before.
const TableHeader& SqlScript::HeaderOf(NodeId id) const {
  const QueryNode& node = tree_.Node(id);
  if (node.kind == NodeKind::kTable) return database_.At(static_cast<size_t>(node.table)).Header();
  return trace_->nodes[id].header;
}

void SqlScript::PrepareTables() {
  tablesUsed_ = TablesUsed(tree_);
  std::unordered_set<std::string> files;
  for (size_t position : tablesUsed_) {
    const Table& table = database_.At(position);
    CheckText(table.Name(), "the table name '" + CommentText(table.Name()) + "'");
    // The bare name is kept beside the quoted one because the CSV file name is derived from it.
    tableNamesBare_.push_back(UniqueTableName(table.Name()));
    tableRelations_.push_back(
        RelationFor(Identifier(tableNamesBare_.back()), table.Header(), table.Name()));
    if (!csvFolder_.empty()) csvFiles_.push_back(CsvFileName(tableNamesBare_.back(), files));
  }
}

void SqlScript::PrepareQuery(const EvaluationTrace& trace) {
  // Only the address is kept, so the trace must outlive the later WriteHeading call, which reads
  // it again.
  trace_ = &trace;
  relations_.resize(tree_.NodeCount());
  decisions_.resize(tree_.NodeCount());
  // Post-order prepares the operands of a node before the node itself; the final SELECT is made
  // once all steps are there.
  tree_.PostOrder(tree_.Root(), QueryTree::Order::kEvaluation,
                  [&](const QueryTree::Step& step) { PrepareStep(step.node); });
  FinalSelect();
}

std::string SqlScript::Heading(std::string_view source, std::string_view resultName,
                               const TableHeader& resultHeader) const {
  // Source, query and result line pass through CommentText, since a line break in any of them
  // would end the comment. In the sorting example the third bytes decide: the closing quote after
  // ab is 0x27, the space is 0x20, so 'ab' comes later.
  return "-- The query of " + CommentText(source) + " in SQL (" +
         std::string(DialectName(dialect_)) + "), written by relalg-sql.\n" +
         "--   query:  " + CommentText(tree_.Text()) + "\n" +
         "--   result: " + CommentText(HeaderLineText(resultName, resultHeader)) + "\n" +
         "-- Every table and step carries row_no, the place of each row in relalg's order, and the\n"
         "-- final SELECT sorts by it. Texts compare as relalg compares them, by their quoted form\n"
         "-- byte by byte, so sort keys and order comparisons append a quote: 'ab' sorts after 'ab c'.\n\n";
}

void SqlScript::WriteHeading(std::string_view source, Output& out) const {
  const NodeId root = tree_.Root();
  out.Write(Heading(source, trace_->nodes[root].name, HeaderOf(root)));
}

void SqlScript::WriteTables(Output& out, const TablesWork& work) const {
  // All tables load in one transaction, which spares the engine a commit after each statement.
  // START TRANSACTION is the standard's own wording; the other dialects take BEGIN.
  out.Write(dialect_ == SqlDialect::kStandard ? "START TRANSACTION;\n" : "BEGIN;\n");
  for (size_t k = 0; k < tablesUsed_.size(); ++k) {
    const Table& table = database_.At(tablesUsed_[k]);
    // The table must exist before its rows can be put in, whether they stand in the script or come
    // from CSV files.
    WriteCreateTable(table, tableRelations_[k], out);
    if (csvFolder_.empty()) {
      WriteRows(table, tableRelations_[k], out, work);
    } else {
      WriteCsvLoad(k, out, work);
    }
    out.Put('\n');
  }
  out.Write("COMMIT;\n\n");
}

void SqlScript::WriteQuery(Output& out) const {
  out.Write("-- The query\n");
  // Without steps the final SELECT follows the comment line directly.
  if (!steps_.empty()) {
    out.Write(steps_);
    out.Put('\n');
  }
  out.Write(finalSelect_);
}

// Stops at the first text that fails and returns its reason instead of throwing. A caller can run
// it ahead of WriteSqlScript and then pass textsChecked as true, so that the cells are not scanned
// twice.
std::optional<std::string> CheckTableTexts(const Database& database, const QueryTree& tree,
                                           SqlDialect dialect) {
  try {
    for (size_t position : TablesUsed(tree)) {
      const Table& table = database.At(position);
      for (size_t r = 0; r < table.RowCount(); ++r) {
        for (ValueRef cell : table.RowAt(r)) {
          // Also guards the cast below, which holds only for cells that are not numbers.
          if (cell->IsNumber()) continue;
          const std::string_view text = static_cast<const String*>(cell.get())->Text();
          // Most of the cost is saved here: the message and the full check are made only for texts
          // with a NUL or non-ASCII byte. A valid "é" takes that longer way and passes.
          if (!PlainAscii(text)) {
            CheckTextFor(dialect, text, "a text of table '" + CommentText(table.Name()) + "'");
          }
        }
      }
    }
  } catch (const Untranslatable& untranslatable) {
    return untranslatable.reason();
  }
  return std::nullopt;
}

void WriteSqlScript(const Database& database, const QueryTree& tree, const EvaluationTrace& trace,
                    SqlDialect dialect, std::string_view source, Output& out, bool textsChecked) {
  // Passing true is a promise that CheckTableTexts found nothing for this same database, tree and
  // dialect.
  if (!textsChecked) {
    if (auto reason = CheckTableTexts(database, tree, dialect)) throw Untranslatable(*reason);
  }
  SqlScript script(database, tree, dialect);
  // PrepareTables comes before PrepareQuery, so the tables have their names and columns before the
  // steps are built.
  script.PrepareTables();
  script.PrepareQuery(trace);
  script.WriteHeading(source, out);
  script.WriteTables(out);
  script.WriteQuery(out);
}
