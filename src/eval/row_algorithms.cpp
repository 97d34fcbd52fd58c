#include "eval/row_algorithms.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "support/large_memory.h"
#include "support/two_cores.h"

namespace {

constexpr uint64_t kMix = 0x9E3779B97F4A7C15ULL;

int32_t NumberAt(Row row, size_t i) { return static_cast<const Number*>(row[i].get())->GetValue(); }
std::string_view TextAt(Row row, size_t i) {
  return static_cast<const String*>(row[i].get())->GetValue();
}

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
void CheckPositionsFit(const Table& table) {
  if (table.RowCount() > UINT32_MAX) throw std::bad_alloc();
}

// Record order between rows of two tables of the same kinds, their keys first.
int CompareKeyed(const RowOrder& order, const Table& a, const Keyed& x, const Table& b,
                 const Keyed& y) {
  if (x.key() != y.key()) return x.key() < y.key() ? -1 : 1;
  return order.CompareFrom(a.RowAt(x.position), b.RowAt(y.position), order.KeyedColumns());
}

// The inserted rows of a union are in record order, which is no order at all in memory; the
// cursor that yields them asks for them this many insertions ahead.
constexpr size_t kAhead = 64;

int DigitAt(const Keyed& item, int byte) {
  return static_cast<int>((item.key() >> (8 * byte)) & 0xFF);
}

// Sorts [begin, end), a part small enough to stay in the cache, by key on bytes `byte` down to
// `lastByte`: a least-significant-digit radix sort through `scratch`, a byte per pass, skipping the
// bytes in which all keys of the part agree. Its passes are straight sweeps without branches to
// mispredict, several times quicker than dealing in place.
void SortSmallPartByKeyBytes(Keyed* begin, Keyed* end, int byte, int lastByte,
                             std::vector<Keyed>& scratch) {
  const size_t size = static_cast<size_t>(end - begin);
  const int bytes = byte - lastByte + 1;
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (const Keyed* item = begin; item != end; ++item) {
    for (int b = 0; b < bytes; ++b) ++counts[b][DigitAt(*item, lastByte + b)];
  }
  scratch.resize(size);
  Keyed* from = begin;
  Keyed* to = scratch.data();
  for (int b = 0; b < bytes; ++b) {
    std::array<uint32_t, 256>& count = counts[b];
    if (count[DigitAt(*begin, lastByte + b)] == size) continue;
    uint32_t start = 0;
    for (uint32_t& bucket : count) start += std::exchange(bucket, start);
    for (const Keyed* item = from; item != from + size; ++item) {
      to[count[DigitAt(*item, lastByte + b)]++] = *item;
    }
    std::swap(from, to);
  }
  if (from != begin) std::copy(from, from + size, begin);
}

// Sorts [begin, end) by key on bytes `byte` down to `lastByte`, in place: a most-significant-digit
// radix sort that deals the entries into 256 buckets by one byte, moving each straight to its
// bucket, then sorts each bucket by the next byte; buckets that fit in the cache are sorted through
// a scratch array of their size. Sorting thus costs little more memory than the entries themselves.
// The order of equal keys is not kept.
void SortByKeyBytes(Keyed* begin, Keyed* end, int byte, int lastByte, std::vector<Keyed>& scratch) {
  constexpr size_t kSmallPart = size_t{1} << 17;
  const size_t size = static_cast<size_t>(end - begin);
  if (size <= 32) {
    std::sort(begin, end, [](const Keyed& x, const Keyed& y) { return x.key() < y.key(); });
    return;
  }
  if (size <= kSmallPart) {
    SortSmallPartByKeyBytes(begin, end, byte, lastByte, scratch);
    return;
  }
  std::array<size_t, 256> next{}, stop{};
  for (const Keyed* item = begin; item != end; ++item) ++stop[DigitAt(*item, byte)];
  size_t start = 0;
  for (size_t digit = 0; digit < 256; ++digit) {
    next[digit] = start;
    start += stop[digit];
    stop[digit] = start;
  }
  for (int digit = 0; digit < 256; ++digit) {
    while (next[digit] < stop[digit]) {
      Keyed item = begin[next[digit]];
      for (int home = DigitAt(item, byte); home != digit; home = DigitAt(item, byte)) {
        std::swap(item, begin[next[home]++]);
      }
      begin[next[digit]++] = item;
    }
  }
  if (byte == lastByte) return;
  Keyed* bucket = begin;
  for (size_t digit = 0; digit < 256; ++digit) {
    Keyed* bucketEnd = begin + stop[digit];
    if (bucketEnd - bucket > 1) SortByKeyBytes(bucket, bucketEnd, byte - 1, lastByte, scratch);
    bucket = bucketEnd;
  }
}

// Sorts by key alone, looking only at the bytes in which keys differ (the high bytes of small
// numbers are all alike, say).
void SortByKey(KeyedRows& keyed) {
  uint64_t any = 0, all = ~uint64_t{0};
  for (const Keyed& item : keyed) {
    any |= item.key();
    all &= item.key();
  }
  const uint64_t differing = any ^ all;
  if (differing == 0) return;
  std::vector<Keyed> scratch;
  SortByKeyBytes(keyed.data(), keyed.data() + keyed.size(), (63 - std::countl_zero(differing)) / 8,
                 std::countr_zero(differing) / 8, scratch);
}

// The rows of `table` with their keys, sorted into record order; equal rows keep the order of
// their positions.
KeyedRows SortedKeyed(const Table& table, const RowOrder& order) {
  CheckPositionsFit(table);
  KeyedRows keyed;
  keyed.reserve(table.RowCount());
  for (size_t position = 0; position < table.RowCount(); ++position)
    keyed.emplace_back(order.SortKey(table.RowAt(position)), position);
  SortByKey(keyed);
  // Only rows with equal keys are left to order, by the rows themselves and then by position.
  auto byRow = [&](const Keyed& x, const Keyed& y) {
    int c =
        order.CompareFrom(table.RowAt(x.position), table.RowAt(y.position), order.KeyedColumns());
    return c != 0 ? c < 0 : x.position < y.position;
  };
  for (size_t begin = 0; begin < keyed.size();) {
    size_t end = begin + 1;
    while (end < keyed.size() && keyed[end].key() == keyed[begin].key()) ++end;
    if (end - begin > 1) std::sort(keyed.begin() + begin, keyed.begin() + end, byRow);
    begin = end;
  }
  return keyed;
}

// Ranges of two sorted runs that can be merged apart from the rest: [firstBegin, firstEnd) of
// one with [secondBegin, secondEnd) of the other.
struct SortedParts {
  size_t firstBegin, firstEnd, secondBegin, secondEnd;
};

// Cuts two runs sorted by key at one key, taken from the middle of the first: the entries below it
// in both runs, and those from it on. Rows with equal keys stay on one side, so each part merges
// alone.
std::pair<SortedParts, SortedParts> SplitAtKey(const KeyedRows& first, const KeyedRows& second) {
  if (first.empty()) return {{0, 0, 0, 0}, {0, 0, 0, second.size()}};
  const uint64_t key = first[first.size() / 2].key();
  auto below = [](const Keyed& item, uint64_t k) { return item.key() < k; };
  const size_t firstCut =
      static_cast<size_t>(std::lower_bound(first.begin(), first.end(), key, below) - first.begin());
  const size_t secondCut = static_cast<size_t>(
      std::lower_bound(second.begin(), second.end(), key, below) - second.begin());
  return {{0, firstCut, 0, secondCut}, {firstCut, first.size(), secondCut, second.size()}};
}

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
                                           const RowOrder& order, const WorkTuning& tuning) {
  std::pair<KeyedRows, KeyedRows> sorted;
  auto sortFirst = [&] { sorted.first = SortedKeyed(first, order); };
  auto sortSecond = [&] { sorted.second = SortedKeyed(second, order); };
  const size_t minimum = tuning.parallelMinimum / sizeof(Keyed);
  if (first.RowCount() >= minimum && second.RowCount() >= minimum) {
    RunBoth(sortFirst, sortSecond);
  } else {
    sortFirst();
    sortSecond();
  }
  return sorted;
}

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

}  // namespace

