// Random tables from the fuzzer's bytes, and the fast operators checked against the
// straightforward definitions on them: union, difference, projection, product and selection.
// First operands are in whatever order the bytes give, duplicates included. Inputs are capped at
// 2 KiB: the reference operators are quadratic, and small tables already reach every path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "query/condition.h"
#include "fuzz_gen.h"
#include "query/error.h"
#include "reference_ops.h"
#include "eval/row_algorithms.h"
#include "support/two_cores.h"

namespace {

Table MakeTable(ByteChoices& in, ValueStore& store, const char* header) {
  static const char* const kNumbers[] = {"0", "1", "-1", "2", "3", "2147483647", "-2147483648"};
  static const char* const kTexts[] = {"''",    "'a'", "'ab'",   "'ab '",
                                       "'ab!'", "'B'", "'\xe1'", "'ab''"};
  Table table(header);
  unsigned rows = in.Next(24);
  for (unsigned i = 0; i < rows; ++i) {
    std::string line;
    for (size_t j = 0; j < table.AttrCount(); ++j) {
      if (j != 0) line += ',';
      line += table.Header()[j].IsNumeric() ? in.Pick(kNumbers) : in.Pick(kTexts);
    }
    table.addRow(line, store);
  }
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return -1;
  // Work is split between two threads from a few entries on, so that the parts in which union and
  // difference merge, and their cut, are checked too.
  static const WorkTuning splitEarly = [] {
    WorkTuning tuning;
    tuning.parallelMinimum = 48;
    return tuning;
  }();
  static const char* const kHeaders[] = {"T(a int)", "T(b char(3))", "T(a int, b char(3))",
                                         "T(b char(3), a int, c char(2))", "T()"};
  ByteChoices in(data, size);
  const char* header = in.Pick(kHeaders);
  ValueStore store;
  Table first = MakeTable(in, store, header);
  Table second = MakeTable(in, store, header);
  if (!SameTable(UnionOf(first, second, splitEarly), ReferenceUnion(first, second))) std::abort();
  if (!SameTable(DifferenceOf(first, second, splitEarly), ReferenceMinus(first, second))) {
    std::abort();
  }
  if (!SameTable(ProductOf(first, second), ReferenceProduct(first, second))) std::abort();
  std::vector<int> columns;
  std::vector<Table::attrData> projected;
  for (unsigned k = in.Next(4); k > 0 && first.AttrCount() > 0; --k) {
    columns.push_back(static_cast<int>(in.Next(static_cast<unsigned>(first.AttrCount()))));
    projected.push_back(first.Header()[static_cast<size_t>(columns.back())]);
  }
  if (!SameTable(ProjectionOf(first, columns, projected),
                 ReferenceProject(first, columns, projected))) {
    std::abort();
  }
  // Selection: the same rows, or a failure on the same piece of the condition.
  const std::string condition = ConditionText(in, 0);
  std::optional<Table> kept, expected;
  std::string fastError, referenceError;
  try {
    kept = first.FilteredTable(condition);
  } catch (const QueryError& error) {
    fastError = error.text();
  }
  try {
    Table rows(first.GetHeader(), first.GetTableName());
    for (int64_t i = 0; i < first.RowNumber(); ++i) {
      if (ReferenceCorrectRow(first, first.GetRow(i), condition)) rows.addRow(first.GetRow(i));
    }
    expected = std::move(rows);
  } catch (const QueryError& error) {
    referenceError = error.text();
  }
  if (kept.has_value() != expected.has_value() || fastError != referenceError) std::abort();
  if (kept && !SameTable(*kept, *expected)) std::abort();
  return 0;
}
