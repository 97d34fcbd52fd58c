// Table: a named relation with typed attributes and an ordered list of rows.
//
// The rows are kept in one flat array of value pointers, attrCount per row, so a table of a
// million rows costs one allocation rather than a million, and copying a table copies one array.
// The record-level operations (GetRow, addRow, addRowExtra) keep their row-at-a-time meaning; the
// relational operators use the flat accessors at the bottom.
//
// The text forms read and written here:
//   header line  R(a int, b char(10))  -- name, "(", declarations cut at every comma, ")"
//   row line     1,'x'                 -- one cell per attribute; a comma always ends a cell
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/large_memory.h"
#include "support/output.h"
#include "support/two_cores.h"
#include "tables/row_line.h"
#include "tables/table_header.h"
#include "values/record.h"
#include "values/value_store.h"

// One attribute as a header line declares it; the views point into the line.
struct DeclaredAttribute {
  std::string_view piece;        // the text between two commas (or the "(" and the first comma)
  std::string_view name;         // up to the first space after the piece's leading spaces
  std::string_view declaration;  // the rest of the piece after the spaces that follow the name
  std::string type;              // the type text: "int" for a numeric attribute
};

// A header line read into its parts: the name is everything before the first "(" (the whole line
// without one); the text after it is cut into attribute pieces at every comma, and an empty piece
// declares nothing.
struct HeaderLine {
  std::string_view name;
  bool hasOpen = false;
  std::vector<DeclaredAttribute> attributes;
};
HeaderLine ReadHeaderLine(std::string_view headerLine);

class Table;

// Yields the rows of a table in order, from `position` on (for PrintRowsOf).
class RowCursor {
 public:
  explicit RowCursor(const Table& table, size_t position = 0) : table_(&table), next_(position) {}
  inline Row Next();
  void Skip() { ++next_; }  // Next() without the row

 private:
  const Table* table_;
  size_t next_;
};

class Table {
 public:
  // Row-major cells, AttrCount() per row.
  using Cells = std::vector<ValueRef, LargeAllocator<ValueRef>>;

  // One attribute: its name and its type text (tables/table_header.h). A table's attributes are
  // a TableHeader, which holds each distinct attribute once.
  using attrData = AttributeData;

  // A table without rows, declared by `headerLine`.
  explicit Table(std::string_view headerLine);
  // The same, from a header line already read into its parts.
  explicit Table(const HeaderLine& header);
  // A table without rows with the given attributes and name (a plain list of attrData reads as
  // a header too).
  Table(TableHeader header, std::string name);

  // Parses a row line into new values from `store` and appends the row.
  void AppendRowLine(std::string_view line, ValueStore& store);
  // addRow for each line of `lines`, every one ending with "\n" (and an optional "\r" before
  // it), each row then echoed to `echo` (if any) as PrintRowAt writes it. Large runs are split
  // between two threads; the second creates its values in store.Second().
  void AddRowLines(std::string_view lines, ValueStore& store, Output* echo,
                   const WorkTuning& tuning = kDefaultWorkTuning);

  // Writes the header line, then one line per row.
  void PrintTable(Output& out, const WorkTuning& tuning = kDefaultWorkTuning) const;
  void PrintHeader(Output& out) const;
  void PrintRowAt(size_t position, Output& out) const;
  // Writes the row that `line` gives exactly as PrintTable would print it, without keeping it.
  void PrintRowLine(std::string_view line, Output& out) const;
  // PrintRowLine for each line of `lines`, which are given as for AddRowLines.
  void PrintRowLines(std::string_view lines, Output& out,
                     const WorkTuning& tuning = kDefaultWorkTuning) const;

  // The classic row-at-a-time interface. addRow(line, store) is AppendRowLine.
  void addRow(std::string_view line, ValueStore& store);
  // Appends `record`, which must have one value per attribute, of the attribute's kind.
  void addRow(const Record& record);
  // Sorted insertion without duplicates: `record` goes in front of the first row that it is not
  // greater than, or at the end; it is dropped when it equals that row.
  void addRowExtra(const Record& record);
  // The position of the first attribute named exactly `name`, or -1.
  int GetAttrIndex(std::string_view name) const { return FirstNamed(header_, name); }
  static int FirstNamed(const TableHeader& header, std::string_view name);
  std::string GetTableName() const { return name_; }
  std::vector<attrData> GetHeader() const { return header_.ToVector(); }
  // A copy of the row at `position`, which must be below RowNumber().
  Record GetRow(int64_t position) const { return Record(RowAt(static_cast<size_t>(position))); }
  int64_t RowNumber() const { return static_cast<int64_t>(rowCount_); }

