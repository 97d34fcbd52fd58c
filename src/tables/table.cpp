#include "tables/table.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "support/line_reader.h"
#include "tables/row_printing.h"
#include "support/two_cores.h"

namespace {

constexpr size_t npos = std::string_view::npos;

size_t FirstNonSpace(std::string_view text, size_t from) {
  return from >= text.size() ? npos : text.find_first_not_of(' ', from);
}

// The type text of a declaration (everything after the attribute name and its spaces).
std::string TypeText(std::string_view declaration) {
  if (declaration.empty()) return std::string();
  if (declaration.find("int") != npos) return "int";
  size_t open = declaration.find('(');
  size_t close = declaration.find(')');
  if (open != npos && declaration.find(')', open) != npos) {
    // A type with a part in parentheses of its own, char(10): up to its first ")".
    return std::string(declaration.substr(0, close + 1));
  }
  // A bare word such as date: as written, without the header line's closing ")" and whatever
  // follows it, and without trailing spaces.
  std::string_view type = declaration.substr(0, close);
  size_t last = type.find_last_not_of(' ');
  return std::string(last == npos ? std::string_view() : type.substr(0, last + 1));
}

// A textual row-line cell read as a text: with two quotes or more, the cell from the first quote
// to the last already is the quoted form of the text between them; otherwise the text is what
// follows the only quote, or the whole cell, and it still needs its quotes.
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

// True when WriteInt prints `value`, which ReadInteger read from `cell`, as `cell` itself: no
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

// Reads a numeric cell in the form that WriteInt prints, up to nine digits: an optional minus and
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

// Calls visit(line) for each line of `lines`, every one ending with "\n", without its line end
// (a "\r" before the "\n" belongs to the line end too).
template <typename Visit>
void ForEachLine(std::string_view lines, Visit visit) {
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    std::string_view line = lines.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line);
    start = end + 1;
  }
}

// The two parts of `lines` (given as for ForEachLine), cut after the line end nearest past two
// fifths. The calling thread takes the smaller part: its rows go into fresh memory, and it has the
// run's echo and the next read to do besides.
struct Halves {
  std::string_view first, second;
};
Halves SplitLines(std::string_view lines) {
  size_t cut = lines.find('\n', lines.size() * 2 / 5) + 1;
  return {lines.substr(0, cut), lines.substr(cut)};
}

// What the second thread of AddRowLines and PrintRowLines fills: kept by the calling thread from
// one run of lines to the next, so that their memory is touched once rather than once a run.
struct SecondHalf {
  Table::Cells cells;
  size_t rows = 0;
  // The lines of a run whose echo is not the line as it stands, of the whole run and of the
  // second half.
  std::vector<Table::EchoFix> fixes, secondFixes;
};

SecondHalf& CallersSecondHalf() {
  thread_local SecondHalf secondHalf;
  secondHalf.cells.clear();
  secondHalf.rows = 0;
  secondHalf.fixes.clear();
  secondHalf.secondFixes.clear();
  return secondHalf;
}

// Calls read(line) for each line of `lines` (given as for ForEachLine), which says whether the line
// is exactly what its row prints. Notes in `fixes` (if given) each line whose echo is not the line
// as it stands up to its "\n", at `offset` plus its place in `lines`. Returns how many lines.
template <typename Read>
size_t ReadLines(std::string_view lines, size_t offset, std::vector<Table::EchoFix>* fixes,
                 Read read) {
  size_t count = 0;
  size_t start = 0;
  while (start < lines.size()) {
    const size_t end = lines.find('\n', start);
    size_t lineEnd = end;
    if (lineEnd > start && lines[lineEnd - 1] == '\r') --lineEnd;
    const bool printsAsRead = read(lines.substr(start, lineEnd - start));
    if (fixes != nullptr && (!printsAsRead || lineEnd != end)) {
      fixes->push_back(Table::EchoFix{offset + start, offset + lineEnd, count, printsAsRead});
    }
    ++count;
    start = end + 1;
  }
  return count;
}

// Writes the echo of `lines`: most lines already read exactly as their rows print, and go out as
// they stand, many lines in one copy; printOther(fix) prints each of the others.
template <typename PrintOther>
void EchoLines(std::string_view lines, std::span<const Table::EchoFix> fixes, Output& out,
               PrintOther printOther) {
  size_t copyFrom = 0;
  for (const Table::EchoFix& fix : fixes) {
    if (fix.printsAsRead) {  // a line end of CR LF: everything but the CR
      out.Write(lines.substr(copyFrom, fix.lineEnd - copyFrom));
      copyFrom = lines.find('\n', fix.lineEnd);
    } else {
      out.Write(lines.substr(copyFrom, fix.lineStart - copyFrom));
      printOther(fix);
      copyFrom = lines.find('\n', fix.lineEnd) + 1;
    }
  }
  out.Write(lines.substr(copyFrom));
}

