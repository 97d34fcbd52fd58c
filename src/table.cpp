#include "table.h"

#include <algorithm>
#include <string>
#include <utility>

#include "line_reader.h"
#include "two_cores.h"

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

// The value of one row-line cell for an attribute of the given kind.
const Value* CellValue(std::string_view cell, bool numeric, ValueStore& store) {
  if (numeric) return store.MakeNumber(ReadInteger(cell));
  TextCell text = ReadTextCell(cell);
  return text.quoted ? store.MakeQuoted(text.bytes) : store.MakeString(text.bytes);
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

// The two halves of `lines` (given as for ForEachLine), cut after the line end nearest past the
// middle.
struct Halves {
  std::string_view first, second;
};
Halves SplitLines(std::string_view lines) {
  size_t cut = lines.find('\n', lines.size() / 2) + 1;
  return {lines.substr(0, cut), lines.substr(cut)};
}

// What the second thread of AddRowLines and PrintRowLines fills: kept by the calling thread from
// one run of lines to the next, so that their memory is touched once rather than once a run.
struct SecondHalf {
  Table::Cells cells;
  std::string text;
};

SecondHalf& CallersSecondHalf() {
  thread_local SecondHalf secondHalf;
  secondHalf.cells.clear();
  secondHalf.text.clear();
  return secondHalf;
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
}

Table::Table(std::vector<attrData> header, std::string name)
    : name_(std::move(name)), header_(std::move(header)) {}

void Table::ParseRow(std::string_view line, ValueStore& store, Cells& cells) const {
  ForEachCell(line, header_.size(), [&](size_t i, std::string_view cell) {
    cells.push_back(CellValue(cell, header_[i].IsNumeric(), store));
  });
}

void Table::addRow(std::string_view line, ValueStore& store) {
  ParseRow(line, store, cells_);
  ++rowCount_;
}

void Table::AddRowLines(std::string_view lines, ValueStore& store, Output* echo) {
  auto addAll = [&](std::string_view part, Output* out) {
    ForEachLine(part, [&](std::string_view line) {
      addRow(line, store);
      if (out != nullptr) PrintRowAt(rowCount_ - 1, *out);
    });
  };
  if (lines.size() < CurrentWorkTuning().parallelMinimum) {
    addAll(lines, echo);
    return;
  }
  // The first half goes straight into the table and the report; the second half is parsed into
  // rows and text of its own, appended once both halves are done, so the order stays the input's.
  const Halves halves = SplitLines(lines);
  const std::string_view firstHalf = halves.first, secondHalf = halves.second;
  ValueStore& secondStore = store.Second();
  SecondHalf& second = CallersSecondHalf();
  Table::Cells& secondCells = second.cells;
  size_t secondRows = 0;
  RunBoth([&] { addAll(firstHalf, echo); },
          [&] {
            Output out(&second.text);
            ForEachLine(secondHalf, [&](std::string_view line) {
              size_t rowStart = secondCells.size();
              ParseRow(line, secondStore, secondCells);
              ++secondRows;
              if (echo != nullptr) {
                PrintRow(Row(secondCells.data() + rowStart, header_.size()), out);
              }
            });
            out.Flush();
          });
  cells_.insert(cells_.end(), secondCells.begin(), secondCells.end());
  rowCount_ += secondRows;
  if (echo != nullptr) echo->Write(second.text);
}

void Table::PrintRowLine(std::string_view line, Output& out) const {
  ForEachCell(line, header_.size(), [&](size_t i, std::string_view cell) {
    if (i != 0) out.Put(',');
    if (header_[i].IsNumeric()) {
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
  auto printAll = [&](std::string_view part, Output& to) {
    ForEachLine(part, [&](std::string_view line) { PrintRowLine(line, to); });
  };
  if (lines.size() < CurrentWorkTuning().parallelMinimum) {
    printAll(lines, out);
    return;
  }
  const Halves halves = SplitLines(lines);
  const std::string_view firstHalf = halves.first, secondHalf = halves.second;
  std::string& secondText = CallersSecondHalf().text;
  RunBoth([&] { printAll(firstHalf, out); },
          [&] {
            Output to(&secondText);
            printAll(secondHalf, to);
            to.Flush();
          });
  out.Write(secondText);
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

void Table::PrintRows(size_t begin, size_t end, Output& out) const {
  for (size_t row = begin; row < end; ++row) PrintRowAt(row, out);
}

void Table::PrintTable(Output& out) const {
  PrintHeader(out);
  // A large table is printed in pieces of rows: this thread writes one piece while a second one
  // formats the next into text of its own, which follows it.
  const size_t piece = std::max<size_t>(CurrentWorkTuning().printRows, 1);
  size_t row = 0;
  if (rowCount_ * header_.size() * 8 >= CurrentWorkTuning().parallelMinimum) {
    std::string& nextText = CallersSecondHalf().text;
    for (; rowCount_ - row >= 2 * piece; row += 2 * piece) {
      nextText.clear();
      RunBoth([&] { PrintRows(row, row + piece, out); },
              [&] {
                Output to(&nextText);
                PrintRows(row + piece, row + 2 * piece, to);
                to.Flush();
              });
      out.Write(nextText);
    }
  }
  PrintRows(row, rowCount_, out);
}

int Table::FirstNamed(const std::vector<attrData>& header, std::string_view name) {
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool Table::RenameTable(const QueryTree& tree, NodeId target) {
  const QueryNode& node = tree.Node(target);
  std::span<const TextSpan> names = tree.Names(node);
  if (!node.hasOpen || names.size() < header_.size()) return false;
  name_ = std::string(tree.Text(node.name));
  for (size_t i = 0; i < header_.size(); ++i) header_[i].name = std::string(tree.Text(names[i]));
  return true;
}

bool Table::RenameTable(std::string_view target) {
  const QueryTree tree = QueryTree::Target(target);
  return RenameTable(tree, tree.Root());
}
