#include "query/argument_split.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

uint32_t Position(size_t k) { return static_cast<uint32_t>(k); }

// How many of `positions` (in rising order) lie before `position`.
size_t CountBefore(const std::vector<uint32_t>& positions, size_t position) {
  return static_cast<size_t>(std::lower_bound(positions.begin(), positions.end(), position) -
                             positions.begin());
}

// The positions of the bytes a scan counts, in text order.
struct Marks {
  const std::vector<uint32_t>& commas;
  const std::vector<uint32_t>& opens;
  const std::vector<uint32_t>& closes;
  const std::vector<uint32_t>& quotes;
};

// Calls visit(depth) for each comma, in text order, with the depth that a scan counting only the
// parentheses at quote parity `parity` has reached there. It walks the marked positions alone, so
// a long literal between a few marks costs nothing.
constexpr uint32_t kNone = UINT32_MAX;  // past every position: texts are shorter

template <typename Visit>
void ForEachCommaDepth(const Marks& marks, int parity, Visit visit) {
  auto at = [](const std::vector<uint32_t>& positions, size_t i) {
    return i < positions.size() ? positions[i] : kNone;
  };
  size_t open = 0, close = 0, quote = 0;
  int current = 0;
  int32_t depth = 0;
  for (const uint32_t comma : marks.commas) {
    while (true) {
      const uint32_t nextOpen = at(marks.opens, open);
      const uint32_t nextClose = at(marks.closes, close);
      const uint32_t nextQuote = at(marks.quotes, quote);
      const uint32_t next = std::min({nextOpen, nextClose, nextQuote});
      if (next > comma) break;
      if (next == nextOpen) {
        if (current == parity) ++depth;
        ++open;
      } else if (next == nextClose) {
        if (current == parity) --depth;
        ++close;
      } else {
        current ^= 1;
        ++quote;
      }
    }
    visit(depth);
  }
}

// Room for exactly as many positions as the text holds of `c`: a projection list holds tens of
// millions of commas, and an array that grows by doubling would hold up to twice that.
void ReserveFor(std::vector<uint32_t>& positions, std::string_view text, char c) {
  positions.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), c)));
}

}  // namespace

TextIndex::TextIndex(std::string_view text) {
  const bool quoted = text.find('\'') != std::string_view::npos;
  ReserveFor(commas_, text, ',');
  ReserveFor(opens_, text, '(');
  ReserveFor(closes_, text, ')');
  ReserveFor(quotes_, text, '\'');
  int parity = 0;
  uint32_t oddOpens = 0, oddCloses = 0;
  if (quoted) {
    oddOpensBefore_.reserve(opens_.capacity() + 1);
    oddClosesBefore_.reserve(closes_.capacity() + 1);
    oddOpensBefore_.push_back(0);
    oddClosesBefore_.push_back(0);
  }
  for (size_t k = 0; k < text.size(); ++k) {
    switch (text[k]) {
      case ',':
        commas_.push_back(Position(k));
        break;
      case '(':
        opens_.push_back(Position(k));
        if (quoted) oddOpensBefore_.push_back(oddOpens += static_cast<uint32_t>(parity));
        break;
      case ')':
        closes_.push_back(Position(k));
        if (quoted) oddClosesBefore_.push_back(oddCloses += static_cast<uint32_t>(parity));
        break;
      case '\'':
        parity ^= 1;
        quotes_.push_back(Position(k));
        break;
      case ' ':
        if (spaceRunEnds_.empty() || spaceRunEnds_.back() != k) {
          spaceRunBegins_.push_back(Position(k));
          spaceRunEnds_.push_back(Position(k + 1));
        } else {
          ++spaceRunEnds_.back();
        }
        break;
      default:
        break;
    }
  }
  byDepth_[0] = GroupByDepth(0);
  if (quoted) byDepth_[1] = GroupByDepth(1);
}

