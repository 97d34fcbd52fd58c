#include "check/expect.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>

#include "check/check_tuning.h"
#include "check/query_lexer.h"
#include "support/line_reader.h"
#include "support/output.h"
#include "values/value_store.h"

ResultRows ResultRowsOf(const Table& table) {
  ResultRows result;
  for (const Table::attrData& attribute : table.Header()) {
    result.numeric.push_back(attribute.IsNumeric());
    result.names.push_back(attribute.name);
  }
  std::string text;
  {
    Output out(&text);
    table.PrintHeader(out);
    out.Flush();
  }
  if (!text.empty()) text.pop_back();
  result.header = std::move(text);
  result.rows.reserve(table.RowCount());
  for (size_t row = 0; row < table.RowCount(); ++row) {
    std::string line;
    Output out(&line);
    table.PrintRowAt(row, out);
    out.Flush();
    line.pop_back();
    result.rows.push_back(std::move(line));
  }
  return result;
}

std::optional<ResultRows> ReadReportResult(std::string_view report, std::string& problem) {
  // relalg ends every line it writes, the last one included.
  if (!report.empty() && report.back() != '\n') {
    problem = "is cut short: its last line has no line end, so its run did not finish";
    return std::nullopt;
  }
  std::vector<std::string_view> lines;
  LineReader reader(report);
  std::string_view line;
  while (reader.Next(line)) lines.push_back(line);
  // The result follows the empty line after the echoed tables; it is the last empty line that
  // has a line after it.
  size_t header = 0;
  // A run that failed ends its report with the empty line after the echoed tables.
  if (!lines.empty() && lines.back().empty()) lines.clear();
  for (size_t i = lines.size(); i-- > 1;) {
    if (lines[i - 1].empty()) {
      header = i;
      break;
    }
  }
  // A result needs a table to come from, so a complete report echoes at least one table (its
  // header line at line 3) before the empty line and the result: a table block right after the
  // query line is the first table's echo, cut short.
  if (header != 0 && header < 3) {
    problem = "is cut short in the echo of its first table: its run did not finish";
    return std::nullopt;
  }
  if (header == 0 || lines[header].empty()) {
    problem = "holds no result: its run failed, or it is not a report relalg wrote";
    return std::nullopt;
  }
  ValueStore store;
  Table table(lines[header]);
  for (size_t i = header + 1; i < lines.size(); ++i) table.addRow(lines[i], store);
  return ResultRowsOf(table);
}

