/*
 * Writes the query as a chain of named WITH steps, one or more for each operator, and a final
 * SELECT over the last of them. PrepareStep names a node's step, records its relation in
 * relations_ and hands over to the writer for its operator, so a node's arguments must be prepared
 * before the node itself. SQL relations have no order, so each step carries a row number column
 * that later steps and the final ORDER BY rely on. stepCount_ counts the steps written and decides
 * whether the next one opens the WITH list or continues it.
 */
#include <algorithm>

#include "query/operators.h"
#include "sql/translate.h"

namespace {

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
      // The text breaks its own line, so the dashes after the break are needed to keep the rest
      // inside the SQL comment.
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

}  // namespace

// A table node writes no step: it only takes over the relation already made for its table.
void SqlScript::PrepareStep(NodeId id) {
  const QueryNode& node = tree_.Node(id);
  if (node.kind == NodeKind::kTable) {
    // The binary search needs tablesUsed_ sorted and holding this table. With {2, 5, 9} and table
    // 5 the entry is 1, which also indexes tableRelations_.
    const size_t entry = static_cast<size_t>(
        std::lower_bound(tablesUsed_.begin(), tablesUsed_.end(), static_cast<size_t>(node.table)) -
        tablesUsed_.begin());
    relations_[id] = tableRelations_[entry];
    return;
  }
  const OperatorInfo* info = OperatorOf(node.kind);
  // `info` points into kOperators, so the difference is the operator's index, and each operator
  // numbers its steps separately.
  const size_t kindIndex = static_cast<size_t>(info - kOperators);
  // Union and difference take a few steps, named after the operator's step with a suffix.
  static constexpr std::array<std::string_view, 6> kSuffixes = {"",       "_new",     "_rows",
                                                                "_placed", "_counted", "_removed"};
  // A base name is free only if it is free with every suffix. If a table is called like the first
  // candidate plus _new, the counter moves on to the next number.
  const auto taken = [&](const std::string& base) {
    return std::any_of(kSuffixes.begin(), kSuffixes.end(), [&](std::string_view suffix) {
      return takenNames_.contains(base + std::string(suffix));
    });
  };
  std::string name;
  do {
    name = std::string(info->keyword) + std::to_string(++stepCounts_[kindIndex]);
  } while (taken(name));
  // All suffixed forms are reserved whatever the operator, so no later step can take a name that a
  // helper step uses.
  for (std::string_view suffix : kSuffixes) takenNames_.insert(name + std::string(suffix));
  relations_[id] = RelationFor(name, trace_->nodes[id].header, tree_.Text(node));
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

// Must run before the step's writer raises stepCount_: at 0 it opens the list with WITH,
// afterwards it writes the comma that separates this step from the previous one.
void SqlScript::StepHeading(const std::string& name, NodeId id) {
  steps_ += stepCount_ == 0 ? "WITH\n" : ",\n";
  steps_ += "-- " + name + " = " + CommentText(tree_.Text(tree_.Node(id))) + "\n";
  steps_ += "--   " + std::string(StepMeaning(tree_.Node(id).kind)) + "\n";
}

// Gives a sort key that follows relalg's order. A text gets the closing quote of its quoted form,
// which matters when one text begins another: a! sorts before a, because ! precedes the quote.
std::string SqlScript::Key(const SqlRelation& relation, size_t i, std::string_view prefix) const {
  std::string key = std::string(prefix) + relation.columns[i];
  if (!relation.numeric[i]) key += " || ''''";
  return key;
}

// The keys stand in column order, so rows compare by the first column, then by the next.
std::string SqlScript::Keys(const SqlRelation& relation, std::string_view prefix) const {
  std::string keys;
  for (size_t i = 0; i < relation.columns.size(); ++i) {
    if (i > 0) keys += ", ";
    keys += Key(relation, i, prefix);
  }
  return keys;
}

// Unlike Keys, leaves texts as they are, for places where values are output or grouped rather than
// sorted.
std::string SqlScript::Columns(const SqlRelation& relation, std::string_view prefix) const {
  std::string columns;
  for (size_t i = 0; i < relation.columns.size(); ++i) {
    if (i > 0) columns += ", ";
    columns += std::string(prefix) + relation.columns[i];
  }
  return columns;
}

// Pairs the columns by position, so `to` needs at least as many as `from`.
std::string SqlScript::ColumnsAs(const SqlRelation& from, const SqlRelation& to,
                                  std::string_view prefix) const {
  std::string columns;
  for (size_t i = 0; i < from.columns.size(); ++i) {
    if (i > 0) columns += ", ";
    columns += std::string(prefix) + from.columns[i];
    if (from.columns[i] != to.columns[i]) columns += " AS " + to.columns[i];
  }
  return columns;
}

// SELECT * passes the row numbers on unchanged. Gaps, such as 1, 3, 7, do no harm because only
// their order is used.
void SqlScript::SelectStep(NodeId id, const SqlRelation& result, const SqlRelation& input) {
  ++stepCount_;
  steps_ += result.name + " AS (\n  SELECT * FROM " + input.name + "\n  WHERE ";
  WriteCondition(tree_.Node(id).second, HeaderOf(tree_.Node(id).first), input);
  steps_ += "\n)";
}

void SqlScript::RenameStep(const SqlRelation& result, const SqlRelation& input) {
  ++stepCount_;
  steps_ += result.name + " AS (\n  SELECT " + std::string(kRowNo) + ", " +
            ColumnsAs(input, result) + "\n  FROM " + input.name + "\n)";
}

void SqlScript::ProjectStep(NodeId id, const SqlRelation& result, const SqlRelation& input) {
  const QueryNode& node = tree_.Node(id);
  const TableHeader& header = HeaderOf(node.first);
  std::string picked;
  size_t slot = 0;
  for (TextSpan span : tree_.Names(tree_.Node(node.second))) {
    const std::string_view wanted = tree_.Text(span);
    // A name stands for the last attribute of that name.
    size_t column = 0;
    // The loop runs to the end so that a later match replaces an earlier one: in a header a, b, a
    // the name a picks column 2.
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i].name == wanted) column = i;
    }
    if (slot > 0) picked += ", ";
    picked += input.columns[column];
    if (input.columns[column] != result.columns[slot]) picked += " AS " + result.columns[slot];
    ++slot;
  }
  ++stepCount_;
  // DISTINCT has to sit in the inner query. Next to ROW_NUMBER it would see a different number on
  // each row and remove nothing.
  steps_ += result.name + " AS (\n  SELECT ROW_NUMBER() OVER (ORDER BY " + Keys(result) +
            ") AS " + std::string(kRowNo) + ", " + Columns(result) + "\n  FROM (SELECT DISTINCT " +
            picked + " FROM " + input.name + ") AS distinct_rows\n)";
}

