#include "eval/row_algorithms.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "eval/sorted_rows.h"
#include "support/large_memory.h"
#include "support/two_cores.h"

namespace {

// The inserted rows of a union are in record order, which is no order at all in memory; the
// cursor that yields them asks for them this many insertions ahead.
constexpr size_t kAhead = 64;

}  // namespace

bool HaveSameKinds(const Table& first, const Table& second) {
  return HaveSameKinds(first.Header(), second.Header());
}

bool HaveSameKinds(const TableHeader& first, const TableHeader& second) {
  if (first.size() != second.size()) return false;
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i].IsNumeric() != second[i].IsNumeric()) return false;
  }
  return true;
}

Insertions UnionInsertions(const Table& first, const Table& second, const WorkTuning& tuning) {
  RowOrder order(first.Header());
  // The rows of `second` that go in: equal to no row of `first`, in record order, each once. Both
  // tables sorted, a merge finds them, in two parts on two threads.
  // (Named references rather than a structured binding: lambdas below capture them.)
  std::pair<KeyedRows, KeyedRows> sorted = SortedBoth(first, second, order, tuning);
  KeyedRows& sortedFirst = sorted.first;
  KeyedRows& sortedSecond = sorted.second;
  // Walked by keys alone, most rows of `second` are decided at once; a row whose key one row of
  // `first` has too waits for the comparison of the two, made in first's order further down; only
  // the rare keys that more rows share are settled here, by comparing rows. The walk runs in two
  // parts on two threads, which mark rows of their own.
  std::vector<uint8_t> goesIn(second.RowCount(), 0);
  Partners partners(first.RowCount(), 0);
  ForEachKeyGroupInTwoParts(
      sortedFirst, sortedSecond, tuning,
      [&](size_t fBegin, size_t fEnd, size_t sBegin, size_t sEnd) {
        if (sBegin == sEnd) return;
        if (sEnd - sBegin == 1 && fEnd - fBegin <= 1) {
          goesIn[sortedSecond[sBegin].position] = 1;
          if (fEnd != fBegin) {
            partners[sortedFirst[fBegin].position] = sortedSecond[sBegin].position + 1;
          }
          return;
        }
        size_t f = fBegin;
        for (size_t s = sBegin; s < sEnd; ++s) {
          const Keyed& candidate = sortedSecond[s];
          if (s > sBegin &&
              CompareKeyed(order, second, sortedSecond[s - 1], second, candidate) == 0) {
            continue;
          }
          int c = 1;
          while (f < fEnd &&
                 (c = CompareKeyed(order, first, sortedFirst[f], second, candidate)) < 0) {
            ++f;
          }
          if (f < fEnd && c == 0) continue;
          goesIn[candidate.position] = 1;
        }
      });
  // A row of `second` that equals its partner in `first` stays out.
  ForEachEqualPartner(first, second, order, partners, tuning,
                      [&](size_t, size_t partner) { goesIn[partner] = 0; });
  Partners().swap(partners);
  KeyedRows incoming;
  incoming.reserve(static_cast<size_t>(std::count(goesIn.begin(), goesIn.end(), 1)));
  for (const Keyed& row : sortedSecond) {
    if (goesIn[row.position] != 0) incoming.push_back(row);
  }
  // The sorted copies are done with: their memory goes back before the result takes its own.
  KeyedRows().swap(sortedFirst);
  KeyedRows().swap(sortedSecond);
  std::vector<uint8_t>().swap(goesIn);
  // Sorted insertion puts a row in front of the first row of `first` that is not smaller than
  // it, that is in front of the first row whose running maximum reaches it; rows landing in the
  // same gap end up in record order. Keys decide most comparisons: a row's key is computed as it
  // passes, the incoming rows carry theirs.
  Insertions insertions;
  insertions.reserve(incoming.size());
  size_t next = 0;
  Keyed maximum;
  for (size_t i = 0; i < first.RowCount() && next < incoming.size(); ++i) {
    const Keyed row(order.SortKey(first.RowAt(i)), i);
    if (i == 0 || CompareKeyed(order, first, row, first, maximum) > 0) maximum = row;
    while (next < incoming.size() &&
           CompareKeyed(order, second, incoming[next], first, maximum) < 0) {
      insertions.push_back({static_cast<uint32_t>(i), incoming[next++].position});
    }
  }
  for (; next < incoming.size(); ++next) {
    insertions.push_back({static_cast<uint32_t>(first.RowCount()), incoming[next].position});
  }
  return insertions;
}

