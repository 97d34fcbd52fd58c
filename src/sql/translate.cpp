#include "sql/translate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "query/condition.h"
#include "support/two_cores.h"
#include "query/operators.h"
#include "values/record.h"
#include "values/value.h"

namespace {

// The column that keeps relalg's order in every table and step.
constexpr std::string_view kRowNo = "row_no";
// Helper columns of the union and difference steps; an attribute of one of these names (or of
// row_no) gets a suffix inside the script and its own name back in the final SELECT.
constexpr std::array<std::string_view, 5> kHelperColumns = {"row_no", "place", "after_new",
                                                           "occurrence", "times"};
// Rows per INSERT statement.
constexpr size_t kRowsPerInsert = 500;
// How much of a query piece a comment quotes.
constexpr size_t kCommentBytes = 160;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Words that some engine reserves, or reads as more than a name, in lower case: a name that is
// one of them is written in double quotes.
bool IsKeyword(std::string_view lower) {
  static const std::unordered_set<std::string_view> keywords = {
      "abort", "action", "add", "after", "all", "alter", "always", "analyse", "analyze", "and",
      "any", "array", "as", "asc", "asymmetric", "attach", "authorization", "autoincrement",
      "before", "begin", "between", "bigint", "binary", "bit", "boolean", "both", "by",
      "cascade", "case", "cast", "char", "character", "check", "collate", "collation", "column",
      "commit", "concurrently", "conflict", "constraint", "create", "cross", "current",
      "current_catalog", "current_date", "current_role", "current_schema", "current_time",
      "current_timestamp", "current_user", "database", "date", "day", "dec", "decimal",
      "default", "deferrable", "deferred", "delete", "desc", "describe", "detach", "distinct",
      "do", "drop", "each", "else", "end", "escape", "except", "exclude", "exclusive", "exists",
      "explain", "extract", "fail", "false", "fetch", "filter", "first", "float", "following",
      "for", "foreign", "freeze", "from", "full", "generated", "glob", "grant", "group",
      "groups", "having", "hour", "if", "ignore", "ilike", "immediate", "in", "index",
      "indexed", "initially", "inner", "insert", "instead", "int", "integer", "intersect",
      "interval", "into", "is", "isnull", "join", "key", "last", "lateral", "leading", "left",
      "like", "limit", "localtime", "localtimestamp", "match", "materialized", "minute",
      "month", "national", "natural", "nchar", "no", "none", "not", "nothing", "notnull",
      "null", "nulls", "numeric", "of", "offset", "on", "only", "or", "order", "others",
      "outer", "over", "overlaps", "partition", "pivot", "placing", "plan", "position",
      "pragma", "preceding", "primary", "qualify", "query", "raise", "range", "real",
      "recursive", "references", "regexp", "reindex", "release", "rename", "replace",
      "restrict", "returning", "right", "rollback", "row", "rows", "savepoint", "second",
      "select", "session_user", "set", "setof", "similar", "smallint", "some", "struct",
      "symmetric", "table", "tablesample", "temp", "temporary", "text", "then", "ties", "time",
      "timestamp", "to", "trailing", "transaction", "treat", "trigger", "trim", "true",
      "unbounded", "union", "unique", "unpivot", "update", "user", "using", "vacuum", "values",
      "varchar", "variadic", "verbose", "view", "virtual", "when", "where", "window", "with",
      "within", "without", "year", "zone"};
  return keywords.contains(lower);
}

// A name as SQL reads it back unchanged in every dialect: bare when it is a lower-case word
// that no engine reserves, otherwise in double quotes with inner double quotes doubled.
std::string Identifier(std::string_view name) {
  bool bare = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    bare = bare && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  }
  if (bare && !IsKeyword(name)) return std::string(name);
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// True when every byte of `text` is ASCII and none is NUL: no further check is needed. One
// branch-free pass, since the tables' texts are checked before anything is written.
bool PlainAscii(std::string_view text) {
  unsigned char unusual = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    unusual |= static_cast<unsigned char>((byte - 1u) >= 0x7Fu);
  }
  return unusual == 0;
}

