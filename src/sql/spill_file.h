// SpillFile: an unnamed temporary file for a part of the output that is ready before the parts
// in front of it, and the copy of it behind them.
//
// The file is made in the folder of the output file when there is one (so that the copy stays
// on one file system, where the kernel copies without passing the bytes through this process),
// and in the system's temporary folder otherwise. It has no name, so nothing is left behind
// whatever happens to the process, until it may become the output file itself (ReplaceOutput).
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
  // True when the file is in the folder of the output file and may become it: the output is
  // missing, or a regular file of this user's with no other name (not a link, a pipe or a
  // device), which ReplaceOutput can put the file in the place of.
  bool CanBecomeOutput() const { return canBecomeOutput_; }
  // Gives the file the output's name, in place of the file there, with the permissions that
  // writing over that file would have kept (or a new file gets); false when it cannot.
  bool ReplaceOutput();
  // Appends what was written to the file from byte `from` on to `sink`; true when every byte
  // went.
  bool CopyTo(std::FILE* sink, long from);

 private:
  std::FILE* file_ = nullptr;
  std::string outputPath_;
  bool canBecomeOutput_ = false;
  // The permissions the output gets; only where the file can take the output's place.
  [[maybe_unused]] unsigned outputMode_ = 0;
};
