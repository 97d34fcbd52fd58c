#include "tables/table.h"

#include <algorithm>
#include <string>
#include <utility>

#include "support/line_reader.h"
#include "support/two_cores.h"
#include "tables/row_line.h"
#include "tables/row_printing.h"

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

// The two parts of `lines` (each ending with "\n"), cut after the line end nearest past two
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

// Calls read(line) for each line of `lines` (each ending with "\n"), which says whether the line
// is exactly what its row prints. Notes in `fixes` (if given) each line whose echo is not the line
// as it stands up to its "\n", at `offset` plus its place in `lines`. Returns how many lines.
template <typename Read>
size_t ReadLines(std::string_view lines, size_t offset, std::vector<Table::EchoFix>* fixes,
                 Read read) {
  size_t count = 0;
  size_t start = 0;
  while (start < lines.size()) {
    const size_t end = lines.find('\n', start);
    const std::string_view line = LineContent(lines.substr(start, end - start));
    const size_t lineEnd = start + line.size();
    const bool printsAsRead = read(line);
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

Table::Table(std::string_view headerLine) : Table(ReadHeaderLine(headerLine)) {}

Table::Table(const HeaderLine& header) : name_(header.name) {
  std::vector<attrData> attributes;
  attributes.reserve(header.attributes.size());
  for (const DeclaredAttribute& declared : header.attributes) {
    attributes.push_back(attrData{std::string(declared.name), declared.type});
  }
  header_ = TableHeader(std::move(attributes));
  NoteKinds();
}

Table::Table(TableHeader header, std::string name)
    : name_(std::move(name)), header_(std::move(header)) {
  NoteKinds();
}

void Table::NoteKinds() {
  attrCount_ = header_.size();
  numeric_.resize(attrCount_);
  for (size_t i = 0; i < header_.size(); ++i) numeric_[i] = header_[i].IsNumeric();
}

bool Table::ParseRow(std::string_view line, ValueStore& store, Cells& cells) const {
  return ReadRowLine(line, numeric_, store, cells);
}

void Table::AppendRowLine(std::string_view line, ValueStore& store) {
  ParseRow(line, store, cells_);
  ++rowCount_;
}

size_t Table::ParseRowLines(std::string_view lines, size_t offset, ValueStore& store, Cells& cells,
                            std::vector<EchoFix>* fixes) const {
  return ReadLines(lines, offset, fixes,
                   [&](std::string_view line) { return ParseRow(line, store, cells); });
}

bool Table::LinePrintsAsRead(std::string_view line) const {
  return RowLinePrintsAsRead(line, numeric_);
}

void Table::AddRowLines(std::string_view lines, ValueStore& store, Output* echo,
                        const WorkTuning& tuning) {
  const size_t firstRow = rowCount_;
  SecondHalf& second = CallersSecondHalf();
  std::vector<EchoFix>& fixes = second.fixes;
  std::vector<EchoFix>* wanted = echo != nullptr ? &fixes : nullptr;
  if (lines.size() < tuning.parallelMinimum) {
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
  ::PrintRowLine(line, numeric_, out);
}

void Table::PrintRowLines(std::string_view lines, Output& out, const WorkTuning& tuning) const {
  SecondHalf& scratch = CallersSecondHalf();
  std::vector<EchoFix>& fixes = scratch.fixes;
  auto check = [&](std::string_view part, size_t offset, std::vector<EchoFix>& to) {
    ReadLines(part, offset, &to, [&](std::string_view line) { return LinePrintsAsRead(line); });
  };
  if (lines.size() < tuning.parallelMinimum) {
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

void Table::AppendRow(Row cells) {
  cells_.insert(cells_.end(), cells.begin(), cells.end());
  ++rowCount_;
}

void Table::AppendJoined(Row left, Row right) {
  cells_.insert(cells_.end(), left.begin(), left.end());
  cells_.insert(cells_.end(), right.begin(), right.end());
  ++rowCount_;
}

void Table::AppendPicked(Row row, std::span<const int> columns) {
  AppendGathered(row, [&](size_t j) { return static_cast<size_t>(columns[j]); });
}

void Table::InsertRow(size_t position, Row cells) {
  cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(position * attrCount_),
                cells.begin(), cells.end());
  ++rowCount_;
}

void WriteHeaderLine(std::string_view name, const TableHeader& header, Output& out) {
  out.Write(name);
  out.Put('(');
  for (size_t i = 0; i < header.size(); ++i) {
    if (i != 0) out.Write(", ");
    out.Write(header[i].name);
    out.Put(' ');
    out.Write(header[i].type);
  }
  out.Put(')');
}

std::string HeaderLineText(std::string_view name, const TableHeader& header) {
  std::string text;
  {
    Output out(&text);
    WriteHeaderLine(name, header, out);
    out.Flush();
  }
  return text;
}

void Table::PrintHeader(Output& out) const {
  WriteHeaderLine(name_, header_, out);
  out.Put('\n');
}

void Table::addRow(std::string_view line, ValueStore& store) { AppendRowLine(line, store); }

void Table::addRow(const Record& record) { AppendRow(record.Values()); }

void Table::addRowExtra(const Record& record) {
  size_t position = 0;
  while (position < RowCount() && CompareRows(record.Values(), RowAt(position)) > 0) ++position;
  if (position < RowCount() && CompareRows(record.Values(), RowAt(position)) == 0) return;
  InsertRow(position, record.Values());
}

void Table::PrintRowAt(size_t position, Output& out) const { PrintRow(RowAt(position), out); }

void Table::PrintTable(Output& out, const WorkTuning& tuning) const {
  PrintHeader(out);
  PrintRowsOf(rowCount_, attrCount_, RowCursor(*this), out, tuning);
}

int Table::FirstNamed(const TableHeader& header, std::string_view name) {
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool Table::RenameTable(std::string_view name, std::span<const std::string_view> names) {
  if (names.size() < header_.size()) return false;
  header_ = header_.Renamed(names);
  name_ = std::string(name);
  return true;
}
