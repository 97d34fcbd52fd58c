// SpillFile: an unnamed temporary file for a part of the output that is ready before the parts
// in front of it, and the copy of it behind them.
//
// The file is made in the folder of the output file when there is one (so that the copy stays
// on one file system, where the kernel copies without passing the bytes through this process),
// and in the system's temporary folder otherwise. It has no name, so nothing is left behind
// whatever happens to the process.
#pragma once

#include <cstdio>
#include <string>

class SpillFile {
 public:
  // A file beside `outputPath` (empty: standard output), or none (Ok() false).
  explicit SpillFile(const std::string& outputPath);
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  ~SpillFile();

  bool Ok() const { return file_ != nullptr; }
  std::FILE* Get() const { return file_; }
  // Appends everything written to the file to `sink`, whose own buffer must be flushed; true
  // when every byte went.
  bool CopyTo(std::FILE* sink);

 private:
  std::FILE* file_ = nullptr;
};