// A piece of the query as a comment can hold it: one line, valid UTF-8, at most kCommentBytes.
std::string CommentText(std::string_view text) {
  std::string safe;
  for (size_t i = 0; i < text.size();) {
    if (safe.size() >= kCommentBytes) {
      safe += "...";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      safe += ' ';
      ++i;
      continue;
    }
    const size_t length = c < 0x80 ? 1 : Utf8Length(text, i);
    if (length == 0) {
      safe += '?';
      ++i;
      continue;
    }
    safe.append(text.substr(i, length));
    i += length;
  }
  return safe;
}

std::string_view DialectName(SqlDialect dialect) {
  switch (dialect) {
    case SqlDialect::kSqlite:
      return "sqlite";
    case SqlDialect::kPostgres:
      return "postgres";
    case SqlDialect::kDuckdb:
      return "duckdb";
    case SqlDialect::kStandard:
      return "standard";
  }
  return "";
}

std::string_view RelationOperator(Relation relation) {
  switch (relation) {
    case Relation::kEq:
      return "=";
    case Relation::kNeq:
      return "<>";
    case Relation::kLt:
      return "<";
    case Relation::kLte:
      return "<=";
    case Relation::kGt:
      return ">";
    case Relation::kGte:
      return ">=";
    case Relation::kNone:
      break;
  }
  return "";
}

// Throws Untranslatable when `text` holds a NUL byte or, for a dialect other than sqlite, is not
// UTF-8. `what` names the text in the message.
void CheckTextFor(SqlDialect dialect, std::string_view text, std::string_view what) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
    throw Untranslatable(std::string(what) + " holds a NUL byte, which SQL texts cannot hold");
  }
  if (dialect != SqlDialect::kSqlite && !IsUtf8(text)) {
    throw Untranslatable(std::string(what) + " is not UTF-8, which " +
                         std::string(DialectName(dialect)) +
                         " texts must be (the sqlite dialect keeps any bytes)");
  }
}

// The loaded tables that `tree` names, by position, in load order.
std::vector<size_t> TablesUsed(const QueryTree& tree) {
  std::vector<size_t> used;
  tree.PostOrder(tree.Root(), QueryTree::Order::kEvaluation, [&](const QueryTree::Step& step) {
    const QueryNode& node = tree.Node(step.node);
    if (node.kind == NodeKind::kTable) used.push_back(static_cast<size_t>(node.table));
  });
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return used;
}

// A table or step of the script: its name and its columns as the script writes them.
struct SqlRelation {
  std::string name;
  std::vector<std::string> columns;
  std::vector<bool> numeric;
};

class Translator {
 public:
  Translator(const Database& database, const QueryTree& tree, const EvaluationTrace& trace,
             SqlDialect dialect)
      : database_(database), tree_(tree), trace_(trace), dialect_(dialect) {}

  // Works out the whole script but the rows; throws Untranslatable.
  void Prepare();
  void Write(std::string_view source, Output& out) const;

 private:
  // Texts the script holds must be free of NUL bytes and, except for sqlite, valid UTF-8.
  void CheckText(std::string_view text, std::string_view what) const;
  std::string Literal(std::string_view text, std::string_view what) const;
  std::string UniqueTableName(std::string_view wanted);
  SqlRelation RelationFor(std::string name, const TableHeader& header, std::string_view owner);
  const TableHeader& HeaderOf(NodeId id) const;

  void PrepareTables();
  void PrepareStep(NodeId id);
  void StepHeading(const std::string& name, NodeId id);
  void SelectStep(NodeId id, const SqlRelation& result, const SqlRelation& input);
  void RenameStep(const SqlRelation& result, const SqlRelation& input);
  void ProjectStep(NodeId id, const SqlRelation& result, const SqlRelation& input);
  void ProductStep(const SqlRelation& result, const SqlRelation& first,
                   const SqlRelation& second);
  void UnionSteps(const SqlRelation& result, const SqlRelation& first, const SqlRelation& second);
  void MinusSteps(const SqlRelation& result, const SqlRelation& first, const SqlRelation& second);
  void WriteCondition(NodeId root, const TableHeader& header, const SqlRelation& input);
  std::string Comparison(const QueryNode& node, const ConditionDecision& decision,
                         const SqlRelation& input) const;
  void FinalSelect();