// Groups the commas by depth, keeping text order within a depth: a counting sort, since the
// depths span at most as many values as the text has parentheses. The depths are counted again
// on each of the sort's passes rather than kept, which would take 4 bytes per comma.
TextIndex::CommasByDepth TextIndex::GroupByDepth(int parity) const {
  const std::vector<uint32_t>& commas = commas_;
  const Marks marks{commas_, opens_, closes_, quotes_};
  CommasByDepth grouped;
  if (commas.empty()) return grouped;
  int32_t lowest = INT32_MAX, highest = INT32_MIN;
  ForEachCommaDepth(marks, parity, [&](int32_t depth) {
    lowest = std::min(lowest, depth);
    highest = std::max(highest, depth);
  });
  grouped.lowest = lowest;
  std::vector<uint32_t>& start = grouped.groupStart;
  start.assign(static_cast<size_t>(highest - lowest) + 2, 0);
  ForEachCommaDepth(marks, parity,
                    [&](int32_t depth) { ++start[static_cast<size_t>(depth - lowest) + 1]; });
  for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  grouped.positions.resize(commas.size());
  // Filled through a copy of the starts, which end as the next group's starts.
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  size_t i = 0;
  ForEachCommaDepth(marks, parity, [&](int32_t depth) {
    grouped.positions[next[static_cast<size_t>(depth - lowest)]++] = commas[i++];
  });
  return grouped;
}

size_t TextIndex::NextIn(const std::vector<uint32_t>& positions, size_t from, size_t end) {
  if (from >= end) return npos;
  auto found = std::lower_bound(positions.begin(), positions.end(), from);
  return found == positions.end() || *found >= end ? npos : *found;
}

size_t TextIndex::NextNonSpace(size_t from, size_t end) const {
  if (from >= end) return npos;
  // The run of spaces that holds `from`, if any, ends at the first non-space byte after it.
  auto run = std::upper_bound(spaceRunBegins_.begin(), spaceRunBegins_.end(), from);
  size_t found = from;
  if (run != spaceRunBegins_.begin()) {
    const size_t runEnd = spaceRunEnds_[static_cast<size_t>(run - spaceRunBegins_.begin()) - 1];
    if (runEnd > from) found = runEnd;
  }
  return found < end ? found : npos;
}

size_t TextIndex::NextSpace(size_t from, size_t end) const {
  if (from >= end) return npos;
  auto run = std::upper_bound(spaceRunEnds_.begin(), spaceRunEnds_.end(), from);
  if (run == spaceRunEnds_.end()) return npos;
  const size_t found =
      std::max<size_t>(from, spaceRunBegins_[static_cast<size_t>(run - spaceRunEnds_.begin())]);
  return found < end ? found : npos;
}

size_t TextIndex::LastClose(size_t begin, size_t end) const {
  const size_t before = CountBefore(closes_, end);
  if (before == 0 || closes_[before - 1] < begin) return npos;
  return closes_[before - 1];
}

int TextIndex::QuoteParity(size_t position) const {
  return static_cast<int>(CountBefore(quotes_, position) & 1);
}

int32_t TextIndex::DepthAt(int c, size_t position) const {
  const size_t opens = CountBefore(opens_, position);
  const size_t closes = CountBefore(closes_, position);
  size_t oddOpens = 0, oddCloses = 0;
  if (!quotes_.empty()) {
    oddOpens = oddOpensBefore_[opens];
    oddCloses = oddClosesBefore_[closes];
  }
  const size_t counted = c == 1 ? oddOpens : opens - oddOpens;
  const size_t closed = c == 1 ? oddCloses : closes - oddCloses;
  return static_cast<int32_t>(counted) - static_cast<int32_t>(closed);
}

size_t TextIndex::SplitComma(size_t from, size_t end) const {
  if (from >= end) return npos;
  // A scan from `from` counts the parentheses whose quote parity equals the parity at `from`;
  // it stops at the first comma after `from` at which its depth is back to where it started.
  const int c = QuoteParity(from);
  const CommasByDepth& commas = byDepth_[c];
  const int64_t group = int64_t{DepthAt(c, from)} - commas.lowest;
  if (group < 0 || static_cast<size_t>(group) + 1 >= commas.groupStart.size()) return npos;
  auto first = commas.positions.begin() + commas.groupStart[static_cast<size_t>(group)];
  auto last = commas.positions.begin() + commas.groupStart[static_cast<size_t>(group) + 1];
  auto found = std::lower_bound(first, last, from);
  if (found == last || *found >= end) return npos;
  return *found;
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
