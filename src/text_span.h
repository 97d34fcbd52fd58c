// TextSpan: where a piece stands in a text, as byte offsets [begin, end).
#pragma once

#include <cstddef>

struct TextSpan {
  size_t begin = 0;
  size_t end = 0;
  size_t size() const { return end - begin; }
  bool operator==(const TextSpan&) const = default;
};
