// TextSpan: where a piece stands in a text, as byte offsets [begin, end).
//
// Offsets are 32-bit, which keeps the nodes of a deeply nested query small; texts that are read
// piece by piece are shorter than 4 GiB (a longer query is one piece that nothing can split).
#pragma once

#include <cstddef>
#include <cstdint>

struct TextSpan {
  uint32_t begin = 0;
  uint32_t end = 0;

  TextSpan() = default;
  TextSpan(size_t first, size_t last)
      : begin(static_cast<uint32_t>(first)), end(static_cast<uint32_t>(last)) {}
  size_t size() const { return end - begin; }
  bool operator==(const TextSpan&) const = default;
};