namespace {

// Longest projection that would match written out over the query; a longer one shows the query
// as "...", so that the line that says so stays short.
constexpr size_t kShownProjection = kDefaultCheckTuning.longestReorderedQuery;

// Each expected row and how many times it occurs.
using RowCounts = std::unordered_map<std::string_view, size_t>;

RowCounts CountRows(const ResultRows& rows) {
  RowCounts counts;
  for (const std::string& row : rows.rows) ++counts[row];
  return counts;
}

// The cells of a printed row. A value never holds a comma (a comma always ends a cell when a
// table is read), so the row's commas are exactly the cell boundaries. False when the row does
// not have `count` cells.
bool SplitCells(std::string_view row, size_t count, std::vector<std::string_view>& cells) {
  cells.clear();
  size_t begin = 0;
  while (true) {
    size_t comma = row.find(',', begin);
    cells.push_back(row.substr(begin, comma - begin));
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  return cells.size() == count;
}

// A fingerprint of the multiset of values in each column: equal multisets give equal
// fingerprints, whatever the order of the rows. Empty when a row does not split into its cells.
std::vector<std::pair<uint64_t, uint64_t>> ColumnFingerprints(const ResultRows& rows) {
  const size_t width = rows.numeric.size();
  std::vector<std::pair<uint64_t, uint64_t>> prints(width);
  std::vector<std::string_view> cells;
  for (const std::string& row : rows.rows) {
    if (!SplitCells(row, width, cells)) return {};
    for (size_t column = 0; column < width; ++column) {
      uint64_t hash = std::hash<std::string_view>()(cells[column]);
      // Two order-free sums of differently mixed hashes, so that a collision needs two.
      prints[column].first += hash;
      hash ^= hash >> 33;
      hash *= 0xff51afd7ed558ccdULL;
      hash ^= hash >> 33;
      prints[column].second += hash;
    }
  }
  return prints;
}

// Whether the result's rows, their columns taken in `order`, are the expected rows.
bool MatchesInOrder(const RowCounts& expected, const ResultRows& actual,
                    const std::vector<size_t>& order) {
  RowCounts left = expected;
  std::vector<std::string_view> cells;
  std::string row;
  for (const std::string& printed : actual.rows) {
    if (!SplitCells(printed, order.size(), cells)) return false;
    row.clear();
    for (size_t column = 0; column < order.size(); ++column) {
      if (column != 0) row += ',';
      row += cells[order[column]];
    }
    auto it = left.find(row);
    if (it == left.end() || it->second == 0) return false;
    --it->second;
  }
  return true;
}

// The order of the result's columns in which it holds the expected rows, other than the order it
// has; empty when there is none. Columns are paired by kind and by the multiset of their values,
// and a few pairings are then checked row by row (more than one is needed only where columns
// hold the same values).
std::vector<size_t> MatchingColumnOrder(const ResultRows& expected, const ResultRows& actual,
                                        const RowCounts& expectedCounts) {
  constexpr size_t kMostTried = kDefaultCheckTuning.columnOrdersTried;
  const size_t width = expected.numeric.size();
  if (width < 2 || actual.numeric.size() != width || expected.rows.size() != actual.rows.size() ||
      expected.rows.empty()) {
    return {};
  }
  using Key = std::tuple<bool, uint64_t, uint64_t>;
  auto keys = [](const ResultRows& rows) {
    std::vector<Key> keys;
    const auto prints = ColumnFingerprints(rows);
    for (size_t column = 0; column < prints.size(); ++column) {
      keys.emplace_back(rows.numeric[column], prints[column].first, prints[column].second);
    }
    return keys;
  };
  const std::vector<Key> wantKeys = keys(expected), haveKeys = keys(actual);
  if (wantKeys.size() != width || haveKeys.size() != width) return {};
  // The result's columns of each key; a key that the two sides hold a different number of times
  // means no order matches, so every pairing below can be completed.
  std::map<Key, std::vector<size_t>> columnsOf;
  for (size_t have = 0; have < width; ++have) columnsOf[haveKeys[have]].push_back(have);
  std::map<Key, size_t> wanted;
  for (const Key& key : wantKeys) ++wanted[key];
  for (const auto& [key, count] : wanted) {
    auto found = columnsOf.find(key);
    if (found == columnsOf.end() || found->second.size() != count) return {};
  }
  // Every pairing, one expected column at a time, with an explicit stack: choice[c] is the next
  // of its key's columns to try for column c.
  std::vector<const std::vector<size_t>*> candidates(width);
  for (size_t want = 0; want < width; ++want) candidates[want] = &columnsOf[wantKeys[want]];
  std::vector<size_t> order(width), choice(width, 0);
  std::vector<bool> taken(width, false);
  size_t column = 0, tried = 0;
  while (true) {
    if (column == width) {
      bool same = true;
      for (size_t i = 0; i < width && same; ++i) same = order[i] == i;
      if (!same) {
        if (MatchesInOrder(expectedCounts, actual, order)) return order;
        if (++tried == kMostTried) return {};
      }
      --column;
      taken[order[column]] = false;
      continue;
    }
    const std::vector<size_t>& options = *candidates[column];
    while (choice[column] < options.size() && taken[options[choice[column]]]) ++choice[column];
    if (choice[column] == options.size()) {
      choice[column] = 0;
      if (column == 0) return {};
      --column;
      taken[order[column]] = false;
      continue;
    }
    order[column] = options[choice[column]++];
    taken[order[column]] = true;
    ++column;
  }
}

// Whether `name` can be written in a projection list and read back as itself.
bool WritableName(std::string_view name) {
  return !name.empty() && name.find_first_of(" \t,()'\"") == std::string_view::npos;
}

// Whether `text` is one piece that a projection can be written around: a name, or an application
// whose parentheses (outside quotes) close exactly at its end, so that nothing is missing or left
// over after it.
bool WholePiece(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  size_t depth = 0;
  bool whole = true, opened = false;
  QueryLexer(text, QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kUnclosedLiteral) {
      whole = false;
    } else if (token.kind == TokenKind::kOpen) {
      ++depth;
      opened = true;
    } else if (token.kind == TokenKind::kClose) {
      whole = depth > 0 && (--depth > 0 || token.span.end == text.size());
    }
    return whole;
  });
  return whole && depth == 0 && (opened ? text.back() == ')' : true);
}

}  // namespace

