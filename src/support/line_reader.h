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

class LineReader {
 public:
  // Reads `file`, which the caller opened and closes.
  explicit LineReader(std::FILE* file);
  // Reads the bytes of `data`, which must outlive the reader.
  explicit LineReader(std::string_view data);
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
  // The input's size when it is known in advance (a regular file or memory), otherwise 0.
  size_t Size() const { return size_; }

 private:
  bool Refill();

  size_t blockSize_ = CurrentWorkTuning().readBlock;  // declared first: buffer_ is sized by it
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::string_view pending_;  // bytes read but not yet handed out
  size_t offset_ = 0;
  size_t size_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};