  // The sort key of column `i`: texts sort by their quoted form, so a quote is appended.
  std::string Key(const SqlRelation& relation, size_t i, std::string_view prefix = {}) const;
  std::string Keys(const SqlRelation& relation, std::string_view prefix = {}) const;
  std::string Columns(const SqlRelation& relation, std::string_view prefix = {}) const;
  // `from`'s columns under `to`'s names, position by position.
  std::string ColumnsAs(const SqlRelation& from, const SqlRelation& to,
                        std::string_view prefix = {}) const;

  void WriteCreateTable(const Table& table, const SqlRelation& relation, Output& out) const;
  void WriteRows(const Table& table, const SqlRelation& relation, Output& out) const;

  const Database& database_;
  const QueryTree& tree_;
  const EvaluationTrace& trace_;
  const SqlDialect dialect_;

  std::vector<size_t> tablesUsed_;             // positions in the database, in load order
  std::vector<SqlRelation> tableRelations_;    // by entry of tablesUsed_
  std::vector<SqlRelation> relations_;         // by NodeId, table expressions only
  std::unordered_set<std::string> takenNames_;  // lower case: tables and steps
  std::array<size_t, 6> stepCounts_ = {};
  std::vector<ConditionDecision> decisions_;
  std::string steps_;  // the WITH list
  size_t stepCount_ = 0;
  std::string finalSelect_;
};

void Translator::CheckText(std::string_view text, std::string_view what) const {
  CheckTextFor(dialect_, text, what);
}

std::string Translator::Literal(std::string_view text, std::string_view what) const {
  CheckText(text, what);
  std::string literal = "'";
  for (char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  literal += '\'';
  return literal;
}

std::string Translator::UniqueTableName(std::string_view wanted) {
  std::string base = wanted.empty() ? std::string("unnamed") : std::string(wanted);
  std::string name = base;
  for (size_t n = 2; takenNames_.contains(Lower(name)); ++n) name = base + "_" + std::to_string(n);
  takenNames_.insert(Lower(name));
  return name;
}

SqlRelation Translator::RelationFor(std::string name, const TableHeader& header,
                                    std::string_view owner) {
  if (header.empty()) {
    throw Untranslatable("'" + CommentText(owner) +
                         "' has no attributes, and an SQL table has at least one column");
  }
  SqlRelation relation{std::move(name), {}, {}};
  // Engines match names without regard to case (sqlite, DuckDB), so names that differ only in
  // case, or repeat, get a suffix; the final SELECT gives every column relalg's name back.
  std::unordered_set<std::string> taken;
  for (std::string_view helper : kHelperColumns) taken.emplace(helper);
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string& wanted = header[i].name;
    CheckText(wanted, "the attribute name '" + CommentText(wanted) + "'");
    std::string base = wanted.empty() ? "column" + std::to_string(i + 1) : wanted;
    std::string column = base;
    for (size_t n = 2; taken.contains(Lower(column)); ++n) column = base + "_" + std::to_string(n);
    taken.insert(Lower(column));
    relation.columns.push_back(Identifier(column));
    relation.numeric.push_back(header[i].IsNumeric());
  }
  return relation;
}

const TableHeader& Translator::HeaderOf(NodeId id) const {
  const QueryNode& node = tree_.Node(id);
  if (node.kind == NodeKind::kTable) return database_.At(static_cast<size_t>(node.table)).Header();
  return trace_.nodes[id].header;
}

void Translator::Prepare() {
  relations_.resize(tree_.NodeCount());
  PrepareTables();
  decisions_.resize(tree_.NodeCount());
  tree_.PostOrder(tree_.Root(), QueryTree::Order::kEvaluation,
                  [&](const QueryTree::Step& step) { PrepareStep(step.node); });
  FinalSelect();
}

void Translator::PrepareTables() {
  tablesUsed_ = TablesUsed(tree_);
  for (size_t position : tablesUsed_) {
    const Table& table = database_.At(position);
    CheckText(table.Name(), "the table name '" + CommentText(table.Name()) + "'");
    tableRelations_.push_back(
        RelationFor(Identifier(UniqueTableName(table.Name())), table.Header(), table.Name()));
  }
}

