#include "eval/sorted_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace {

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

}  // namespace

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
