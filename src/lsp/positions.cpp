/*
 * Converts between byte offsets in UTF-8 text and positions counted in UTF-16 units. Both
 * directions step through a line one encoded character at a time, taking its width from the lead
 * byte. LineWalker remembers where it stopped, so ascending requests share one pass over the text.
 */
#include "lsp/positions.h"

#include <algorithm>
#include <cstring>

namespace {

size_t LineEnd(std::string_view text, size_t start) {
  size_t end = text.find('\n', start);
  return end == std::string_view::npos ? text.size() : end;
}

// The bytes of a UTF-8 sequence led by `lead`, and how many UTF-16 code units it makes.
size_t SequenceBytes(unsigned char lead) {
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

size_t LineStart(std::string_view text, size_t line) {
  size_t at = 0;
  for (size_t i = 0; i < line; ++i) {
    const void* end = std::memchr(text.data() + at, '\n', text.size() - at);
    if (end == nullptr) return std::string_view::npos;
    at = static_cast<size_t>(static_cast<const char*>(end) - text.data()) + 1;
  }
  return at;
}

size_t OffsetOf(std::string_view text, size_t line, size_t character) {
  size_t start = LineStart(text, line);
  if (start == std::string_view::npos) return text.size();
  size_t end = LineEnd(text, start);
  size_t at = start, units = 0;
  while (at < end && units < character) {
    // A sequence cut short by the end of the line is trimmed to the bytes left, so `at` cannot
    // pass `end`. A four-byte character adds two units at once, so character 1 of a line starting
    // with one gives byte 4.
    size_t bytes = std::min(SequenceBytes(static_cast<unsigned char>(text[at])), end - at);
    units += bytes == 4 ? 2 : 1;
    at += bytes;
  }
  return at;
}

size_t UnitsTo(std::string_view text, size_t lineStart, size_t offset) {
  size_t units = 0;
  for (size_t at = lineStart; at < offset && at < text.size();) {
    size_t bytes = SequenceBytes(static_cast<unsigned char>(text[at]));
    units += bytes == 4 ? 2 : 1;
    at += bytes;
  }
  return units;
}

Json Position(size_t line, size_t character) {
  return Json{{"line", line}, {"character", character}};
}

Json RangeOnLine(std::string_view text, size_t line, size_t lineStart, size_t column,
                 size_t length) {
  size_t end = lineStart == std::string_view::npos ? 0 : LineEnd(text, lineStart);
  // `column` is 1-based and both ends stop at the line's end: with lineStart 10, column 3, length
  // 4 and a line ending at 14, the range is 12 to 14.
  size_t from = lineStart == std::string_view::npos ? 0 : std::min(lineStart + column - 1, end);
  size_t to = lineStart == std::string_view::npos ? 0 : std::min(from + length, end);
  size_t start = lineStart == std::string_view::npos ? 0 : lineStart;
  return Json{{"start", Position(line - 1, UnitsTo(text, start, from))},
              {"end", Position(line - 1, UnitsTo(text, start, to))}};
}

size_t LineWalker::StartOf(size_t line) {
  if (line < line_) {
    line_ = 1;
    at_ = 0;
  }
  while (line_ < line && at_ != std::string_view::npos) {
    size_t end = text_.find('\n', at_);
    at_ = end == std::string_view::npos ? std::string_view::npos : end + 1;
    ++line_;
  }
  return at_;
}