void Translator::PrepareStep(NodeId id) {
  const QueryNode& node = tree_.Node(id);
  if (node.kind == NodeKind::kTable) {
    const size_t entry = static_cast<size_t>(
        std::lower_bound(tablesUsed_.begin(), tablesUsed_.end(), static_cast<size_t>(node.table)) -
        tablesUsed_.begin());
    relations_[id] = tableRelations_[entry];
    return;
  }
  const OperatorInfo* info = OperatorOf(node.kind);
  const size_t kindIndex = static_cast<size_t>(info - kOperators);
  // Union and difference take a few steps, named after the operator's step with a suffix.
  static constexpr std::array<std::string_view, 6> kSuffixes = {"",       "_new",     "_rows",
                                                                "_placed", "_counted", "_removed"};
  const auto taken = [&](const std::string& base) {
    return std::any_of(kSuffixes.begin(), kSuffixes.end(), [&](std::string_view suffix) {
      return takenNames_.contains(base + std::string(suffix));
    });
  };
  std::string name;
  do {
    name = std::string(info->keyword) + std::to_string(++stepCounts_[kindIndex]);
  } while (taken(name));
  for (std::string_view suffix : kSuffixes) takenNames_.insert(name + std::string(suffix));
  relations_[id] = RelationFor(name, trace_.nodes[id].header, tree_.Text(node));
  const SqlRelation& result = relations_[id];
  const SqlRelation& first = relations_[node.first];
  StepHeading(name, id);
  switch (node.kind) {
    case NodeKind::kSelect:
      return SelectStep(id, result, first);
    case NodeKind::kRename:
      return RenameStep(result, first);
    case NodeKind::kProject:
      return ProjectStep(id, result, first);
    case NodeKind::kProduct:
      return ProductStep(result, first, relations_[node.second]);
    case NodeKind::kUnion:
      return UnionSteps(result, first, relations_[node.second]);
    case NodeKind::kMinus:
      return MinusSteps(result, first, relations_[node.second]);
    default:
      return;
  }
}

// What a step gives, and in which order, as a comment above it.
std::string_view StepMeaning(NodeKind kind) {
  switch (kind) {
    case NodeKind::kSelect:
      return "the rows that satisfy the condition, in their order";
    case NodeKind::kRename:
      return "the same rows, in their order, under new names";
    case NodeKind::kProject:
      return "the listed columns; rows sorted in relalg's order, each distinct row once";
    case NodeKind::kProduct:
      return "every row of the first argument joined with every row of the second, the first's "
             "rows outermost";
    case NodeKind::kUnion:
      return "the first argument's rows in their order; each row of the second that is not there "
             "yet goes,\n--   once, in front of the first row greater than it (at the end when "
             "none is)";
    case NodeKind::kMinus:
      return "the first argument's rows in their order, less, for each row of the second, the "
             "earliest\n--   equal row still there";
    default:
      return "";
  }
}

void Translator::StepHeading(const std::string& name, NodeId id) {
  steps_ += stepCount_ == 0 ? "WITH\n" : ",\n";
  steps_ += "-- " + name + " = " + CommentText(tree_.Text(tree_.Node(id))) + "\n";
  steps_ += "--   " + std::string(StepMeaning(tree_.Node(id).kind)) + "\n";
}

std::string Translator::Key(const SqlRelation& relation, size_t i, std::string_view prefix) const {
  std::string key = std::string(prefix) + relation.columns[i];
  if (!relation.numeric[i]) key += " || ''''";
  return key;
}

std::string Translator::Keys(const SqlRelation& relation, std::string_view prefix) const {
  std::string keys;
  for (size_t i = 0; i < relation.columns.size(); ++i) {
    if (i > 0) keys += ", ";
    keys += Key(relation, i, prefix);
  }
  return keys;
}

std::string Translator::Columns(const SqlRelation& relation, std::string_view prefix) const {
  std::string columns;
  for (size_t i = 0; i < relation.columns.size(); ++i) {
    if (i > 0) columns += ", ";
    columns += std::string(prefix) + relation.columns[i];
  }
  return columns;
}

std::string Translator::ColumnsAs(const SqlRelation& from, const SqlRelation& to,
                                  std::string_view prefix) const {
  std::string columns;
  for (size_t i = 0; i < from.columns.size(); ++i) {
    if (i > 0) columns += ", ";
    columns += std::string(prefix) + from.columns[i];
    if (from.columns[i] != to.columns[i]) columns += " AS " + to.columns[i];
  }
  return columns;
}