void SqlScript::ProductStep(const SqlRelation& result, const SqlRelation& first,
                             const SqlRelation& second) {
  std::string columns;
  for (size_t i = 0; i < result.columns.size(); ++i) {
    // The result's columns are the first argument's, then the second's. With 2 columns in the
    // first, result column 3 is column 1 of the second, counted from 0.
    const bool fromFirst = i < first.columns.size();
    const std::string& column =
        fromFirst ? first.columns[i] : second.columns[i - first.columns.size()];
    if (i > 0) columns += ", ";
    columns += (fromFirst ? "f." : "s.") + column;
    if (column != result.columns[i]) columns += " AS " + result.columns[i];
  }
  const std::string rowNo(kRowNo);
  ++stepCount_;
  // Sorting by f's number and then s's makes the first argument the outer loop: with 2 and 3 rows,
  // the second row of f gets numbers 4 to 6.
  steps_ += result.name + " AS (\n  SELECT ROW_NUMBER() OVER (ORDER BY f." + rowNo + ", s." +
            rowNo + ") AS " + rowNo + ",\n         " + columns + "\n  FROM " + first.name +
            " AS f CROSS JOIN " + second.name + " AS s\n)";
}

void SqlScript::UnionSteps(const SqlRelation& result, const SqlRelation& first,
                            const SqlRelation& second) {
  const std::string rowNo(kRowNo);
  const std::string& name = result.name;
  // EXCEPT compares whole rows by position and also drops duplicates, so a new row repeated in the
  // second argument is added once.
  steps_ += name + "_new AS (\n  -- the rows of the second argument that the first lacks, each once\n"
            "  SELECT " + ColumnsAs(second, result) + " FROM " + second.name +
            "\n  EXCEPT\n  SELECT " + ColumnsAs(first, result) + " FROM " + first.name + "\n),\n";
  // Rows of the first argument keep their number as place. New rows start with NULL and 0 in
  // after_new, which later puts them ahead of the row whose place they take.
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
  // With first 5, 2, 7 and new rows 4 and 9, the descending order is 9, 7, 5, 4, 2. The minimum
  // for 4 is 1, the place of 5; 9 has no greater row and stays NULL. COALESCE leaves the places of
  // old rows alone.
  steps_ += name + "_placed AS (\n"
            "  -- a new row goes in front of the first row of the first argument greater than it:\n"
            "  -- the least place among the rows that follow it in relalg's order\n"
            "  SELECT COALESCE(place, MIN(place) OVER (ORDER BY " + descending +
            " ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW)) AS place,\n         after_new, " +
            Columns(result) + "\n  FROM " + name + "_rows\n),\n";
  // The example ends as 4, 5, 2, 7, 9. NULLS LAST is spelled out because engines differ in where
  // NULL sorts, and the keys order new rows that share a place.
  steps_ += name + " AS (\n  SELECT ROW_NUMBER() OVER (ORDER BY place NULLS LAST, after_new, " +
            Keys(result) + ") AS " + rowNo + ", " + Columns(result) + "\n  FROM " + name +
            "_placed\n)";
  // Counts the three helper steps as well as the result.
  stepCount_ += 4;
}

