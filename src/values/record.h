// Record: one row of a table, and the record order.
//
// A record is an ordered list of pointers to values that it does not own (the ValueStore does),
// so copying, concatenating or projecting a record never copies a value. The record order is the
// only order and the only equality between rows that the program knows: lexicographic over the
// positions of the left record, numbers by value and texts by their quoted forms compared as
// unsigned bytes.
#pragma once

#include <span>
#include <vector>

#include "support/output.h"
#include "values/value.h"
#include "values/value_space.h"

// A view of one row's cells, as tables store them.
using Row = std::span<const ValueRef>;

class Record {
 public:
  Record() = default;
  explicit Record(const std::vector<const Value*>& values)
      : values_(values.begin(), values.end()) {}
  explicit Record(Row cells) : values_(cells.begin(), cells.end()) {}

  // The value at `position`, which must lie within the record.
  const Value& GetValue(int position) const { return *values_[static_cast<size_t>(position)]; }
  // The projection onto `positions`: the values at those positions, in the list's order.
  Record GetValues(const std::vector<int>& positions) const;
  // Writes the values separated by "," and a line end; a record without values is an empty line.
  void PrintRow(Output& out) const;

  int Size() const { return static_cast<int>(values_.size()); }
  Row Values() const { return values_; }

 private:
  friend Record operator+(const Record& left, const Record& right);
  std::vector<ValueRef> values_;
};

// The record order of two cells of the same kind (numeric when `numeric`): numbers by value,
// texts by their quoted forms compared as unsigned bytes. Every comparison of rows, here and in
// the kernels' RowOrder, compares cells with it.
inline int CompareCells(ValueRef left, ValueRef right, bool numeric) {
  if (numeric) {
    const int32_t a = static_cast<const Number*>(left.get())->GetValue();
    const int32_t b = static_cast<const Number*>(right.get())->GetValue();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // char_traits<char> compares like memcmp: as unsigned bytes.
  return static_cast<const String*>(left.get())
      ->GetValue()
      .compare(static_cast<const String*>(right.get())->GetValue());
}

// Negative, zero or positive as `left` comes before, equals or comes after `right` in the record
// order. Positions are walked over `left`, each compared with the kind of the left value. Rows of
// one table always agree in length and kinds; for other pairs the outcome is still defined: a
// number comes before a text, and when every shared position is equal the longer left row comes
// after, a shorter one compares equal.
int CompareRows(Row left, Row right);

bool operator<(const Record& left, const Record& right);
bool operator>(const Record& left, const Record& right);
// Concatenation: the values of `left`, then those of `right`.
Record operator+(const Record& left, const Record& right);
