/*
 * Evaluates queries by plain recursion over their text. ReferenceExec first tries the whole text
 * as a table name; otherwise it splits off two arguments, calls itself for those that are queries,
 * and hands the resulting tables to the reference operators. A selection sends its condition
 * through ReferenceCorrectRow to Holds, which reads the text again for each row. No state is kept
 * between calls, and errors are thrown as QueryError at the point where evaluation meets them, so
 * the order of the steps decides which error comes out.
 */
#include "reference_ops.h"

#include <optional>
#include <string>

#include "eval/database.h"
#include "query/error.h"

// Duplicates within first stay, because it is copied whole; those within second are added once,
// because each row is compared with the result as it grows. Rows 1, 1 and 2, 2, 1 give 1, 1, 2.
Table ReferenceUnion(const Table& first, const Table& second) {
  Table result = first;
  for (int64_t j = 0; j < second.RowNumber(); ++j) {
    Record row = second.GetRow(j);
    bool present = false;
    for (int64_t i = 0; i < result.RowNumber() && !present; ++i) {
      present = !(row < result.GetRow(i)) && !(row > result.GetRow(i));
    }
    if (!present) result.addRowExtra(row);
  }
  return result;
}

Table ReferenceMinus(const Table& first, const Table& second) {
  std::vector<Record> rows;
  for (int64_t i = 0; i < first.RowNumber(); ++i) rows.push_back(first.GetRow(i));
  for (int64_t j = 0; j < second.RowNumber(); ++j) {
    Record row = second.GetRow(j);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!(rows[i] < row) && !(rows[i] > row)) {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
        // One row of second takes away at most one row: 5, 5, 7 minus 5 leaves 5, 7.
        break;
      }
    }
  }
  Table result(first.GetHeader(), first.GetTableName());
  for (const Record& row : rows) result.addRow(row);
  return result;
}

// The entry header[i] must describe the column numbered columns[i]; ReferenceExec fills both in
// step.
Table ReferenceProject(const Table& table, const std::vector<int>& columns,
                       const std::vector<Table::attrData>& header) {
  Table result(header, table.GetTableName());
  for (int64_t i = 0; i < table.RowNumber(); ++i)
    result.addRowExtra(table.GetRow(i).GetValues(columns));
  return result;
}

Table ReferenceProduct(const Table& first, const Table& second) {
  std::vector<Table::attrData> header = first.GetHeader();
  for (const auto& attribute : second.GetHeader()) header.push_back(attribute);
  Table result(header, first.GetTableName());
  // With first in the outer loop, rows a, b and 1, 2 are added as a1, a2, b1, b2.
  for (int64_t i = 0; i < first.RowNumber(); ++i) {
    for (int64_t j = 0; j < second.RowNumber(); ++j)
      result.addRow(first.GetRow(i) + second.GetRow(j));
  }
  return result;
}