void Translator::SelectStep(NodeId id, const SqlRelation& result, const SqlRelation& input) {
  ++stepCount_;
  steps_ += result.name + " AS (\n  SELECT * FROM " + input.name + "\n  WHERE ";
  WriteCondition(tree_.Node(id).second, HeaderOf(tree_.Node(id).first), input);
  steps_ += "\n)";
}

void Translator::RenameStep(const SqlRelation& result, const SqlRelation& input) {
  ++stepCount_;
  steps_ += result.name + " AS (\n  SELECT " + std::string(kRowNo) + ", " +
            ColumnsAs(input, result) + "\n  FROM " + input.name + "\n)";
}

void Translator::ProjectStep(NodeId id, const SqlRelation& result, const SqlRelation& input) {
  const QueryNode& node = tree_.Node(id);
  const TableHeader& header = HeaderOf(node.first);
  std::string picked;
  size_t slot = 0;
  for (TextSpan span : tree_.Names(tree_.Node(node.second))) {
    const std::string_view wanted = tree_.Text(span);
    // A name stands for the last attribute of that name.
    size_t column = 0;
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i].name == wanted) column = i;
    }
    if (slot > 0) picked += ", ";
    picked += input.columns[column];
    if (input.columns[column] != result.columns[slot]) picked += " AS " + result.columns[slot];
    ++slot;
  }
  ++stepCount_;
  steps_ += result.name + " AS (\n  SELECT ROW_NUMBER() OVER (ORDER BY " + Keys(result) +
            ") AS " + std::string(kRowNo) + ", " + Columns(result) + "\n  FROM (SELECT DISTINCT " +
            picked + " FROM " + input.name + ") AS distinct_rows\n)";
}

void Translator::ProductStep(const SqlRelation& result, const SqlRelation& first,
                             const SqlRelation& second) {
  std::string columns;
  for (size_t i = 0; i < result.columns.size(); ++i) {
    const bool fromFirst = i < first.columns.size();
    const std::string& column =
        fromFirst ? first.columns[i] : second.columns[i - first.columns.size()];
    if (i > 0) columns += ", ";
    columns += (fromFirst ? "f." : "s.") + column;
    if (column != result.columns[i]) columns += " AS " + result.columns[i];
  }
  const std::string rowNo(kRowNo);
  ++stepCount_;
  steps_ += result.name + " AS (\n  SELECT ROW_NUMBER() OVER (ORDER BY f." + rowNo + ", s." +
            rowNo + ") AS " + rowNo + ",\n         " + columns + "\n  FROM " + first.name +
            " AS f CROSS JOIN " + second.name + " AS s\n)";
}

void Translator::UnionSteps(const SqlRelation& result, const SqlRelation& first,
                            const SqlRelation& second) {
  const std::string rowNo(kRowNo);
  const std::string& name = result.name;
  steps_ += name + "_new AS (\n  -- the rows of the second argument that the first lacks, each once\n"
            "  SELECT " + ColumnsAs(second, result) + " FROM " + second.name +
            "\n  EXCEPT\n  SELECT " + ColumnsAs(first, result) + " FROM " + first.name + "\n),\n";
  steps_ += name + "_rows AS (\n  SELECT " + rowNo + " AS place, 1 AS after_new, " +
            ColumnsAs(first, result) + " FROM " + first.name + "\n  UNION ALL\n  SELECT NULL, 0, " +
            Columns(result) + " FROM " + name + "_new\n),\n";
  // The least place among the rows after a new row is a running minimum in descending order,
  // which engines work out in one pass (a frame that starts at the current row is worked out
  // again for every row by some).
  std::string descending;
  for (size_t i = 0; i < result.columns.size(); ++i) {
    descending += (i > 0 ? ", " : "") + Key(result, i) + " DESC";
  }
  steps_ += name + "_placed AS (\n"
            "  -- a new row goes in front of the first row of the first argument greater than it:\n"
            "  -- the least place among the rows that follow it in relalg's order\n"
            "  SELECT COALESCE(place, MIN(place) OVER (ORDER BY " + descending +
            " ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW)) AS place,\n         after_new, " +
            Columns(result) + "\n  FROM " + name + "_rows\n),\n";
  steps_ += name + " AS (\n  SELECT ROW_NUMBER() OVER (ORDER BY place NULLS LAST, after_new, " +
            Keys(result) + ") AS " + rowNo + ", " + Columns(result) + "\n  FROM " + name +
            "_placed\n)";
  stepCount_ += 4;
}