void NoteQuery(const QueryTree& tree, ResultRows& rows) {
  if (tree.Root() == kNoNode) return;
  const QueryNode& root = tree.Node(tree.Root());
  std::string_view text = tree.Text(root);
  if (text.size() > kShownProjection) return;
  // Spaces around the query are no part of it.
  const size_t begin = std::min(text.find_first_not_of(' '), text.size());
  text = text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
  if (!WholePiece(text)) return;
  rows.query = std::string(text);
  if (root.kind != NodeKind::kProject || root.second == kNoNode) return;
  const QueryNode& list = tree.Node(root.second);
  const NameRange names = tree.Names(list);
  if (list.kind != NodeKind::kList || names.empty()) return;
  rows.listBegin = names.front().begin - root.span.begin - begin;
  rows.listEnd = names.back().end - root.span.begin - begin;
}

Comparison CompareResults(const ResultRows& expected, const ResultRows& actual) {
  Comparison comparison;
  comparison.kindsDiffer = expected.numeric != actual.numeric;
  RowCounts wanted = CountRows(expected);
  if (comparison.kindsDiffer) {
    comparison.columnOrder = MatchingColumnOrder(expected, actual, wanted);
    return comparison;
  }
  for (const std::string& row : actual.rows) {
    auto it = wanted.find(row);
    if (it != wanted.end() && it->second > 0) {
      --it->second;
    } else {
      comparison.surplus.push_back(row);
    }
  }
  for (const std::string& row : expected.rows) {
    auto it = wanted.find(row);
    if (it->second > 0) {
      --it->second;
      comparison.missing.push_back(row);
    }
  }
  if (!comparison.Matches()) {
    comparison.columnOrder = MatchingColumnOrder(expected, actual, CountRows(expected));
  }
  return comparison;
}

std::string MatchingProjection(const Comparison& comparison, const ResultRows& actual) {
  if (comparison.columnOrder.empty() || actual.names.size() != comparison.columnOrder.size()) {
    return {};
  }
  std::vector<std::string_view> sorted(actual.names.begin(), actual.names.end());
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return {};
  std::string names;
  for (size_t column : comparison.columnOrder) {
    if (!WritableName(actual.names[column])) return {};
    if (!names.empty()) names += ", ";
    names += actual.names[column];
  }
  std::string projection =
      actual.query.empty() ? std::string()
      : actual.listEnd != 0
          ? actual.query.substr(0, actual.listBegin) + names + actual.query.substr(actual.listEnd)
          : "project(" + actual.query + ", " + names + ")";
  if (projection.empty() || projection.size() > kShownProjection) {
    projection = "project(..., " + names + ")";
  }
  return projection;
}

namespace {

std::string Rows(size_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

std::string Kinds(const std::vector<bool>& numeric) {
  std::string kinds = "(";
  for (size_t i = 0; i < numeric.size(); ++i) {
    if (i != 0) kinds += ", ";
    kinds += numeric[i] ? "number" : "text";
  }
  return kinds + ")";
}

void ListRows(std::string& text, const char* label, const std::vector<std::string>& rows,
              size_t shown) {
  for (size_t i = 0; i < rows.size() && i < shown; ++i) {
    text += "  ";
    text += label;
    text += rows[i];
    text += '\n';
  }
  if (rows.size() > shown) {
    const size_t rest = rows.size() - shown;
    text += "  ... and " + std::to_string(rest) + (rest == 1 ? " more row " : " more rows ") +
            std::string(label, 7) + '\n';
  }
}

}  // namespace

std::string DescribeComparison(const Comparison& comparison, const ResultRows& expected,
                               const ResultRows& actual, size_t shown) {
  if (comparison.Matches()) return "result matches (" + Rows(actual.rows.size()) + ")\n";
  if (!comparison.columnOrder.empty()) {
    std::string projection = MatchingProjection(comparison, actual);
    if (projection.empty()) {
      projection = "its columns ";
      for (size_t i = 0; i < comparison.columnOrder.size(); ++i) {
        projection += (i == 0 ? "" : ", ") + std::to_string(comparison.columnOrder[i] + 1);
      }
      projection += " in that order";
    }
    return "result differs: columns in another order: " + projection + " would match (" +
           Rows(actual.rows.size()) + ")\n";
  }
  if (comparison.kindsDiffer) {
    return "result differs: its attributes are " + Kinds(actual.numeric) + ", expected " +
           Kinds(expected.numeric) + "\n  result:   " + actual.header +
           "\n  expected: " + expected.header + '\n';
  }
  std::string text = "result differs: " + Rows(comparison.missing.size()) + " missing, " +
                     Rows(comparison.surplus.size()) + " surplus (" + Rows(actual.rows.size()) +
                     ", expected " + std::to_string(expected.rows.size()) + ")\n";
  ListRows(text, "missing ", comparison.missing, shown);
  ListRows(text, "surplus ", comparison.surplus, shown);
  return text;
}