namespace {

constexpr size_t npos = std::string::npos;

// The argument split, scanned character by character.
std::optional<std::pair<std::string, std::string>> Split(const std::string& text, size_t open) {
  int depth = 0;
  bool quoted = false;
  size_t comma = npos;
  // Scanning starts after the operator's own parenthesis, so depth 0 means directly inside it.
  // Quotes hide parentheses but not commas. A ')' that closes the operator takes depth to -1, so
  // f(a),b has no split.
  for (size_t k = open == npos ? 0 : open + 1; k < text.size(); ++k) {
    char c = text[k];
    if (c == '(' && !quoted)
      ++depth;
    else if (c == ')' && !quoted)
      --depth;
    else if (c == '\'')
      quoted = !quoted;
    else if (c == ',' && depth == 0) {
      comma = k;
      break;
    }
  }
  if (comma == npos) return std::nullopt;
  // Nothing but spaces after the comma means no split, yet a ')' there is enough: union(R,  ) has
  // an empty second argument.
  size_t secondBegin = text.find_first_not_of(' ', comma + 1);
  if (secondBegin == npos) return std::nullopt;
  size_t scanFrom = open == npos ? 0 : open + 1;
  size_t firstBegin = text.find_first_not_of(' ', scanFrom);
  if (firstBegin == npos || firstBegin > comma) firstBegin = comma;
  size_t close = text.rfind(')');
  // The last ')' ends the second argument and what follows it is dropped. One that lies before the
  // argument, as in f((a),b, does not count, and the argument runs to the end of the text.
  size_t secondEnd = close == npos || close < secondBegin ? text.size() : close;
  return std::make_pair(text.substr(firstBegin, comma - firstBegin),
                        text.substr(secondBegin, secondEnd - secondBegin));
}

bool Holds(const Table& table, const Record& row, const std::string& text) {
  size_t open = text.find('(');
  if (open == npos) throw QueryError::Undefined(text);
  std::string keyword = text.substr(0, open);
  size_t close = text.rfind(')');
  if (close != npos && close < open) close = npos;
  if (keyword == "NOT") {
    // The inside is passed on untrimmed, so in NOT( EQ(a,1)) the keyword is " EQ", which matches
    // no comparison and holds, and NOT gives false.
    return !Holds(table, row,
                  text.substr(open + 1, (close == npos ? text.size() : close) - open - 1));
  }
  if (keyword == "AND" || keyword == "OR") {
    // Both operands are split off before either is evaluated, so a missing second one throws even
    // where the first would decide.
    auto parts = Split(text, open);
    if (!parts) throw QueryError::Undefined(text);
    bool first = Holds(table, row, parts->first);
    // Once the first operand decides, the second is not read, and an error in it does not surface.
    if (keyword == "AND" ? !first : first) return first;
    return Holds(table, row, parts->second);
  }
  size_t bodyEnd = close == npos ? text.size() : close;
  size_t comma = text.find(',');
  // The first comma of the whole text must lie between the parentheses: x,EQ(a) and EQ(a)1,2 both
  // fail here.
  if (comma == npos || comma < open || comma > bodyEnd) throw QueryError::Undefined(text);
  std::string left = text.substr(open + 1, comma - open - 1);
  std::string right = text.substr(comma + 1, bodyEnd - comma - 1);
  int l = table.GetAttrIndex(left), r = table.GetAttrIndex(right);
  // At least one side must name a column, since a column's value decides whether numbers or texts
  // are compared.
  if (l < 0 && r < 0) throw QueryError::Undefined(text);
  bool numeric = row.GetValue(l >= 0 ? l : r).IsNumber();
  if (l >= 0 && r >= 0 && row.GetValue(r).IsNumber() != numeric) throw QueryError::Undefined(text);
  int order;
  if (numeric) {
    int32_t a = l >= 0 ? static_cast<const Number&>(row.GetValue(l)).GetValue() : ReadInteger(left);
    int32_t b =
        r >= 0 ? static_cast<const Number&>(row.GetValue(r)).GetValue() : ReadInteger(right);
    // Comparing instead of subtracting avoids overflow, as with 2147483647 and -1.
    order = a < b ? -1 : (a > b ? 1 : 0);
  } else {
    std::string a =
        l >= 0 ? std::string(static_cast<const String&>(row.GetValue(l)).GetValue()) : left;
    std::string b =
        r >= 0 ? std::string(static_cast<const String&>(row.GetValue(r)).GetValue()) : right;
    order = a.compare(b);
  }
  if (keyword == "EQ") return order == 0;
  if (keyword == "NEQ") return order != 0;
  if (keyword == "LT") return order < 0;
  if (keyword == "LTE") return order <= 0;
  if (keyword == "GT") return order > 0;
  if (keyword == "GTE") return order >= 0;
  // An unknown keyword such as eq holds, but only after its operands have passed the checks above.
  return true;
}

}  // namespace

bool ReferenceCorrectRow(const Table& table, const Record& row, std::string_view condition) {
  return Holds(table, row, std::string(condition));
}