Row UnionCursor::Next() {
  const Insertions& insertions = *insertions_;
  if (next_ < insertions.size() && insertions[next_].before == position_) {
    // The inserted rows are in record order, which is no order in memory: ask for them ahead.
    if (next_ + kAhead < insertions.size()) {
      __builtin_prefetch(second_->RowAt(insertions[next_ + kAhead].position).data());
    }
    if (next_ + kAhead / 2 < insertions.size()) {
      for (ValueRef cell : second_->RowAt(insertions[next_ + kAhead / 2].position)) {
        __builtin_prefetch(cell.get());
      }
    }
    return second_->RowAt(insertions[next_++].position);
  }
  return first_->RowAt(position_++);
}

void UnionCursor::Skip() {
  if (next_ < insertions_->size() && (*insertions_)[next_].before == position_) {
    ++next_;
  } else {
    ++position_;
  }
}

Table UnionOf(const Table& first, const Table& second, const WorkTuning& tuning) {
  const Insertions insertions = UnionInsertions(first, second, tuning);
  Table result(first.Header(), first.Name());
  const size_t rows = first.RowCount() + insertions.size();
  result.ReserveRows(rows);
  UnionCursor cursor(first, second, insertions);
  for (size_t i = 0; i < rows; ++i) result.AppendRow(cursor.Next());
  return result;
}

RemovedRows DifferenceRemoved(const Table& first, const Table& second, const WorkTuning& tuning) {
  RowOrder order(first.Header());
  // Both tables sorted, equal rows of `first` in the order of their positions: a merge pairs each
  // row of `second` with the earliest equal row of `first` that is still unpaired. Walked by keys
  // alone, most rows are decided at once: a key that only one table has removes nothing, and a
  // key that both have once each removes the row of `first` if the two rows are equal, which is
  // found out in first's order further down. Only the rare keys that more rows share are merged
  // here, by comparing rows. The walk runs in two parts on two threads, which mark rows of their
  // own.
  // (Named references rather than a structured binding: lambdas below capture them.)
  std::pair<KeyedRows, KeyedRows> sorted = SortedBoth(first, second, order, tuning);
  KeyedRows& sortedFirst = sorted.first;
  KeyedRows& sortedSecond = sorted.second;
  RemovedRows removed(first.RowCount(), 0);
  Partners partners(first.RowCount(), 0);
  ForEachKeyGroupInTwoParts(
      sortedFirst, sortedSecond, tuning,
      [&](size_t fBegin, size_t fEnd, size_t sBegin, size_t sEnd) {
        if (fBegin == fEnd || sBegin == sEnd) return;
        if (fEnd - fBegin == 1 && sEnd - sBegin == 1) {
          partners[sortedFirst[fBegin].position] = sortedSecond[sBegin].position + 1;
          return;
        }
        for (size_t f = fBegin, s = sBegin; f < fEnd && s < sEnd;) {
          int c = CompareKeyed(order, first, sortedFirst[f], second, sortedSecond[s]);
          if (c < 0) {
            ++f;
          } else if (c > 0) {
            ++s;
          } else {
            removed[sortedFirst[f++].position] = 1;
            ++s;
          }
        }
      });
  KeyedRows().swap(sortedFirst);
  KeyedRows().swap(sortedSecond);
  ForEachEqualPartner(first, second, order, partners, tuning,
                      [&](size_t position, size_t) { removed[position] = 1; });
  return removed;
}

Row KeptCursor::Next() {
  Skip();
  return table_->RowAt(position_ - 1);
}

void KeptCursor::Skip() {
  while ((*removed_)[position_]) ++position_;
  ++position_;
}

Table DifferenceOf(const Table& first, const Table& second, const WorkTuning& tuning) {
  const RemovedRows removed = DifferenceRemoved(first, second, tuning);
  const size_t rows = static_cast<size_t>(std::count(removed.begin(), removed.end(), 0));
  Table result(first.Header(), first.Name());
  result.ReserveRows(rows);
  KeptCursor cursor(first, removed);
  for (size_t i = 0; i < rows; ++i) result.AppendRow(cursor.Next());
  return result;
}

Table ProductOf(const Table& first, const Table& second) {
  Table result(TableHeader::Joined(first.Header(), second.Header()), first.Name());
  result.ReserveRows(first.RowCount() * second.RowCount());
  for (size_t i = 0; i < first.RowCount(); ++i) {
    for (size_t j = 0; j < second.RowCount(); ++j) {
      result.AppendJoined(first.RowAt(i), second.RowAt(j));
    }
  }
  return result;
}

Table SelectionOf(const Table& table, const Condition& condition) {
  Table result(table.Header(), table.Name());
  for (size_t row = 0; row < table.RowCount(); ++row) {
    if (condition.Holds(table.RowAt(row))) result.AppendRow(table.RowAt(row));
  }
  return result;
}
