// How relalg-check reads the files it is given (an INPUT, a model answer, a report), written
// once: a regular file stays on disk and is read from its start for each pass over it (the check,
// then the lines its findings show), so that a large input is never held whole; anything else
// (standard input, a pipe, a FIFO) is read once into memory, waiting for a stream's bytes no
// longer than --timeout allows and saying on standard error when the wait is long.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/checker.h"
#include "check/finding.h"
#include "check/sql_view.h"

// Said after a file's name when it cannot be read because memory ran out, or a stream kept
// silent past --timeout.
inline constexpr std::string_view kNoMemory = ": not enough memory";
inline constexpr std::string_view kTimedOut = ": nothing came in time (--timeout)";

// Says `text` and `more` on standard error after "relalg-check: ".
void ComplainOfCheck(std::string_view text, std::string_view more = {});

// How long a stream may keep the run waiting for its next bytes before it gives up (0: as long as
// it takes).
struct StreamWait {
  int timeoutSeconds = 0;
};

// The bytes of a file, held without copies: a large input is read once into memory that is not
// cleared first.
class FileBytes {
 public:
  FileBytes(std::unique_ptr<char[]> data, size_t size) : data_(std::move(data)), size_(size) {}
  std::string_view View() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_;
};

// The whole contents of `path` ("-" for standard input), read once; empty when it cannot be read,
// with `unreadable` saying why when the name alone does not (kNoMemory, kTimedOut).
std::optional<FileBytes> ReadAll(const std::string& path, StreamWait wait,
                                 std::string_view& unreadable);

// One file to check, opened as the comment at the top says.
class InputSource {
 public:
  // False when `path` cannot be opened or read, with `unreadable` as for ReadAll.
  bool Open(const std::string& path, StreamWait wait, std::string_view& unreadable);

  // CheckFile or CheckInput over what Open found; empty on a read error.
  std::optional<CheckResult> Check(const CheckRequest& request);

  // The lines `findings` point at, for FormatFindings.
  std::map<size_t, std::string> FindingLines(const std::vector<Finding>& findings);
  // The same for the machine formats, which take the lines of a text held in memory by their own
  // rule (a carriage return before the end of the text is left out too).
  std::map<size_t, std::string> ReportLines(const std::vector<Finding>& findings);
  // The text --sql prints after the findings (empty without it).
  std::string SqlText(const SqlOption& sql, std::string_view name);

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
  std::optional<FileBytes> bytes_;
};
