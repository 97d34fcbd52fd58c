#include "check/expect.h"

#include <unordered_map>

#include "support/line_reader.h"
#include "support/output.h"
#include "values/value_store.h"

ResultRows ResultRowsOf(const Table& table) {
  ResultRows result;
  for (const Table::attrData& attribute : table.Header()) {
    result.numeric.push_back(attribute.IsNumeric());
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

Comparison CompareResults(const ResultRows& expected, const ResultRows& actual) {
  Comparison comparison;
  comparison.kindsDiffer = expected.numeric != actual.numeric;
  if (comparison.kindsDiffer) return comparison;
  std::unordered_map<std::string_view, size_t> wanted;
  for (const std::string& row : expected.rows) ++wanted[row];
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
  return comparison;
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
    text += "  ... and " + Rows(rows.size() - shown) + " more " + std::string(label, 7) + '\n';
  }
}

}  // namespace

std::string DescribeComparison(const Comparison& comparison, const ResultRows& expected,
                               const ResultRows& actual, size_t shown) {
  if (comparison.Matches()) return "result matches (" + Rows(actual.rows.size()) + ")\n";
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