RowOrder::RowOrder(const TableHeader& header) : numeric_(header.size()) {
  for (size_t i = 0; i < header.size(); ++i) numeric_[i] = header[i].IsNumeric();
  // SortKey holds up to two leading numbers whole, 32 bits each.
  while (keyedColumns_ < 2 && keyedColumns_ < numeric_.size() && numeric_[keyedColumns_]) {
    ++keyedColumns_;
  }
}

int RowOrder::Compare(Row left, Row right) const { return CompareFrom(left, right, 0); }

int RowOrder::CompareFrom(Row left, Row right, size_t column) const {
  for (size_t i = column; i < numeric_.size(); ++i) {
    if (left[i] == right[i]) continue;  // the very same value
    if (const int order = CompareCells(left[i], right[i], numeric_[i] != 0); order != 0) {
      return order;
    }
  }
  return 0;
}

uint64_t RowOrder::Hash(Row row) const {
  uint64_t h = 0;
  for (size_t i = 0; i < numeric_.size(); ++i) {
    uint64_t cell = numeric_[i] ? static_cast<uint32_t>(NumberAt(row, i))
                                : static_cast<const String*>(row[i].get())->Hash();
    h = (std::rotl(h, 23) ^ cell) * kMix;
  }
  return h ^ (h >> 31);
}

uint64_t RowOrder::SortKey(Row row) const {
  // Numbers contribute 32 bits with the sign flipped so that unsigned order is signed order;
  // texts contribute the leading bytes of their quoted forms, padded with zero bytes, which
  // never orders two texts the wrong way round. A text ends the key, as its length varies.
  uint64_t key = 0;
  int bits = 64;
  for (size_t i = 0; i < numeric_.size() && bits > 0; ++i) {
    if (numeric_[i]) {
      if (bits < 32) break;
      bits -= 32;
      key |= uint64_t{static_cast<uint32_t>(NumberAt(row, i)) ^ 0x80000000u} << bits;
    } else {
      std::string_view text = TextAt(row, i);
      for (size_t j = 0; j < text.size() && bits > 0; ++j) {
        bits -= 8;
        key |= uint64_t{static_cast<unsigned char>(text[j])} << bits;
      }
      break;
    }
  }
  return key;
}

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

namespace {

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
