// TextIndex and the argument split: how an operator application, or an AND or OR condition, is
// cut into its two arguments.
//
// The split scans from just after the first "(" with a depth count and a quote flag: "(" and ")"
// count only while the flag is off, every "'" flips it, and the first "," met at depth 0 (whatever
// the flag) separates the arguments. Done naively, a query nested n deep is scanned again at every
// level, n^2 work. TextIndex reads the text once instead: the flag at a position is the parity of
// the quotes since the scan's start, so the depth at any comma follows from two prefix sums, and
// the split comma of any piece is found by a binary search. Every other position search the
// evaluator needs (next "(", next ",", next space or non-space, last ")") is a binary search in
// the positions of those bytes. The index holds 4 bytes per comma, 4 more for each quote parity
// that occurs, 4 per parenthesis (8 with quotes) and up to 4 more per parity for the depth groups,
// 4 per quote and 8 per run of spaces, and nothing for other bytes: a projection list costs 4
// bytes per byte of query (6 with quotes), a long literal next to nothing.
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
  size_t NextOpen(size_t from, size_t end) const { return NextIn(opens_, from, end); }
  size_t NextComma(size_t from, size_t end) const { return NextIn(commas_, from, end); }
  // The first position in [from, end) holding a byte other than " " (or holding " "), or npos.
  size_t NextNonSpace(size_t from, size_t end) const;
  size_t NextSpace(size_t from, size_t end) const;
  // The last position in [begin, end) holding ")", or npos.
  size_t LastClose(size_t begin, size_t end) const;
  // How many "," and "(" the text holds.
  size_t CommaCount() const { return commas_.size(); }
  size_t OpenCount() const { return opens_.size(); }
  // The comma at which a split scan that starts at `from` (depth 0, quote flag off) stops, if it
  // lies before `end`; otherwise npos.
  size_t SplitComma(size_t from, size_t end) const;

 private:
  // The commas of one quote parity grouped by their depth: positions in text order within a
  // depth, the depths in rising order.
  struct CommasByDepth {
    int32_t lowest = 0;
    std::vector<uint32_t> groupStart;  // [d - lowest]: where depth d's commas start; one more
    std::vector<uint32_t> positions;
  };
  static size_t NextIn(const std::vector<uint32_t>& positions, size_t from, size_t end);
  // The commas grouped by the depth a scan of quote parity `parity` counts at them.
  CommasByDepth GroupByDepth(int parity) const;
  int QuoteParity(size_t position) const;
  // The depth a scan of quote parity c has reached at `position`, counted from the text's start.
  int32_t DepthAt(int c, size_t position) const;

  // Where each byte of interest stands, in text order: the index keeps positions of the few
  // bytes a split looks at rather than a table entry for every byte, so that it costs a few
  // bytes per comma, parenthesis or quote and nothing for the bytes between them.
  std::vector<uint32_t> opens_, closes_, commas_, quotes_;
  std::vector<uint32_t> spaceRunBegins_, spaceRunEnds_;  // maximal runs of " "
  // [i]: how many of the first i "(" (or ")") stand at odd quote parity; empty without quotes.
  std::vector<uint32_t> oddOpensBefore_, oddClosesBefore_;
  // The commas grouped by the depth a scan of parity c counts at them; [1] only with quotes.
  CommasByDepth byDepth_[2];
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
