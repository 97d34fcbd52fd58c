// Positions in a document as the Language Server Protocol counts them (0-based lines, UTF-16
// code units within a line) against the byte offsets the checker works in.
#pragma once

#include <cstddef>
#include <string_view>

#include "lsp/bounded_json.h"

// Where line `line` (0-based) of `text` begins, or npos past the last line.
size_t LineStart(std::string_view text, size_t line);

// Byte offset of a position (line, UTF-16 character), clamped to the line and to the text.
size_t OffsetOf(std::string_view text, size_t line, size_t character);

// UTF-16 units between the start of a line and a byte of it.
size_t UnitsTo(std::string_view text, size_t lineStart, size_t offset);

Json Position(size_t line, size_t character);

// The LSP range of bytes [column, column + length) of 1-based `line`, whose start is `lineStart`.
Json RangeOnLine(std::string_view text, size_t line, size_t lineStart, size_t column,
                 size_t length);

// Finds line starts for increasing line numbers with one walk over the text.
class LineWalker {
 public:
  explicit LineWalker(std::string_view text) : text_(text) {}
  size_t StartOf(size_t line);  // 1-based; npos past the end

 private:
  std::string_view text_;
  size_t line_ = 1, at_ = 0;
};
