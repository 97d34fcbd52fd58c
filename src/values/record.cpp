#include "values/record.h"

namespace {

int CompareValues(const Value& left, const Value& right) {
  bool leftNumber = left.IsNumber();
  if (leftNumber != right.IsNumber()) return leftNumber ? -1 : 1;
  if (leftNumber) {
    int32_t a = static_cast<const Number&>(left).GetValue();
    int32_t b = static_cast<const Number&>(right).GetValue();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // Quoted forms compare as unsigned bytes: char_traits<char> compares like memcmp.
  return static_cast<const String&>(left).GetValue().compare(
      static_cast<const String&>(right).GetValue());
}

}  // namespace

int CompareRows(Row left, Row right) {
  size_t shared = left.size() < right.size() ? left.size() : right.size();
  for (size_t i = 0; i < shared; ++i) {
    if (left[i] == right[i]) continue;  // the very same value object
    int order = CompareValues(*left[i], *right[i]);
    if (order != 0) return order;
  }
  return left.size() > right.size() ? 1 : 0;
}

Record Record::GetValues(const std::vector<int>& positions) const {
  Record projected;
  projected.values_.reserve(positions.size());
  for (int position : positions)
    projected.values_.push_back(values_[static_cast<size_t>(position)]);
  return projected;
}

void PrintRow(Row row, Output& out) {
  for (size_t i = 0; i < row.size(); ++i) {
    if (i != 0) out.Put(',');
    row[i]->PrintValue(out);
  }
  out.Put('\n');
}

void Record::PrintRow(Output& out) const { ::PrintRow(values_, out); }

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
