/*
 * Rows are compared, projected, printed and joined through their cell references alone; both
 * relational operators take their answer from the sign of CompareRows.
 */
#include "values/record.h"

int CompareRows(Row left, Row right) {
  size_t shared = left.size() < right.size() ? left.size() : right.size();
  for (size_t i = 0; i < shared; ++i) {
    if (left[i] == right[i]) continue;  // the very same value object
    // Values of different kinds: a number comes first.
    const bool number = left[i]->IsNumber();
    // Past this check both cells are of one kind, which the casts in CompareCells rely on.
    if (number != right[i]->IsNumber()) return number ? -1 : 1;
    const int order = CompareCells(left[i], right[i], number);
    if (order != 0) return order;
  }
  // With equal shared cells, (1, 2) against (1) gives 1, but (1) against (1, 2) gives 0, so
  // swapping the arguments doesn't just flip the sign.
  return left.size() > right.size() ? 1 : 0;
}

Record Record::GetValues(const std::vector<int>& positions) const {
  Record projected;
  projected.values_.reserve(positions.size());
  // Positions may repeat or reorder, {2, 0, 2} giving three cells; none is range-checked.
  for (int position : positions)
    projected.values_.push_back(values_[static_cast<size_t>(position)]);
  return projected;
}

// As tables print their rows (PrintRow in tables/row_line.h): values by their printed forms.
void Record::PrintRow(Output& out) const {
  for (size_t i = 0; i < values_.size(); ++i) {
    if (i != 0) out.Put(',');
    values_[i]->PrintValue(out);
  }
  out.Put('\n');
}

bool operator<(const Record& left, const Record& right) {
  return CompareRows(left.Values(), right.Values()) < 0;
}

bool operator>(const Record& left, const Record& right) {
  return CompareRows(left.Values(), right.Values()) > 0;
}

Record operator+(const Record& left, const Record& right) {
  Record joined(left.Values());
  joined.values_.insert(joined.values_.end(), right.Values().begin(), right.Values().end());
  return joined;
}
