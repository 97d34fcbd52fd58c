// TextIndex and the argument split: how an operator application, or an AND or OR condition, is
// cut into its two arguments.
//
// The split scans from just after the first "(" with a depth count and a quote flag: "(" and ")"
// count only while the flag is off, every "'" flips it, and the first "," met at depth 0 (whatever
// the flag) separates the arguments. Done naively, a query nested n deep is scanned again at every
// level, n^2 work. TextIndex reads the text once instead: the flag at a position is the parity of
// the quotes since the scan's start, so the depth at any comma follows from two prefix sums, and
// the split comma of any piece is found by a binary search. Every other position search the
// evaluator needs (next "(", next ",", next space or non-space, last ")") is a table lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class TextIndex {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);
  // Texts must be shorter than 4 GiB.
  static constexpr size_t kMaxLength = UINT32_MAX - 1;

  // Indexes `text`, which must outlive the index and be at most kMaxLength bytes long.
  explicit TextIndex(std::string_view text);

  // The first position in [from, end) holding "(" (or ","), or npos.
  size_t NextOpen(size_t from, size_t end) const { return Bounded(nextOpen_, from, end); }
  size_t NextComma(size_t from, size_t end) const { return Bounded(nextComma_, from, end); }
  // The first position in [from, end) holding a byte other than " " (or holding " "), or npos.
  size_t NextNonSpace(size_t from, size_t end) const { return Bounded(nextNonSpace_, from, end); }
  size_t NextSpace(size_t from, size_t end) const { return Bounded(nextSpace_, from, end); }
  // The last position in [begin, end) holding ")", or npos.
  size_t LastClose(size_t begin, size_t end) const;
  // How many "," and "(" the text holds.
  size_t CommaCount() const { return commas_[0].size(); }
  size_t OpenCount() const { return openCount_; }
  // The comma at which a split scan that starts at `from` (depth 0, quote flag off) stops, if it
  // lies before `end`; otherwise npos.
  size_t SplitComma(size_t from, size_t end) const;

 private:
  struct Comma {
    int32_t depth;
    uint32_t position;
  };
  size_t Bounded(const std::vector<uint32_t>& next, size_t from, size_t end) const;
  static void SortByDepth(std::vector<Comma>& commas);

  std::vector<uint32_t> nextOpen_, nextComma_, nextNonSpace_, nextSpace_;
  std::vector<uint32_t> lastCloseBefore_;  // [k]: the last ")" before k, or UINT32_MAX
  std::vector<uint8_t> quoteParity_;       // [k]: parity of the quotes before k
  // [c][k]: the depth change of the parentheses before k that a scan whose quote flag is off at
  // the positions of parity c counts.
  std::vector<int32_t> depth_[2];
  // Every comma with its depth for scans of parity c, sorted by (depth, position).
  std::vector<Comma> commas_[2];
  size_t openCount_ = 0;
};

// The two argument texts of an application, as positions into the indexed text. The first runs
// from its first non-space byte up to the split comma; the second from the first non-space byte
// after the comma up to the last ")" of the piece (or the piece's end when no ")" follows).
struct ArgumentSplit {
  size_t firstBegin, firstEnd, secondBegin, secondEnd;
};

// Splits the piece [begin, end) whose first "(" stands at `open` (npos when it has none, so that
// the scan starts at `begin`). Empty when no comma stands at depth 0 or only spaces follow it.
std::optional<ArgumentSplit> SplitArguments(const TextIndex& index, size_t begin, size_t open,
                                            size_t end);