void Translator::MinusSteps(const SqlRelation& result, const SqlRelation& first,
                            const SqlRelation& second) {
  const std::string rowNo(kRowNo);
  const std::string& name = result.name;
  std::string matches;
  for (size_t i = 0; i < result.columns.size(); ++i) {
    if (i > 0) matches += " AND ";
    matches += "c." + result.columns[i] + " = r." + result.columns[i];
  }
  steps_ += name + "_counted AS (\n  -- each row numbered among the rows equal to it\n  SELECT " +
            rowNo + ", " + ColumnsAs(first, result) + ",\n         ROW_NUMBER() OVER (PARTITION BY " +
            Columns(first) + " ORDER BY " + rowNo + ") AS occurrence\n  FROM " + first.name +
            "\n),\n";
  steps_ += name + "_removed AS (\n  -- how many equal rows each row of the second argument removes\n"
            "  SELECT " + ColumnsAs(second, result) + ", COUNT(*) AS times\n  FROM " + second.name +
            "\n  GROUP BY " + Columns(second) + "\n),\n";
  steps_ += name + " AS (\n  SELECT c." + rowNo + ", " + Columns(result, "c.") + "\n  FROM " + name +
            "_counted AS c\n  LEFT JOIN " + name + "_removed AS r ON " + matches +
            "\n  WHERE r.times IS NULL OR c.occurrence > r.times\n)";
  stepCount_ += 3;
}

std::string Translator::Comparison(const QueryNode& node, const ConditionDecision& decision,
                                   const SqlRelation& input) const {
  const std::string_view op = RelationOperator(node.relation);
  const std::array<std::string_view, 2> texts = {tree_.Text(node.left), tree_.Text(node.right)};
  const std::array<int, 2> columns = {decision.leftColumn, decision.rightColumn};
  const bool equality = node.relation == Relation::kEq || node.relation == Relation::kNeq;
  std::array<std::string, 2> sides;
  // A literal written in quotes compares with a text as the text between them does, but for
  // the closing quote that both quoted forms end with: it matters to the order, not to equality.
  bool quotedForm = false;
  for (size_t k = 0; k < 2; ++k) {
    const std::string_view text = texts[k];
    if (columns[k] < 0 && !decision.numeric &&
        !(text.size() >= 2 && text.front() == '\'' && text.back() == '\'')) {
      quotedForm = true;
    }
  }
  for (size_t k = 0; k < 2; ++k) {
    const std::string_view text = texts[k];
    if (decision.numeric) {
      sides[k] = columns[k] >= 0 ? input.columns[static_cast<size_t>(columns[k])]
                                 : std::to_string(ReadInteger(text));
    } else if (quotedForm) {
      sides[k] = columns[k] >= 0 ? "'''' || " + input.columns[static_cast<size_t>(columns[k])] +
                                       " || ''''"
                                 : Literal(text, "the literal '" + CommentText(text) + "'");
    } else {
      sides[k] = columns[k] >= 0
                     ? input.columns[static_cast<size_t>(columns[k])]
                     : Literal(text.substr(1, text.size() - 2),
                               "the literal '" + CommentText(text) + "'");
      if (!equality) sides[k] += " || ''''";
    }
  }
  return sides[0] + " " + std::string(op) + " " + sides[1];
}

void Translator::WriteCondition(NodeId root, const TableHeader& header,
                                const SqlRelation& input) {
  // Compiled for its decisions: which attribute each operand names, numbers or texts, and
  // which parts fail where a row reaches them.
  [[maybe_unused]] const Condition compiled(tree_, root, header, nullptr, &decisions_);
  tree_.Walk(root, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    const QueryNode& node = tree_.Node(step.node);
    if (step.leaving) {
      if (node.kind == NodeKind::kNot || node.kind == NodeKind::kAnd ||
          node.kind == NodeKind::kOr) {
        steps_ += ")";
      }
      return true;
    }
    if (step.index == 1) {
      steps_ += tree_.Node(step.parent).kind == NodeKind::kAnd ? " AND " : " OR ";
    }
    switch (node.kind) {
      case NodeKind::kNot:
        steps_ += "NOT (";
        return true;
      case NodeKind::kAnd:
      case NodeKind::kOr:
        steps_ += "(";
        return true;
      case NodeKind::kComparison: {
        const ConditionDecision& decision = decisions_[step.node];
        if (decision.failure != FailureReason::kNone) {
          steps_ += "FALSE /* no row reaches this part, which relalg cannot evaluate */";
        } else if (node.relation == Relation::kNone) {
          steps_ += "TRUE /* not a comparison keyword: holds for every row */";
        } else {
          steps_ += Comparison(node, decision, input);
        }
        return false;
      }
      default:
        steps_ += "FALSE /* no row reaches this part, which relalg cannot evaluate */";
        return false;
    }
  });
}