// True when a textual cell is exactly the quoted form of its text: a quote first and last, and
// no longer than a text may be.
bool IsQuotedForm(std::string_view cell) {
  return cell.size() >= 2 && cell.front() == '\'' && cell.back() == '\'' &&
         cell.size() <= UINT32_MAX;
}

}  // namespace

HeaderLine ReadHeaderLine(std::string_view headerLine) {
  HeaderLine header;
  size_t open = headerLine.find('(');
  header.name = headerLine.substr(0, open);
  if (open == npos) return header;
  header.hasOpen = true;
  size_t pieceBegin = open + 1;
  while (true) {
    size_t comma = headerLine.find(',', pieceBegin);
    std::string_view piece =
        headerLine.substr(pieceBegin, comma == npos ? npos : comma - pieceBegin);
    size_t nameBegin = piece.find_first_not_of(' ');
    size_t nameEnd = nameBegin == npos ? npos : piece.find(' ', nameBegin);
    std::string_view name =
        nameBegin == npos ? std::string_view() : piece.substr(nameBegin, nameEnd - nameBegin);
    size_t declarationBegin = FirstNonSpace(piece, nameEnd);
    if (declarationBegin == npos && comma == npos) {
      // The last piece without a declaration, as in R(a) or R(): the header line's closing ")"
      // is not part of the name.
      name = name.substr(0, name.find(')'));
    }
    if (!name.empty()) {  // a piece that is empty or only spaces declares nothing
      DeclaredAttribute attribute;
      attribute.piece = piece;
      attribute.name = name;
      if (declarationBegin != npos) attribute.declaration = piece.substr(declarationBegin);
      attribute.type = TypeText(attribute.declaration);
      header.attributes.push_back(attribute);
    }
    if (comma == npos) break;
    pieceBegin = comma + 1;
  }
  return header;
}

Table::Table(std::string_view headerLine) {
  HeaderLine header = ReadHeaderLine(headerLine);
  name_ = std::string(header.name);
  header_.reserve(header.attributes.size());
  for (DeclaredAttribute& declared : header.attributes) {
    header_.push_back(attrData{std::string(declared.name), std::move(declared.type)});
  }
  NoteKinds();
}

Table::Table(std::vector<attrData> header, std::string name)
    : name_(std::move(name)), header_(std::move(header)) {
  NoteKinds();
}

void Table::NoteKinds() {
  numeric_.clear();
  for (const attrData& attribute : header_) numeric_.push_back(attribute.IsNumeric());
}

bool Table::ParseRow(std::string_view line, ValueStore& store, Cells& cells) const {
  bool printsAsRead = !header_.empty();
  const char* lineEnd = line.data() + line.size();
  const char* lastCellEnd = line.data();
  ForEachCell(line, header_.size(), [&](size_t i, std::string_view cell) {
    lastCellEnd = cell.data() + cell.size();
    // Most cells are already in their printed form, which reads most simply.
    if (numeric_[i]) {
      int32_t number;
      if (!ReadPlainInteger(cell, number)) {
        number = ReadInteger(cell);
        printsAsRead = printsAsRead && PrintsAsInteger(cell, number);
      }
      cells.push_back(store.MakeNumber(number));
    } else if (IsQuotedForm(cell)) {
      cells.push_back(store.MakeQuoted(cell));
    } else {
      const TextCell text = ReadTextCell(cell);
      cells.push_back(text.quoted ? store.MakeQuoted(text.bytes) : store.MakeString(text.bytes));
      printsAsRead = false;
    }
  });
  // Cells follow each other with one comma between them, so the line is the printed row exactly
  // when every cell is and the last one reaches the line's end.
  return printsAsRead && lastCellEnd == lineEnd;
}

void Table::addRow(std::string_view line, ValueStore& store) {
  ParseRow(line, store, cells_);
  ++rowCount_;
}

size_t Table::ParseRowLines(std::string_view lines, size_t offset, ValueStore& store, Cells& cells,
                            std::vector<EchoFix>* fixes) const {
  return ReadLines(lines, offset, fixes,
                   [&](std::string_view line) { return ParseRow(line, store, cells); });
}

bool Table::LinePrintsAsRead(std::string_view line) const {
  bool printsAsRead = !header_.empty();
  const char* lastCellEnd = line.data();
  ForEachCell(line, header_.size(), [&](size_t i, std::string_view cell) {
    lastCellEnd = cell.data() + cell.size();
    int32_t number;
    printsAsRead = printsAsRead && (numeric_[i] ? ReadPlainInteger(cell, number) ||
                                                      PrintsAsInteger(cell, ReadInteger(cell))
                                                : IsQuotedForm(cell));
  });
  return printsAsRead && lastCellEnd == line.data() + line.size();
}

