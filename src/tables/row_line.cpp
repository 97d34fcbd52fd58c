#include "tables/row_line.h"

#include <charconv>

namespace {

constexpr size_t npos = std::string_view::npos;

// A textual cell read as a text: with two quotes or more, the cell from the first quote to the
// last already is the quoted form of the text between them; otherwise the text is what follows
// the only quote, or the whole cell, and it still needs its quotes.
struct TextCell {
  std::string_view bytes;
  bool quoted;
};

TextCell ReadTextCell(std::string_view cell) {
  size_t first = cell.find('\'');
  if (first == npos) return {cell, false};
  size_t last = cell.rfind('\'');
  if (last == first) return {cell.substr(first + 1), false};
  return {cell.substr(first, last - first + 1), true};
}

// True when a textual cell is exactly the quoted form of its text: a quote first and last, and
// no longer than a text may be.
bool IsQuotedForm(std::string_view cell) {
  return cell.size() >= 2 && cell.front() == '\'' && cell.back() == '\'' &&
         cell.size() <= UINT32_MAX;
}

// True when PrintCell prints `value`, which ReadInteger read from `cell`, as `cell` itself: no
// sign but a minus, no leading zeros or spaces, nothing after the digits, no saturation.
bool PrintsAsInteger(std::string_view cell, int32_t value) {
  const size_t signs = !cell.empty() && cell[0] == '-' ? 1 : 0;
  const size_t digits = cell.size() - signs;
  if (digits == 0 || digits > 10) return false;
  if (cell[signs] == '0') return cell.size() == 1;
  for (size_t i = signs; i < cell.size(); ++i) {
    if (cell[i] < '0' || cell[i] > '9') return false;
  }
  if (digits < 10) return true;
  // Ten digits may lie beyond the 32-bit range and have been saturated.
  char printed[12];
  const auto [end, error] = std::to_chars(printed, printed + sizeof(printed), value);
  return error == std::errc() && std::string_view(printed, end - printed) == cell;
}

// Reads a numeric cell in the form that PrintCell prints, up to nine digits: an optional minus and
// digits without a leading zero, or "0". False for every other cell, left to ReadInteger.
bool ReadPlainInteger(std::string_view cell, int32_t& value) {
  const bool negative = !cell.empty() && cell[0] == '-';
  const size_t digits = cell.size() - negative;
  if (digits == 0 || digits > 9 || (cell[negative] == '0' && cell.size() != 1)) return false;
  int32_t magnitude = 0;
  for (size_t i = negative; i < cell.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(cell[i]) - unsigned{'0'};
    if (digit > 9) return false;
    magnitude = magnitude * 10 + static_cast<int32_t>(digit);
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool NumericCellPrintsAsRead(std::string_view cell) {
  int32_t number;
  return ReadPlainInteger(cell, number) || PrintsAsInteger(cell, ReadInteger(cell));
}

}  // namespace

CellForm FormOfCell(std::string_view cell, bool numeric) {
  if (numeric)
    return NumericCellPrintsAsRead(cell) ? CellForm::kPlainNumber : CellForm::kOtherNumber;
  if (IsQuotedForm(cell)) return CellForm::kQuoted;
  const size_t first = cell.find('\'');
  if (first == npos) return CellForm::kUnquoted;
  return cell.rfind('\'') == first ? CellForm::kOneQuote : CellForm::kQuotesInside;
}

ValueRef ReadCell(std::string_view cell, bool numeric, ValueStore& store, bool& printsAsRead) {
  // Most cells are already in their printed form, which reads most simply.
  if (numeric) {
    int32_t number;
    if (!ReadPlainInteger(cell, number)) {
      number = ReadInteger(cell);
      printsAsRead = printsAsRead && PrintsAsInteger(cell, number);
    }
    return store.MakeNumber(number);
  }
  if (IsQuotedForm(cell)) return store.MakeQuoted(cell);
  printsAsRead = false;
  const TextCell text = ReadTextCell(cell);
  return text.quoted ? store.MakeQuoted(text.bytes) : store.MakeString(text.bytes);
}

void PrintCell(const Value& value, Output& out) {
  if (value.IsNumber()) {
    out.WriteInt(static_cast<const Number&>(value).GetValue());
  } else if (value.IsString()) {
    out.Write(static_cast<const String&>(value).GetValue());
  }
}

void PrintRow(Row row, Output& out) {
  for (size_t i = 0; i < row.size(); ++i) {
    if (i != 0) out.Put(',');
    PrintCell(*row[i], out);
  }
  out.Put('\n');
}

bool ReadRowLine(std::string_view line, const AttributeKinds& kinds, ValueStore& store,
                 std::vector<ValueRef, LargeAllocator<ValueRef>>& cells) {
  bool printsAsRead = !kinds.empty();
  const char* lastCellEnd = line.data();
  ForEachCell(line, kinds.size(), [&](size_t i, std::string_view cell) {
    lastCellEnd = cell.data() + cell.size();
    cells.push_back(ReadCell(cell, kinds[i] != 0, store, printsAsRead));
  });
  // Cells follow each other with one comma between them, so the line is the printed row exactly
  // when every cell is and the last one reaches the line's end.
  return printsAsRead && lastCellEnd == line.data() + line.size();
}

bool RowLinePrintsAsRead(std::string_view line, const AttributeKinds& kinds) {
  bool printsAsRead = !kinds.empty();
  const char* lastCellEnd = line.data();
  ForEachCell(line, kinds.size(), [&](size_t i, std::string_view cell) {
    lastCellEnd = cell.data() + cell.size();
    printsAsRead =
        printsAsRead && (kinds[i] != 0 ? NumericCellPrintsAsRead(cell) : IsQuotedForm(cell));
  });
  return printsAsRead && lastCellEnd == line.data() + line.size();
}

void PrintRowLine(std::string_view line, const AttributeKinds& kinds, Output& out) {
  ForEachCell(line, kinds.size(), [&](size_t i, std::string_view cell) {
    if (i != 0) out.Put(',');
    if (kinds[i] != 0) {
      out.WriteInt(ReadInteger(cell));
      return;
    }
    TextCell text = ReadTextCell(cell);
    if (!text.quoted) out.Put('\'');
    out.Write(text.bytes);
    if (!text.quoted) out.Put('\'');
  });
  out.Put('\n');
}
