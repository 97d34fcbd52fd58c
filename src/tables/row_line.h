// Row lines: how a cell is read, how a row prints, and which lines print exactly as they read.
//
// These three belong together. Echoing a large table copies every row line that already reads
// exactly as its row prints, and prints only the others; that shortcut is right only while the
// test "prints as read" agrees with the printer. Both are here, next to the grammar they rest on,
// so that a change to how a value prints is made in this one file (and tests/parsing_test.cpp
// checks that the two agree on every form of cell).
//
//   row line   1,'x'   one cell per attribute; a comma always ends a cell, but the search for a
//                      cell's end begins one past its start, so its first byte never ends it; a
//                      line that runs out early gives empty cells for the remaining attributes
//   numeric    read as the C library's atoi reads (ReadInteger); prints as the number in decimal
//   textual    with two quotes or more, the text from the first quote to the last (quotes
//              included) is the quoted form; otherwise the text after the only quote, or the
//              whole cell, is quoted; prints as its quoted form
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/large_memory.h"
#include "support/output.h"
#include "values/record.h"
#include "values/value_store.h"

// Calls visit(i, cell) for the cell of each attribute i of a row line. Returns where the cell
// after the last attribute's would begin: a value below line.size() means the line holds surplus
// cells.
template <typename Visit>
size_t ForEachCell(std::string_view line, size_t attributes, Visit visit) {
  size_t start = 0;
  for (size_t i = 0; i < attributes; ++i) {
    std::string_view cell;
    size_t end = std::string_view::npos;
    if (start < line.size()) {
      end = line.find(',', start + 1);
      cell = line.substr(start, end == std::string_view::npos ? end : end - start);
    }
    visit(i, cell);
    start = end == std::string_view::npos ? line.size() : end + 1;
  }
  return start;
}

// The form of one cell as written, for tools that explain a file and for the echo.
enum class CellForm : uint8_t {
  kPlainNumber,   // numeric, exactly as the number prints
  kOtherNumber,   // numeric, read by atoi but printed otherwise (a "+", spaces, zeros, a tail...)
  kQuoted,        // textual, exactly the quoted form: a quote first and last
  kQuotesInside,  // textual, two quotes or more, not both at the ends: the text between them
  kOneQuote,      // textual, one quote: the text after it
  kUnquoted,      // textual, no quote: the whole cell
};
CellForm FormOfCell(std::string_view cell, bool numeric);
// True for the forms that print exactly as they read.
constexpr bool PrintsAsRead(CellForm form) {
  return form == CellForm::kPlainNumber || form == CellForm::kQuoted;
}

// Reads a cell of a row line into a value from `store`; `printsAsRead` becomes false when the
// value does not print as the cell reads.
ValueRef ReadCell(std::string_view cell, bool numeric, ValueStore& store, bool& printsAsRead);

// Writes the printed form of a value, and of a row: its values separated by "," and a line end
// (a row without values is an empty line). Every table prints its rows with it.
void PrintCell(const Value& value, Output& out);
void PrintRow(Row row, Output& out);

// The kinds of the attributes of a table, 1 where numeric, as row lines are read by.
using AttributeKinds = std::vector<uint8_t>;

// Reads a row line into values from `store`, appended to `cells`; true when the line is exactly
// what PrintRow writes for the row (its line end aside).
bool ReadRowLine(std::string_view line, const AttributeKinds& kinds, ValueStore& store,
                 std::vector<ValueRef, LargeAllocator<ValueRef>>& cells);
// True when `line` is exactly what PrintRowLine writes for it, without reading values.
bool RowLinePrintsAsRead(std::string_view line, const AttributeKinds& kinds);
// Writes the row that `line` gives exactly as PrintRow would print it, without keeping values.
void PrintRowLine(std::string_view line, const AttributeKinds& kinds, Output& out);