void Table::AddRowLines(std::string_view lines, ValueStore& store, Output* echo) {
  const size_t firstRow = rowCount_;
  SecondHalf& second = CallersSecondHalf();
  std::vector<EchoFix>& fixes = second.fixes;
  std::vector<EchoFix>* wanted = echo != nullptr ? &fixes : nullptr;
  if (lines.size() < CurrentWorkTuning().parallelMinimum) {
    rowCount_ += ParseRowLines(lines, 0, store, cells_, wanted);
  } else {
    // The first half goes straight into the table; the second half is parsed into cells of its
    // own, appended once both halves are done, so the order stays the input's.
    const Halves halves = SplitLines(lines);
    ValueStore& secondStore = store.Second();
    std::vector<EchoFix>* secondWanted = echo != nullptr ? &second.secondFixes : nullptr;
    size_t firstRows = 0;
    RunBoth([&] { firstRows = ParseRowLines(halves.first, 0, store, cells_, wanted); },
            [&] {
              second.rows = ParseRowLines(halves.second, halves.first.size(), secondStore,
                                          second.cells, secondWanted);
            });
    cells_.insert(cells_.end(), second.cells.begin(), second.cells.end());
    for (EchoFix fix : second.secondFixes) {
      fix.row += firstRows;
      fixes.push_back(fix);
    }
    rowCount_ += firstRows + second.rows;
  }
  if (echo != nullptr) {
    EchoLines(lines, fixes, *echo,
              [&](const EchoFix& fix) { PrintRowAt(firstRow + fix.row, *echo); });
  }
}

void Table::PrintRowLine(std::string_view line, Output& out) const {
  ForEachCell(line, header_.size(), [&](size_t i, std::string_view cell) {
    if (i != 0) out.Put(',');
    if (numeric_[i]) {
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

void Table::PrintRowLines(std::string_view lines, Output& out) const {
  SecondHalf& scratch = CallersSecondHalf();
  std::vector<EchoFix>& fixes = scratch.fixes;
  auto check = [&](std::string_view part, size_t offset, std::vector<EchoFix>& to) {
    ReadLines(part, offset, &to, [&](std::string_view line) { return LinePrintsAsRead(line); });
  };
  if (lines.size() < CurrentWorkTuning().parallelMinimum) {
    check(lines, 0, fixes);
  } else {
    const Halves halves = SplitLines(lines);
    std::vector<EchoFix>& secondFixes = scratch.secondFixes;
    RunBoth([&] { check(halves.first, 0, fixes); },
            [&] { check(halves.second, halves.first.size(), secondFixes); });
    fixes.insert(fixes.end(), secondFixes.begin(), secondFixes.end());
  }
  EchoLines(lines, fixes, out, [&](const EchoFix& fix) {
    PrintRowLine(lines.substr(fix.lineStart, fix.lineEnd - fix.lineStart), out);
  });
}

void Table::addRow(const Record& record) { AppendRow(record.Values()); }

void Table::AppendRow(Row cells) {
  cells_.insert(cells_.end(), cells.begin(), cells.end());
  ++rowCount_;
}

void Table::AppendJoined(Row left, Row right) {
  cells_.insert(cells_.end(), left.begin(), left.end());
  cells_.insert(cells_.end(), right.begin(), right.end());
  ++rowCount_;
}

void Table::addRowExtra(const Record& record) {
  size_t position = 0;
  while (position < rowCount_ && CompareRows(record.Values(), RowAt(position)) > 0) ++position;
  if (position < rowCount_ && CompareRows(record.Values(), RowAt(position)) == 0) return;
  cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(position * header_.size()),
                record.Values().begin(), record.Values().end());
  ++rowCount_;
}

void Table::PrintHeader(Output& out) const {
  out.Write(name_);
  out.Put('(');
  for (size_t i = 0; i < header_.size(); ++i) {
    if (i != 0) out.Write(", ");
    out.Write(header_[i].name);
    out.Put(' ');
    out.Write(header_[i].type);
  }
  out.Write(")\n");
}

void Table::PrintRowAt(size_t position, Output& out) const { PrintRow(RowAt(position), out); }

void Table::PrintTable(Output& out) const {
  PrintHeader(out);
  PrintRowsOf(rowCount_, header_.size(), RowCursor(*this), out);
}

int Table::FirstNamed(const std::vector<attrData>& header, std::string_view name) {
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool Table::RenameTable(std::string_view name, std::span<const std::string_view> names) {
  if (names.size() < header_.size()) return false;
  name_ = std::string(name);
  for (size_t i = 0; i < header_.size(); ++i) header_[i].name = std::string(names[i]);
  return true;
}
