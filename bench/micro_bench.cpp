// Micro-benchmarks of the hot paths: row-line parsing, record comparison and condition
// evaluation, each reporting bytes or items per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "query/condition.h"
#include "query/tree.h"
#include "eval/row_algorithms.h"
#include "tables/table.h"

namespace {

// The generator is seeded with a constant, so repeated calls with the same count return the same
// lines and runs stay comparable.
std::vector<std::string> RowLines(size_t count) {
  std::mt19937 random(1);
  static const char* const kCities[] = {"Szeged", "Budapest", "Pecs", "Gyor", "Eger"};
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    lines.push_back(std::to_string(random() % 1000000) + "," + std::to_string(random() % 1000) +
                    ",'Name " + std::to_string(random() % 100000) + "','" + kCities[random() % 5] +
                    "'");
  }
  return lines;
}

// Must match the four fields RowLines writes, in order; the condition below uses these names and
// BM_SortDistinct the positions 1 and 3.
const char* const kHeader = "R(id int, grp int, name char(20), city char(12))";

void BM_ParseRowLines(benchmark::State& state) {
  std::vector<std::string> lines = RowLines(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  // The extra 1 counts a line end, which the strings themselves don't hold.
  for (const auto& line : lines) bytes += line.size() + 1;
  for (auto _ : state) {
    // A new store and table per iteration keep rows from piling up across passes; building and
    // destroying them is timed too.
    ValueStore store;
    Table table(kHeader);
    for (const auto& line : lines) table.addRow(line, store);
    benchmark::DoNotOptimize(table.RowCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ParseRowLines)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void BM_CompareRows(benchmark::State& state) {
  ValueStore store;
  Table table(kHeader);
  for (const auto& line : RowLines(1 << 16)) table.addRow(line, store);
  RowOrder order(table.Header());
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps indexes to the 65,536 rows loaded, so it must change with 1 << 16. For i =
    // 10000 the second index is 70003 & 0xffff = 4467. The two indexes differ by 6i + 3, which is
    // odd, so a row never meets itself.
    benchmark::DoNotOptimize(
        order.Compare(table.RowAt(i & 0xffff), table.RowAt((i * 7 + 3) & 0xffff)));
    ++i;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CompareRows);

void BM_EvaluateCondition(benchmark::State& state) {
  ValueStore store;
  Table table(kHeader);
  for (const auto& line : RowLines(1 << 16)) table.addRow(line, store);
  // With grp drawn from 0 to 999, about nine rows in ten pass the first comparison, and about a
  // fifth of those pass the OR.
  const QueryTree tree = QueryTree::Condition("AND(GT(grp,100),OR(EQ(city,'Szeged'),LT(id,5000)))");
  Condition condition(tree, tree.Root(), table.Header());
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(condition.Holds(table.RowAt(i++ & 0xffff)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EvaluateCondition);

void BM_SortDistinct(benchmark::State& state) {
  ValueStore store;
  Table table(kHeader);
  for (const auto& line : RowLines(static_cast<size_t>(state.range(0)))) table.addRow(line, store);
  // grp and city give at most 1000 * 5 = 5,000 different pairs, so even 65,536 rows are mostly
  // repeats.
  std::vector<int> columns = {1, 3};
  std::vector<Table::attrData> header = {table.Header()[1], table.Header()[3]};
  for (auto _ : state) benchmark::DoNotOptimize(ProjectionOf(table, columns, header).RowCount());
  // Counts input rows, not the rows of the result.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_SortDistinct)->Arg(1 << 16)->Arg(1 << 20);

}  // namespace
