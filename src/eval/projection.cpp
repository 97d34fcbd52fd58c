// The projection kernels of row_algorithms.h: distinct projected rows gathered through a hash
// set and sorted, or, for lists that name attributes hundreds of thousands of times, sorted
// source positions gathered once.
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "eval/row_algorithms.h"
#include "eval/sorted_rows.h"

namespace {

// The distinct rows of a table, gathered in another table in the order they first come: an
// open-addressing hash set of row positions of the gathered table. Each slot keeps the row's hash
// beside its position, so a probe compares rows only when their hashes agree. The set grows with
// its contents, so a set of few distinct rows stays small enough to live in the cache.
class RowSet {
 public:
  RowSet(Table& distinct, const RowOrder& order) : table_(distinct), order_(order) { Resize(16); }

  // Appends `row` to the gathered table unless an equal row is there already.
  void Add(Row row) {
    if (2 * (size_ + 1) > slots_.size()) Resize(2 * slots_.size());
    const uint64_t hash = order_.Hash(row);
    for (size_t slot = Start(hash);; slot = (slot + 1) & mask_) {
      Slot& stored = slots_[slot];
      if (stored.position == kNone) {
        stored = Slot{hash, table_.RowCount()};
        table_.AppendRow(row);
        ++size_;
        return;
      }
      if (stored.hash == hash && order_.Equal(row, table_.RowAt(stored.position))) return;
    }
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct Slot {
    uint64_t hash = 0;
    size_t position = kNone;
  };
  size_t Start(uint64_t hash) const { return static_cast<size_t>(hash >> 20) & mask_; }
  void Resize(size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    mask_ = capacity - 1;
    for (const Slot& stored : old) {
      if (stored.position == kNone) continue;
      size_t slot = Start(stored.hash);
      while (slots_[slot].position != kNone) slot = (slot + 1) & mask_;
      slots_[slot] = stored;
    }
  }

  Table& table_;
  const RowOrder& order_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

// The source columns of a projection list, each once, in the order of its first place in the list.
// Two projected rows differ first at the first place of some column, so these columns alone
// decide both whether two projected rows are equal and which comes first.
template <typename ColumnOf>
std::vector<size_t> FirstPlaces(const Table& table, size_t places, ColumnOf columnOf) {
  std::vector<uint8_t> named(table.AttrCount());
  std::vector<size_t> first;
  for (size_t place = 0; place < places; ++place) {
    const size_t column = columnOf(place);
    if (named[column]) continue;
    named[column] = 1;
    first.push_back(column);
  }
  return first;
}

// The projection for a list that names attributes many times over (hundreds of thousands of
// places), whose rows are as long as the list. The source positions of the distinct projected
// rows are found first, in record order, by comparing source rows on the deciding columns alone;
// then exactly those rows are gathered, into storage reserved for that many. No row is gathered
// and dropped again, and the result's storage never grows by doubling (which for two rows of
// 100 MB would hold 300 MB at once).
// columnOf(j) is the source column of the result's attribute j.
template <typename ColumnOf>
Table WideProjectionOf(const Table& table, ColumnOf columnOf, TableHeader header) {
  CheckPositionsFit(table);
  const std::vector<size_t> deciding = FirstPlaces(table, header.size(), columnOf);
  std::vector<uint8_t> numeric(deciding.size());
  for (size_t i = 0; i < deciding.size(); ++i) {
    numeric[i] = table.Header()[deciding[i]].IsNumeric();
  }
  auto compare = [&](uint32_t x, uint32_t y) {
    const Row left = table.RowAt(x), right = table.RowAt(y);
    for (size_t i = 0; i < deciding.size(); ++i) {
      const size_t column = deciding[i];
      if (left[column] == right[column]) continue;  // the very same value
      if (const int order = CompareCells(left[column], right[column], numeric[i] != 0)) {
        return order;
      }
    }
    return 0;
  };
  std::vector<uint32_t> positions(table.RowCount());
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<uint32_t>(i);
  // Stable, so that of equal rows the first in the source comes first and is the one kept, as
  // the narrow path keeps the first of equal rows.
  std::stable_sort(positions.begin(), positions.end(),
                   [&](uint32_t x, uint32_t y) { return compare(x, y) < 0; });
  size_t kept = 0;
  for (uint32_t position : positions) {
    if (kept == 0 || compare(positions[kept - 1], position) != 0) positions[kept++] = position;
  }
  Table result(std::move(header), table.Name());
  result.ReserveRows(kept);
  for (size_t i = 0; i < kept; ++i) result.AppendGathered(table.RowAt(positions[i]), columnOf);
  return result;
}

// A list that names attributes hundreds of thousands of times makes rows as long.
constexpr size_t kWideRow = size_t{1} << 16;

}  // namespace

Table ProjectionOf(const Table& table, std::span<const int> columns, TableHeader header) {
  if (columns.size() >= kWideRow) {
    return WideProjectionOf(
        table, [&](size_t j) { return static_cast<size_t>(columns[j]); }, std::move(header));
  }
  // The projected rows are gathered once each, then sorted; the table of all projected rows,
  // duplicates included, is never built.
  RowOrder order(header);
  // A list may name millions of attributes; the header is held once, not copied, while the rows
  // are gathered.
  Table distinct(std::move(header), table.Name());
  RowSet seen(distinct, order);
  // A row of a few cells is gathered into a scratch row and appended only when it is new.
  std::vector<ValueRef> cells(columns.size());
  for (size_t i = 0; i < table.RowCount(); ++i) {
    Row row = table.RowAt(i);
    for (size_t j = 0; j < columns.size(); ++j) cells[j] = row[static_cast<size_t>(columns[j])];
    seen.Add(cells);
  }
  const KeyedRows sorted = SortedKeyed(distinct, order);
  bool inOrder = true;
  for (size_t i = 0; i < sorted.size() && inOrder; ++i) inOrder = sorted[i].position == i;
  if (inOrder) return distinct;
  Table result(distinct.Header(), table.Name());
  result.ReserveRows(sorted.size());
  for (const Keyed& row : sorted) result.AppendRow(distinct.RowAt(row.position));
  return result;
}

Table ProjectionByName(const Table& table, TableHeader header) {
  // A name picks the last column of that name; a later column with the same handle would have
  // that name too, so the pick is also the last column of its handle.
  const std::span<const uint32_t> sourceHandles = table.Header().HandleList();
  std::vector<uint32_t> lastColumn(table.Header().HandleCount());
  for (size_t i = 0; i < sourceHandles.size(); ++i) {
    lastColumn[sourceHandles[i]] = static_cast<uint32_t>(i);
  }
  const std::span<const uint32_t> handles = header.HandleList();
  auto columnOf = [&](size_t j) { return size_t{lastColumn[handles[j]]}; };
  if (handles.size() >= kWideRow) return WideProjectionOf(table, columnOf, std::move(header));
  std::vector<int> columns(handles.size());
  for (size_t j = 0; j < columns.size(); ++j) columns[j] = static_cast<int>(columnOf(j));
  return ProjectionOf(table, columns, std::move(header));
}