void Translator::FinalSelect() {
  const NodeId root = tree_.Root();
  const SqlRelation& result = relations_[root];
  const TableHeader& header = HeaderOf(root);
  std::string columns;
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string& name = header[i].name;
    if (name.empty()) {
      throw Untranslatable("column " + std::to_string(i + 1) +
                           " of the result has an empty name, which SQL cannot give a column");
    }
    if (i > 0) columns += ", ";
    columns += result.columns[i];
    const std::string wanted = Identifier(name);
    if (wanted != result.columns[i]) columns += " AS " + wanted;
  }
  // Qualified, since an output column may itself be called row_no.
  finalSelect_ = "SELECT " + columns + "\nFROM " + result.name + "\nORDER BY " + result.name +
                 "." + std::string(kRowNo) + ";\n";
}

// The byte length of the longest text in column `column` (at least 1), for VARCHAR(n).
size_t LongestText(const Table& table, size_t column) {
  size_t longest = 1;
  for (size_t r = 0; r < table.RowCount(); ++r) {
    longest = std::max(longest, static_cast<const String*>(table.RowAt(r)[column].get())->Text().size());
  }
  return longest;
}

void Translator::WriteCreateTable(const Table& table, const SqlRelation& relation,
                                  Output& out) const {
  std::string text = "CREATE TABLE " + relation.name + " (\n  " + std::string(kRowNo) +
                     (dialect_ == SqlDialect::kSqlite ? " INTEGER" : " BIGINT") + " NOT NULL";
  for (size_t i = 0; i < relation.columns.size(); ++i) {
    text += ",\n  " + relation.columns[i] + " ";
    if (relation.numeric[i]) {
      text += "INTEGER";
    } else {
      switch (dialect_) {
        case SqlDialect::kSqlite:
          text += "TEXT";
          break;
        case SqlDialect::kPostgres:
          text += "TEXT COLLATE \"C\"";
          break;
        case SqlDialect::kDuckdb:
          text += "VARCHAR";
          break;
        case SqlDialect::kStandard:
          text += "VARCHAR(" + std::to_string(LongestText(table, i)) + ")";
          break;
      }
    }
    text += " NOT NULL";
  }
  text += "\n);\n";
  out.Write("-- " + CommentText(table.Name()) + ": " + std::to_string(table.RowCount()) +
            " rows; " + std::string(kRowNo) + " is each row's place in the table\n");
  out.Write(text);
}

// Writes the rows [from, to) of `table` as the tuples of INSERT statements of kRowsPerInsert rows
// each, starting a statement with `head` where one starts.
void WriteTuples(const Table& table, const std::string& head, size_t from, size_t to,
                 Output& out) {
  char digits[24];
  for (size_t r = from; r < to; ++r) {
    out.Write(r % kRowsPerInsert == 0 ? std::string_view(head) : std::string_view(",\n"));
    out.Put('(');
    const auto end = std::to_chars(digits, digits + sizeof digits, r + 1).ptr;
    out.Write(std::string_view(digits, static_cast<size_t>(end - digits)));
    for (ValueRef cell : table.RowAt(r)) {
      out.Put(',');  // the tuple reads as the row line does: (row_no,cell,cell)
      if (cell->IsNumber()) {
        out.WriteInt(static_cast<const Number*>(cell.get())->GetValue());
        continue;
      }
      // The quoted form is the SQL literal unless the text holds a quote, which SQL doubles.
      std::string_view quoted = static_cast<const String*>(cell.get())->GetValue();
      std::string_view text = quoted.substr(1, quoted.size() - 2);
      if (std::find(text.begin(), text.end(), '\'') == text.end()) {
        out.Write(quoted);
        continue;
      }
      out.Put('\'');
      for (size_t quote; (quote = text.find('\'')) != std::string_view::npos;) {
        out.Write(text.substr(0, quote + 1));
        out.Put('\'');
        text.remove_prefix(quote + 1);
      }
      out.Write(text);
      out.Put('\'');
    }
    out.Put(')');
    if ((r + 1) % kRowsPerInsert == 0 || r + 1 == table.RowCount()) out.Write(";\n");
  }
}

