/*
 * Opens an input either as a stdio handle on a regular file or as one block of bytes in memory,
 * and answers later requests from whichever it holds. Anything that is not a regular file goes
 * through ReadAll, whose loop alternates a bounded wait with a read until the end of the stream.
 * Open has to succeed first: before that, the check and the line and SQL requests give empty
 * results. Failures come back as empty optionals or false, with a reason text only for a time-out
 * or exhausted memory.
 */
#include "check/input_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "check/machine_formats.h"
#include "support/out_of_memory.h"

namespace {

constexpr int kWaitNoticeMilliseconds = 2000;

// Waits until `fd` has bytes or its end; false when the timeout passed first. A wait longer than
// a moment is said on standard error, once per stream.
bool WaitForBytes(int fd, const std::string& name, StreamWait wait, bool& told) {
  // The clock starts anew on each call, so the timeout limits one silence and not the whole read;
  // `told` belongs to the caller and outlives the call.
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    const long waited = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
    long slice = -1;  // milliseconds of this poll; -1: no end
    if (!told) slice = std::max(0L, kWaitNoticeMilliseconds - waited);
    if (wait.timeoutSeconds > 0) {
      const long left = std::max(0L, wait.timeoutSeconds * 1000L - waited);
      if (left == 0) return false;
      // With a timeout of 5 seconds the first poll lasts 2000 ms, the notice is given, and the
      // next lasts the remaining 3000 ms.
      slice = slice < 0 ? left : std::min(slice, left);
    }
    pollfd wanted{fd, POLLIN, 0};
    const int ready = poll(&wanted, 1, static_cast<int>(std::min(slice, long{INT32_MAX})));
    if (ready > 0) return true;
    // An interrupted poll goes round again with `waited` recomputed, so signals do not lengthen
    // the timeout.
    if (ready < 0 && errno != EINTR) return true;  // the read that follows says what is wrong
    if (ready == 0 && !told && waited + slice >= kWaitNoticeMilliseconds) {
      told = true;
      ComplainOfCheck("waiting for " + name + " to be written",
               wait.timeoutSeconds > 0 ? std::string_view() : "; --timeout=SECONDS gives up");
    }
  }
}

std::optional<FileBytes> ReadAllUnguarded(const std::string& path, StreamWait wait,
                                          std::string_view& unreadable) {
  // A FIFO is opened without waiting for its writer, so that the wait below can be bounded.
  const bool standardInput = path == "-";
  const int fd =
      standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct FdCloser {
    int fd;
    bool owned;
    ~FdCloser() {
      if (owned) close(fd);
    }
  } closer{fd, !standardInput};
  struct stat info {};
  // Opening a directory for reading can succeed, so it is turned away here.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  const bool stream = !S_ISREG(info.st_mode);
  const std::string name = standardInput ? "standard input" : path;
  size_t capacity = stream ? 0 : static_cast<size_t>(std::max<off_t>(info.st_size, 0));
  // The extra byte lets a file of 100000 bytes fit in 100001, so the read that finds the end still
  // has room and nothing is doubled.
  capacity = std::max<size_t>(capacity + 1, size_t{1} << 16);
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  size_t size = 0;
  bool told = false;
  while (true) {
    if (stream && !WaitForBytes(fd, name, wait, told)) {
      unreadable = kTimedOut;
      return std::nullopt;
    }
    const ssize_t got = read(fd, data.get() + size, capacity - size);
    // A descriptor with nothing to read yet returns to the wait above; this is not the end of the
    // stream.
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;  // the end
    size += static_cast<size_t>(got);
    // A full buffer must grow before the next read: a read of zero bytes returns 0 and would pass
    // for the end.
    if (size < capacity) continue;
    // A pipe, or a file that grew: double the room.
    auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
    std::copy(data.get(), data.get() + size, larger.get());
    data = std::move(larger);
    capacity *= 2;
  }
  return FileBytes(std::move(data), size);
}

}  // namespace

void ComplainOfCheck(std::string_view text, std::string_view more) {
  std::fputs("relalg-check: ", stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fwrite(more.data(), 1, more.size(), stderr);
  std::fputc('\n', stderr);
}

std::optional<FileBytes> ReadAll(const std::string& path, StreamWait wait,
                                 std::string_view& unreadable) {
  unreadable = {};
  std::optional<FileBytes> bytes;
  // Bytes gathered before memory ran out are not returned.
  if (!RanOutOfMemory([&] { bytes = ReadAllUnguarded(path, wait, unreadable); })) return bytes;
  unreadable = kNoMemory;
  return std::nullopt;
}

bool InputSource::Open(const std::string& path, StreamWait wait, std::string_view& unreadable) {
  unreadable = {};
  std::error_code error;
  // The error_code overload does not throw; a path that cannot be examined falls through to
  // ReadAll, which reports the failure.
  if (path != "-" && std::filesystem::is_regular_file(path, error)) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    return file_ != nullptr;
  }
  bytes_ = ReadAll(path, wait, unreadable);
  return bytes_.has_value();
}

std::optional<CheckResult> InputSource::Check(const CheckRequest& request) {
  if (file_) return CheckFile(file_.get(), request);
  if (bytes_) return CheckInput(bytes_->View(), request);
  return std::nullopt;
}

std::map<size_t, std::string> InputSource::FindingLines(const std::vector<Finding>& findings) {
  // The `::` is needed because the member's name hides the free function.
  if (file_) return ::FindingLines(file_.get(), findings);
  if (bytes_) return ::FindingLines(bytes_->View(), findings);
  return {};
}

std::map<size_t, std::string> InputSource::ReportLines(const std::vector<Finding>& findings) {
  if (bytes_) return FindingLinesIn(bytes_->View(), findings);
  return FindingLines(findings);
}

std::string InputSource::SqlText(const SqlOption& sql, std::string_view name) {
  if (file_) return sql.ViewOfFile(file_.get(), name);
  if (bytes_) return sql.ViewOf(bytes_->View(), name);
  return {};
}
