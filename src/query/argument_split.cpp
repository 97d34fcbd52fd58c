#include "query/argument_split.h"

#include <algorithm>

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// next[k] = the first position >= k whose byte satisfies `match`, or kNone.
template <typename Match>
std::vector<uint32_t> NextPositions(std::string_view text, Match match) {
  std::vector<uint32_t> next(text.size() + 1);
  uint32_t found = kNone;
  next[text.size()] = kNone;
  for (size_t k = text.size(); k-- > 0;) {
    if (match(text[k])) found = static_cast<uint32_t>(k);
    next[k] = found;
  }
  return next;
}

}  // namespace

// Orders the commas by depth, keeping position order within a depth: a counting sort, since the
// depths span at most as many values as the text has parentheses.
void TextIndex::SortByDepth(std::vector<Comma>& commas) {
  if (commas.empty()) return;
  int32_t lowest = commas.front().depth, highest = lowest;
  for (const Comma& comma : commas) {
    lowest = std::min(lowest, comma.depth);
    highest = std::max(highest, comma.depth);
  }
  std::vector<uint32_t> start(static_cast<size_t>(highest - lowest) + 2, 0);
  for (const Comma& comma : commas) ++start[static_cast<size_t>(comma.depth - lowest) + 1];
  for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  std::vector<Comma> sorted(commas.size());
  for (const Comma& comma : commas)
    sorted[start[static_cast<size_t>(comma.depth - lowest)]++] = comma;
  commas.swap(sorted);
}

TextIndex::TextIndex(std::string_view text)
    : nextOpen_(NextPositions(text, [](char c) { return c == '('; })),
      nextComma_(NextPositions(text, [](char c) { return c == ','; })),
      nextNonSpace_(NextPositions(text, [](char c) { return c != ' '; })),
      nextSpace_(NextPositions(text, [](char c) { return c == ' '; })) {
  size_t n = text.size();
  lastCloseBefore_.resize(n + 1);
  quoteParity_.resize(n + 1);
  depth_[0].resize(n + 1);
  depth_[1].resize(n + 1);
  uint32_t lastClose = kNone;
  uint8_t parity = 0;
  int32_t depth[2] = {0, 0};
  for (size_t k = 0;; ++k) {
    lastCloseBefore_[k] = lastClose;
    quoteParity_[k] = parity;
    depth_[0][k] = depth[0];
    depth_[1][k] = depth[1];
    if (k == n) break;
    char c = text[k];
    if (c == ',') {
      commas_[0].push_back({depth[0], static_cast<uint32_t>(k)});
      commas_[1].push_back({depth[1], static_cast<uint32_t>(k)});
    } else if (c == '(') {
      ++depth[parity];
      ++openCount_;
    } else if (c == ')') {
      --depth[parity];
      lastClose = static_cast<uint32_t>(k);
    } else if (c == '\'') {
      parity ^= 1;
    }
  }
  for (auto& commas : commas_) SortByDepth(commas);
}

size_t TextIndex::Bounded(const std::vector<uint32_t>& next, size_t from, size_t end) const {
  if (from >= end) return npos;
  uint32_t found = next[from];
  return found == kNone || found >= end ? npos : found;
}

size_t TextIndex::LastClose(size_t begin, size_t end) const {
  uint32_t found = lastCloseBefore_[end];
  return found == kNone || found < begin ? npos : found;
}

size_t TextIndex::SplitComma(size_t from, size_t end) const {
  if (from >= end) return npos;
  // A scan from `from` counts the parentheses whose quote parity equals the parity at `from`;
  // its depth at a comma k is depth_[c][k] - depth_[c][from].
  const int c = quoteParity_[from];
  const int32_t depth = depth_[c][from];
  const auto& commas = commas_[c];
  auto it =
      std::lower_bound(commas.begin(), commas.end(), Comma{depth, static_cast<uint32_t>(from)},
                       [](const Comma& a, const Comma& b) {
                         return a.depth != b.depth ? a.depth < b.depth : a.position < b.position;
                       });
  if (it == commas.end() || it->depth != depth || it->position >= end) return npos;
  return it->position;
}

std::optional<ArgumentSplit> SplitArguments(const TextIndex& index, size_t begin, size_t open,
                                            size_t end) {
  size_t scanFrom = open == TextIndex::npos ? begin : open + 1;
  size_t comma = index.SplitComma(scanFrom, end);
  if (comma == TextIndex::npos) return std::nullopt;
  size_t secondBegin = index.NextNonSpace(comma + 1, end);
  if (secondBegin == TextIndex::npos) return std::nullopt;
  size_t firstBegin = index.NextNonSpace(scanFrom, comma);
  if (firstBegin == TextIndex::npos) firstBegin = comma;
  size_t close = index.LastClose(secondBegin, end);
  size_t secondEnd = close == TextIndex::npos ? end : close;
  return ArgumentSplit{firstBegin, comma, secondBegin, secondEnd};
}
