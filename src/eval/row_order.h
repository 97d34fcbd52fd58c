// RowOrder: the record order of one table's rows (or of tables whose attributes have the same
// kinds in the same order), with a matching hash and an order-preserving sort key.
//
// Its members are defined here, inline: the kernels call them once per row and per comparison,
// from the sorting, the merges and the projection's hash set alike.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tables/table_header.h"
#include "values/record.h"
#include "values/value.h"

// The record order and a matching hash for the rows of one table (or of tables whose attributes
// have the same kinds in the same order).
class RowOrder {
 public:
  explicit RowOrder(const TableHeader& header);

  int Compare(Row left, Row right) const;
  bool Equal(Row left, Row right) const { return Compare(left, right) == 0; }
  uint64_t Hash(Row row) const;
  // A key whose order agrees with the record order wherever two keys differ.
  uint64_t SortKey(Row row) const;
  // Rows with equal keys are equal in this many leading columns (the numbers the key holds whole).
  size_t KeyedColumns() const { return keyedColumns_; }
  // Compare, for rows that are known to be equal in the columns before `column`.
  int CompareFrom(Row left, Row right, size_t column) const;

 private:
  static constexpr uint64_t kMix = 0x9E3779B97F4A7C15ULL;
  static int32_t NumberAt(Row row, size_t i) {
    return static_cast<const Number*>(row[i].get())->GetValue();
  }
  static std::string_view TextAt(Row row, size_t i) {
    return static_cast<const String*>(row[i].get())->GetValue();
  }

  std::vector<uint8_t> numeric_;  // per column: 1 where numeric
  size_t keyedColumns_ = 0;
};

inline RowOrder::RowOrder(const TableHeader& header) : numeric_(header.size()) {
  for (size_t i = 0; i < header.size(); ++i) numeric_[i] = header[i].IsNumeric();
  // SortKey holds up to two leading numbers whole, 32 bits each.
  while (keyedColumns_ < 2 && keyedColumns_ < numeric_.size() && numeric_[keyedColumns_]) {
    ++keyedColumns_;
  }
}

inline int RowOrder::Compare(Row left, Row right) const { return CompareFrom(left, right, 0); }

inline int RowOrder::CompareFrom(Row left, Row right, size_t column) const {
  for (size_t i = column; i < numeric_.size(); ++i) {
    if (left[i] == right[i]) continue;  // the very same value
    if (const int order = CompareCells(left[i], right[i], numeric_[i] != 0); order != 0) {
      return order;
    }
  }
  return 0;
}

inline uint64_t RowOrder::Hash(Row row) const {
  uint64_t h = 0;
  for (size_t i = 0; i < numeric_.size(); ++i) {
    uint64_t cell = numeric_[i] ? static_cast<uint32_t>(NumberAt(row, i))
                                : static_cast<const String*>(row[i].get())->Hash();
    h = (std::rotl(h, 23) ^ cell) * kMix;
  }
  return h ^ (h >> 31);
}

inline uint64_t RowOrder::SortKey(Row row) const {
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