Table ReferenceExec(const DataBase& database, std::string_view expression) {
  const std::string text(expression);
  if (int position = database.GetTable(text); position >= 0) {
    return database.Tables()[static_cast<size_t>(position)];
  }
  size_t open = text.find('(');
  auto parts = Split(text, open);
  // This comes before the name is looked at, so join(R) is Undefined while join(R,S) is an unknown
  // operator.
  if (!parts) throw QueryError::Undefined(text);
  size_t nameBegin = text.find_first_not_of(' ');
  size_t nameEnd = open == npos ? text.size() : open;
  if (nameBegin > nameEnd) nameBegin = nameEnd;
  std::string name = text.substr(nameBegin, nameEnd - nameBegin);
  name = name.substr(0, name.find(' '));
  const auto& [firstText, secondText] = *parts;
  if (name == "union" || name == "minus" || name == "product") {
    // The second argument is evaluated first, so its error is the one thrown when both fail.
    Table second = ReferenceExec(database, secondText);
    Table first = ReferenceExec(database, firstText);
    if (name == "product") return ReferenceProduct(first, second);
    // Columns are matched by position and kind, not by name. Unequal header sizes keep the loop
    // from running, so neither index goes out of range.
    bool sameKinds = first.GetHeader().size() == second.GetHeader().size();
    for (size_t i = 0; sameKinds && i < first.GetHeader().size(); ++i) {
      sameKinds = first.GetHeader()[i].IsNumeric() == second.GetHeader()[i].IsNumeric();
    }
    if (!sameKinds) throw QueryError::Undefined(text);
    return name == "union" ? ReferenceUnion(first, second) : ReferenceMinus(first, second);
  }
  if (name != "project" && name != "rename" && name != "select")
    throw QueryError::UnknownOperator();
  Table table = ReferenceExec(database, firstText);
  if (name == "rename") {
    if (!table.RenameTable(secondText)) throw QueryError::Undefined(text);
    return table;
  }
  if (name == "select") {
    Table result(table.GetHeader(), table.GetTableName());
    for (int64_t i = 0; i < table.RowNumber(); ++i) {
      // The condition is read only here, so over an empty table even a malformed one raises no
      // error.
      if (ReferenceCorrectRow(table, table.GetRow(i), secondText)) result.addRow(table.GetRow(i));
    }
    return result;
  }
  std::vector<int> columns;
  std::vector<Table::attrData> header;
  size_t start = secondText.find_first_not_of(' ');
  while (start != npos) {
    size_t comma = secondText.find(',', start);
    // Spaces are skipped before a name but kept after it, so "a ,b" asks for "a ". In "a, ,b" the
    // middle start is the comma itself, which gives an empty name.
    std::string wanted = secondText.substr(start, comma == npos ? npos : comma - start);
    int column = -1;
    for (size_t i = 0; i < table.GetHeader().size(); ++i) {
      // The search does not stop at a match, so of several columns with the same name the last is
      // taken.
      if (table.GetHeader()[i].name == wanted) column = static_cast<int>(i);
    }
    if (column < 0) throw QueryError::Undefined(text);
    columns.push_back(column);
    header.push_back(table.GetHeader()[static_cast<size_t>(column)]);
    start = comma == npos ? npos : secondText.find_first_not_of(' ', comma + 1);
  }
  if (columns.empty()) throw QueryError::Undefined(text);
  return ReferenceProject(table, columns, header);
}

bool SameTable(const Table& a, const Table& b) {
  // Equal row counts are settled first, so the loop can use the same index for both tables.
  if (a.GetTableName() != b.GetTableName() || a.GetHeader() != b.GetHeader() ||
      a.RowNumber() != b.RowNumber()) {
    return false;
  }
  for (int64_t i = 0; i < a.RowNumber(); ++i) {
    Record x = a.GetRow(i), y = b.GetRow(i);
    if (x.Size() != y.Size() || x < y || x > y) return false;
  }
  return true;
}