void Translator::WriteRows(const Table& table, const SqlRelation& relation, Output& out) const {
  std::string head = "INSERT INTO " + relation.name + " (" + std::string(kRowNo);
  for (const std::string& column : relation.columns) head += ", " + column;
  head += ") VALUES\n";
  // A large table is written in pieces, as the report prints one: this thread writes a piece
  // while a second one formats the next into text of its own, which follows it.
  const size_t rows = table.RowCount();
  const size_t piece = kRowsPerInsert * 16;
  size_t row = 0;
  if (rows * table.AttrCount() * 8 >= kDefaultWorkTuning.parallelMinimum) {
    std::string nextText;
    for (; rows - row >= 2 * piece; row += 2 * piece) {
      nextText.clear();
      RunBoth([&] { WriteTuples(table, head, row, row + piece, out); },
              [&] {
                Output to(&nextText);
                WriteTuples(table, head, row + piece, row + 2 * piece, to);
                to.Flush();
              });
      out.Write(nextText);
    }
  }
  WriteTuples(table, head, row, rows, out);
}

void Translator::Write(std::string_view source, Output& out) const {
  const NodeId root = tree_.Root();
  out.Write("-- The query of " + CommentText(source) + " in SQL (" +
            std::string(DialectName(dialect_)) + "), written by relalg-sql.\n");
  out.Write("--   query:  " + CommentText(tree_.Text()) + "\n");
  out.Write("--   result: " + CommentText(HeaderLineText(trace_.nodes[root].name, HeaderOf(root))) +
            "\n");
  out.Write(
      "-- Every table and step carries row_no, the place of each row in relalg's order, and the\n"
      "-- final SELECT sorts by it. Texts compare as relalg compares them, by their quoted form\n"
      "-- byte by byte, so sort keys and order comparisons append a quote: 'ab' sorts after 'ab c'.\n\n");
  const bool transaction = true;
  if (transaction) out.Write(dialect_ == SqlDialect::kStandard ? "START TRANSACTION;\n" : "BEGIN;\n");
  for (size_t k = 0; k < tablesUsed_.size(); ++k) {
    const Table& table = database_.At(tablesUsed_[k]);
    WriteCreateTable(table, tableRelations_[k], out);
    WriteRows(table, tableRelations_[k], out);
    out.Put('\n');
  }
  if (transaction) out.Write("COMMIT;\n\n");
  out.Write("-- The query\n");
  if (!steps_.empty()) {
    out.Write(steps_);
    out.Put('\n');
  }
  out.Write(finalSelect_);
}

}  // namespace

std::optional<SqlDialect> DialectNamed(std::string_view name) {
  for (SqlDialect dialect :
       {SqlDialect::kSqlite, SqlDialect::kPostgres, SqlDialect::kDuckdb, SqlDialect::kStandard}) {
    if (DialectName(dialect) == name) return dialect;
  }
  return std::nullopt;
}

std::optional<std::string> CheckTableTexts(const Database& database, const QueryTree& tree,
                                           SqlDialect dialect) {
  try {
    for (size_t position : TablesUsed(tree)) {
      const Table& table = database.At(position);
      for (size_t r = 0; r < table.RowCount(); ++r) {
        for (ValueRef cell : table.RowAt(r)) {
          if (cell->IsNumber()) continue;
          const std::string_view text = static_cast<const String*>(cell.get())->Text();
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
  if (!textsChecked) {
    if (auto reason = CheckTableTexts(database, tree, dialect)) throw Untranslatable(*reason);
  }
  Translator translator(database, tree, trace, dialect);
  translator.Prepare();
  translator.Write(source, out);
}
