// LineReader: the input file, one line at a time.
//
// The file is read in large blocks and handed out as views, so loading a table costs no copy per
// line. A line is the bytes up to its "\n", without it; a "\r" right before the "\n" is dropped
// too, so files with CR LF line ends read like files with LF. The last line counts whether or not
// it ends with a line end. Lines may be of any length.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "support/two_cores.h"

// The line-end rule, written once: a line ends at "\n", and a "\r" right before the "\n" belongs
// to the line end, so that CR LF files read like LF files.
//
// The line whose bytes before its "\n" are `withoutNewline`, without the rest of its line end.
inline std::string_view LineContent(std::string_view withoutNewline) {
  if (!withoutNewline.empty() && withoutNewline.back() == '\r') withoutNewline.remove_suffix(1);
  return withoutNewline;
}
// True when an empty line and its line end ("\n" or "\r\n") begin at `position` of `text`.
inline bool EmptyLineAt(std::string_view text, size_t position) {
  return position < text.size() &&
         (text[position] == '\n' ||
          (text[position] == '\r' && position + 1 < text.size() && text[position + 1] == '\n'));
}

class LineReader {
 public:
  // Reads `file`, which the caller opened and closes.
  explicit LineReader(std::FILE* file, const WorkTuning& tuning = kDefaultWorkTuning);
  // Reads the bytes of `data`, which must outlive the reader.
  explicit LineReader(std::string_view data, const WorkTuning& tuning = kDefaultWorkTuning);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Sets `line` to the next line, valid until the next call; false at the end of the input or
  // after a read error.
  bool Next(std::string_view& line);
  // Hands out, as one view, the longest run of complete lines at the front of the unread input that
  // holds no empty line, each line with its "\n" (and a "\r" before it, if any); an empty view
  // when the next line is empty or incomplete in what has been read. At least `wanted` bytes are
  // kept read ahead when the input has them. Next() goes on after the run.
  std::string_view NextLines(size_t wanted);
  // True when reading the file failed before its end.
  bool Failed() const { return failed_; }
  // How many bytes the lines handed out so far took, line ends included.
  size_t Offset() const { return offset_; }
  // The bytes read from the file at a time (WorkTuning::readBlock).
  size_t BlockSize() const { return blockSize_; }
  // The input's size when it is known in advance (a regular file or memory), otherwise 0.
  size_t Size() const { return size_; }

 private:
  bool Refill();

  size_t blockSize_;  // declared first: buffer_ is sized by it
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::string_view pending_;  // bytes read but not yet handed out
  size_t offset_ = 0;
  size_t size_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};
