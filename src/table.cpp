#include "table.h"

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

// The value of one row-line cell for an attribute of the given kind.
const Value* CellValue(std::string_view cell, bool numeric, ValueStore& store) {
  if (numeric) return store.MakeNumber(ReadInteger(cell));
  size_t first = cell.find('\'');
  if (first == npos) return store.MakeString(cell);
  size_t last = cell.rfind('\'');
  if (last == first) return store.MakeString(cell.substr(first + 1));
  // With two quotes or more, the cell from the first quote to the last already is the quoted
  // form of the text between them.
  return store.MakeQuoted(cell.substr(first, last - first + 1));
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

void Table::addRow(std::string_view line, ValueStore& store) {
  ForEachCell(line, header_.size(), [&](size_t i, std::string_view cell) {
    cells_.push_back(CellValue(cell, header_[i].IsNumeric(), store));
  });
  ++rowCount_;
}

void Table::PrintRowLine(std::string_view line, Output& out) const {
  ForEachCell(line, header_.size(), [&](size_t i, std::string_view cell) {
    if (i != 0) out.Put(',');
    if (header_[i].IsNumeric()) {
      out.WriteInt(ReadInteger(cell));
      return;
    }
    size_t first = cell.find('\'');
    size_t last = first == npos ? npos : cell.rfind('\'');
    if (first != last) {
      out.Write(cell.substr(first, last - first + 1));  // already the quoted form
      return;
    }
    out.Put('\'');
    out.Write(first == npos ? cell : cell.substr(first + 1));
    out.Put('\'');
  });
  out.Put('\n');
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
  for (size_t row = 0; row < rowCount_; ++row) PrintRowAt(row, out);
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
