// The sorted runs that union, difference and projection work on: each row's position with an
// order-preserving key (Keyed), a table sorted into record order by a radix sort on the keys
// (SortedKeyed), and the walks over two sorted runs by key, in two parts on two threads when
// large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "eval/row_order.h"
#include "support/large_memory.h"
#include "support/two_cores.h"
#include "tables/table.h"

// A row position with its sort key, so that most comparisons look at the key alone. The key is
// kept as two halves so that an entry takes 12 bytes rather than 16: sorting a table costs a
// third of its own row array.
struct Keyed {
  Keyed() = default;
  Keyed(uint64_t sortKey, size_t row)
      : high(static_cast<uint32_t>(sortKey >> 32)),
        low(static_cast<uint32_t>(sortKey)),
        position(static_cast<uint32_t>(row)) {}
  uint64_t key() const { return uint64_t{high} << 32 | low; }

  uint32_t high = 0, low = 0;
  uint32_t position = 0;
};
static_assert(sizeof(Keyed) == 12);

using KeyedRows = std::vector<Keyed, LargeAllocator<Keyed>>;

// Positions are kept in 32 bits. A table with more rows would need more than 16 GiB for its row
// array alone; it is refused like any other request for more memory than there is.
inline void CheckPositionsFit(const Table& table) {
  if (table.RowCount() > UINT32_MAX) throw std::bad_alloc();
}

// Record order between rows of two tables of the same kinds, their keys first.
inline int CompareKeyed(const RowOrder& order, const Table& a, const Keyed& x, const Table& b,
                        const Keyed& y) {
  if (x.key() != y.key()) return x.key() < y.key() ? -1 : 1;
  return order.CompareFrom(a.RowAt(x.position), b.RowAt(y.position), order.KeyedColumns());
}

// The rows of `table` with their keys, sorted into record order; equal rows keep the order of
// their positions.
KeyedRows SortedKeyed(const Table& table, const RowOrder& order);

// Ranges of two sorted runs that can be merged apart from the rest: [firstBegin, firstEnd) of
// one with [secondBegin, secondEnd) of the other.
struct SortedParts {
  size_t firstBegin, firstEnd, secondBegin, secondEnd;
};

// Cuts two runs sorted by key at one key, taken from the middle of the first: the entries below it
// in both runs, and those from it on. Rows with equal keys stay on one side, so each part merges
// alone.
std::pair<SortedParts, SortedParts> SplitAtKey(const KeyedRows& first, const KeyedRows& second);

// RunBoth for work over `entries` sorted entries, when they are worth a second thread.
template <typename Here, typename There>
void RunBothIfLarge(size_t entries, const WorkTuning& tuning, Here&& here, There&& there) {
  if (entries * sizeof(Keyed) >= tuning.parallelMinimum) {
    RunBoth(here, there);
  } else {
    here();
    there();
  }
}

// Both tables sorted, on two threads when both are large.
std::pair<KeyedRows, KeyedRows> SortedBoth(const Table& first, const Table& second,
                                           const RowOrder& order, const WorkTuning& tuning);

// Calls visit(firstBegin, firstEnd, secondBegin, secondEnd) for each key that entries of `part`
// have, in key order, with the entries of each run that have it; one of the ranges may be empty.
// Only keys are read, so the walk touches no row.
template <typename Visit>
void ForEachKeyGroup(const KeyedRows& first, const KeyedRows& second, SortedParts part,
                     Visit visit) {
  size_t f = part.firstBegin, s = part.secondBegin;
  while (f < part.firstEnd || s < part.secondEnd) {
    const uint64_t key = f == part.firstEnd    ? second[s].key()
                         : s == part.secondEnd ? first[f].key()
                                               : std::min(first[f].key(), second[s].key());
    size_t firstEnd = f, secondEnd = s;
    while (firstEnd < part.firstEnd && first[firstEnd].key() == key) ++firstEnd;
    while (secondEnd < part.secondEnd && second[secondEnd].key() == key) ++secondEnd;
    visit(f, firstEnd, s, secondEnd);
    f = firstEnd;
    s = secondEnd;
  }
}

// ForEachKeyGroup over the whole of two sorted runs: the groups below a key from the middle of the
// first on this thread, the others on a second thread when the runs are large. Groups never
// straddle the cut, so each thread deals with rows of its own.
template <typename Visit>
void ForEachKeyGroupInTwoParts(const KeyedRows& first, const KeyedRows& second,
                               const WorkTuning& tuning, Visit visit) {
  const std::pair<SortedParts, SortedParts> parts = SplitAtKey(first, second);
  RunBothIfLarge(
      first.size() + second.size(), tuning,
      [&] { ForEachKeyGroup(first, second, parts.first, visit); },
      [&] { ForEachKeyGroup(first, second, parts.second, visit); });
}

// For each row of `first`, 1 + the position of the one row of `second` that shares its key and
// is alone with it (a key that both tables have once each), or 0. Whether such two rows are equal
// decides everything about them, and these are most of the rows a union or difference compares.
using Partners = std::vector<uint32_t, LargeAllocator<uint32_t>>;

// Calls found(firstPosition, secondPosition) for each pair of `partners` whose rows are equal.
// `first` is walked in order, so only the rows of `second` are reached at random; those are asked
// for ahead of time. Large tables are walked in two halves on two threads.
template <typename Found>
void ForEachEqualPartner(const Table& first, const Table& second, const RowOrder& order,
                         const Partners& partners, const WorkTuning& tuning, Found found) {
  auto walk = [&](size_t begin, size_t end) {
    constexpr size_t kCellsAhead = 128, kValuesAhead = 64;
    for (size_t i = begin; i < end; ++i) {
      if (i + kCellsAhead < end && partners[i + kCellsAhead] != 0) {
        __builtin_prefetch(second.RowAt(partners[i + kCellsAhead] - 1).data());
      }
      if (i + kValuesAhead < end && partners[i + kValuesAhead] != 0) {
        for (ValueRef cell : second.RowAt(partners[i + kValuesAhead] - 1)) {
          __builtin_prefetch(cell.get());
        }
      }
      if (partners[i] == 0) continue;
      const size_t partner = partners[i] - 1;
      if (order.CompareFrom(first.RowAt(i), second.RowAt(partner), order.KeyedColumns()) == 0) {
        found(i, partner);
      }
    }
  };
  const size_t half = partners.size() / 2;
  RunBothIfLarge(
      partners.size(), tuning, [&] { walk(0, half); }, [&] { walk(half, partners.size()); });
}
