#include "sql/spill_file.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#define RELALG_KERNEL_COPY 1
#endif

namespace {

#ifdef RELALG_KERNEL_COPY
// An unnamed file in the folder of `path`, or nullptr where the file system offers none.
std::FILE* UnnamedFileBeside(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  const int descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, "w+b");
  if (file == nullptr) close(descriptor);
  return file;
}

// Copies the bytes of `from` from `offset` to `size` to `to`'s current offset in the kernel: between
// files with copy_file_range, into a pipe with sendfile. False when neither applies (nothing
// copied) or the copy failed after it began (`begun` set).
bool KernelCopy(int from, int to, off_t offset, off_t size, bool& begun) {
  begun = false;
  bool betweenFiles = true;
  while (offset < size) {
    const size_t rest = static_cast<size_t>(size - offset);
    ssize_t copied = betweenFiles ? copy_file_range(from, &offset, to, nullptr, rest, 0) : -1;
    if (copied < 0 && betweenFiles && !begun) betweenFiles = false;
    if (!betweenFiles) copied = sendfile(to, from, &offset, rest);
    if (copied <= 0) return false;
    begun = true;
  }
  return true;
}
#endif

// Copies `from` (from byte `offset` on) to `to` through a buffer.
bool BufferedCopy(std::FILE* from, long offset, std::FILE* to) {
  if (std::fseek(from, offset, SEEK_SET) != 0) return false;
  std::vector<char> block(size_t{1} << 20);
  for (size_t got; (got = std::fread(block.data(), 1, block.size(), from)) > 0;) {
    if (std::fwrite(block.data(), 1, got, to) != got) return false;
  }
  return !std::ferror(from) && std::fflush(to) == 0;
}

}  // namespace

SpillFile::SpillFile(const std::string& outputPath) : outputPath_(outputPath) {
#ifdef RELALG_KERNEL_COPY
  if (!outputPath.empty()) file_ = UnnamedFileBeside(outputPath);
  if (file_ != nullptr) {
    struct stat facts;
    if (lstat(outputPath.c_str(), &facts) != 0) {
      const mode_t mask = umask(0);
      umask(mask);
      canBecomeOutput_ = errno == ENOENT;
      outputMode_ = 0666 & ~mask;
    } else {
      canBecomeOutput_ = S_ISREG(facts.st_mode) && facts.st_nlink == 1 &&
                         facts.st_uid == geteuid();
      outputMode_ = facts.st_mode & 07777;
    }
  }
#else
  (void)outputPath;
#endif
  if (file_ == nullptr) file_ = std::tmpfile();
}

SpillFile::~SpillFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool SpillFile::ReplaceOutput() {
#ifdef RELALG_KERNEL_COPY
  if (!canBecomeOutput_ || std::fflush(file_) != 0) return false;
  const int descriptor = fileno(file_);
  if (fchmod(descriptor, outputMode_) != 0) return false;
  // An unnamed file gets a name through its entry in /proc; then it takes the output's place in
  // one step, so that the output is the old file or the new one whatever happens.
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  const std::string named = outputPath_ + ".relalg-sql-" + std::to_string(getpid());
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return false;
  }
  if (std::rename(named.c_str(), outputPath_.c_str()) != 0) {
    std::remove(named.c_str());
    return false;
  }
  return true;
#else
  return false;
#endif
}

bool SpillFile::CopyTo(std::FILE* sink, long from) {
  if (file_ == nullptr || std::fflush(file_) != 0 || std::fflush(sink) != 0) return false;
#ifdef RELALG_KERNEL_COPY
  struct stat facts;
  if (fstat(fileno(file_), &facts) != 0) return false;
  bool begun = false;
  if (KernelCopy(fileno(file_), fileno(sink), from, facts.st_size, begun)) return true;
  if (begun) return false;
#endif
  return BufferedCopy(file_, from, sink);
}