void SqlScript::MinusSteps(const SqlRelation& result, const SqlRelation& first,
                            const SqlRelation& second) {
  const std::string rowNo(kRowNo);
  const std::string& name = result.name;
  std::string matches;
  // Plain equality is enough here, as the closing quote affects only the order of texts.
  for (size_t i = 0; i < result.columns.size(); ++i) {
    if (i > 0) matches += " AND ";
    matches += "c." + result.columns[i] + " = r." + result.columns[i];
  }
  steps_ += name + "_counted AS (\n  -- each row numbered among the rows equal to it\n  SELECT " +
            rowNo + ", " + ColumnsAs(first, result) + ",\n         ROW_NUMBER() OVER (PARTITION BY " +
            Columns(first) + " ORDER BY " + rowNo + ") AS occurrence\n  FROM " + first.name +
            "\n),\n";
  // Grouping leaves one row for each distinct value, so the join below cannot multiply rows of the
  // first argument.
  steps_ += name + "_removed AS (\n  -- how many equal rows each row of the second argument removes\n"
            "  SELECT " + ColumnsAs(second, result) + ", COUNT(*) AS times\n  FROM " + second.name +
            "\n  GROUP BY " + Columns(second) + "\n),\n";
  // If x stands at rows 1, 4 and 6 and the second argument holds it twice, occurrences 1 and 2 go
  // and row 6 stays. A row without a partner has NULL in times and is kept.
  steps_ += name + " AS (\n  SELECT c." + rowNo + ", " + Columns(result, "c.") + "\n  FROM " + name +
            "_counted AS c\n  LEFT JOIN " + name + "_removed AS r ON " + matches +
            "\n  WHERE r.times IS NULL OR c.occurrence > r.times\n)";
  stepCount_ += 3;
}

// When the root is a table there are no steps, and this SELECT reads that table directly.
void SqlScript::FinalSelect() {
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
    // Steps work with the script's own column names; here the attribute's real name comes back as
    // the output name.
    const std::string wanted = Identifier(name);
    if (wanted != result.columns[i]) columns += " AS " + wanted;
  }
  // Qualified, since an output column may itself be called row_no.
  finalSelect_ = "SELECT " + columns + "\nFROM " + result.name + "\nORDER BY " + result.name +
                 "." + std::string(kRowNo) + ";\n";
}