  // Gives the table the name `name` and the first AttrCount() of `names` as attribute names
  // (surplus names are ignored). Returns false, leaving the table unchanged, when `names` holds
  // fewer names than the table has attributes.
  [[nodiscard]] bool RenameTable(std::string_view name, std::span<const std::string_view> names);
  // The same for a rename target given as text, "T(x, y)"; false also when it has no "(".
  // Reading the text takes the query reader, so this and FilteredTable are defined a layer up,
  // with the classic interface (eval/database.cpp).
  [[nodiscard]] bool RenameTable(std::string_view target);

  // The rows that satisfy `condition`, given as text, in this table's order, under this table's
  // name and attributes. Throws QueryError when a row reaches a piece of the condition that
  // cannot be evaluated. The program selects through the kernel in row_algorithms.h with the
  // condition nodes of its query; this entry reads a condition text of its own, for the tests
  // and fuzz targets that check the compiled conditions against a row-at-a-time reading.
  Table FilteredTable(std::string_view condition) const;

  // A row line of a run whose echo differs from the line up to its "\n": its row is printed
  // instead, or, for a line that prints as it reads but ends with CR LF, the CR is left out.
  struct EchoFix {
    size_t lineStart, lineEnd;  // the line without its line end, as offsets in the run
    size_t row;                 // the row's number within the run
    bool printsAsRead;
  };

  // Flat access for the operators.
  const std::string& Name() const { return name_; }
  const TableHeader& Header() const { return header_; }
  size_t AttrCount() const { return attrCount_; }
  size_t RowCount() const { return rowCount_; }
  Row RowAt(size_t position) const {
    return {cells_.data() + position * attrCount_, attrCount_};
  }
  void ReserveRows(size_t rows) { cells_.reserve(rows * attrCount_); }
  void AppendRow(Row cells);
  // Inserts a row in front of row `position` (at the end when it is RowCount()).
  void InsertRow(size_t position, Row cells);
  void AppendJoined(Row left, Row right);
  // Appends the cells of `row` at `columns`, in that order (one per attribute of this table).
  void AppendPicked(Row row, std::span<const int> columns);
  // Appends the cells of `row` at columnOf(0), columnOf(1), ..., one per attribute of this table.
  template <typename ColumnOf>
  void AppendGathered(Row row, ColumnOf columnOf) {
    const size_t start = cells_.size();
    cells_.resize(start + attrCount_);
    for (size_t j = 0; j < attrCount_; ++j) cells_[start + j] = row[columnOf(j)];
    ++rowCount_;
  }

 private:
  std::string name_;
  TableHeader header_;
  size_t attrCount_ = 0;  // header_.size(), asked for every row
  // Per attribute, 1 where numeric: asked for every cell that is read, so kept apart from the
  // type texts.
  std::vector<uint8_t> numeric_;
  void NoteKinds();
  // Parses a row line into values from `store`, appended to `cells`; true when the line is
  // exactly what PrintRow writes for the row (its line end aside).
  bool ParseRow(std::string_view line, ValueStore& store, Cells& cells) const;
  // Parses each line of `lines` (given as for AddRowLines) as ParseRow does; returns how many.
  // Each line whose echo is not its own bytes up to "\n" is noted in `fixes` (if given), at
  // `offset` plus its place in `lines`.
  size_t ParseRowLines(std::string_view lines, size_t offset, ValueStore& store, Cells& cells,
                       std::vector<EchoFix>* fixes) const;
  // True when `line` is exactly what PrintRowLine writes for it (its line end aside).
  bool LinePrintsAsRead(std::string_view line) const;

  Cells cells_;
  size_t rowCount_ = 0;  // kept apart so that rows without attributes still count
};

Row RowCursor::Next() { return table_->RowAt(next_++); }

// The header line of a table as it prints, without its line end: R(a int, b char(10)). Every
// header that the program or a tool shows is written by it.
void WriteHeaderLine(std::string_view name, const TableHeader& header, Output& out);
std::string HeaderLineText(std::string_view name, const TableHeader& header);
