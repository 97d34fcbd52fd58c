#include "sql/spill_file.h"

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

// Copies `size` bytes from the start of `from` to `to`'s current offset in the kernel: between
// files with copy_file_range, into a pipe with sendfile. False when neither applies (nothing
// copied) or the copy failed after it began (`begun` set).
bool KernelCopy(int from, int to, off_t size, bool& begun) {
  off_t offset = 0;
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

// Copies `from` (from its start) to `to` through a buffer.
bool BufferedCopy(std::FILE* from, std::FILE* to) {
  if (std::fseek(from, 0, SEEK_SET) != 0) return false;
  std::vector<char> block(size_t{1} << 20);
  for (size_t got; (got = std::fread(block.data(), 1, block.size(), from)) > 0;) {
    if (std::fwrite(block.data(), 1, got, to) != got) return false;
  }
  return !std::ferror(from) && std::fflush(to) == 0;
}

}  // namespace

SpillFile::SpillFile(const std::string& outputPath) {
#ifdef RELALG_KERNEL_COPY
  if (!outputPath.empty()) file_ = UnnamedFileBeside(outputPath);
#else
  (void)outputPath;
#endif
  if (file_ == nullptr) file_ = std::tmpfile();
}

SpillFile::~SpillFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool SpillFile::CopyTo(std::FILE* sink) {
  if (file_ == nullptr || std::fflush(file_) != 0 || std::fflush(sink) != 0) return false;
#ifdef RELALG_KERNEL_COPY
  struct stat facts;
  if (fstat(fileno(file_), &facts) != 0) return false;
  bool begun = false;
  if (KernelCopy(fileno(file_), fileno(sink), facts.st_size, begun)) return true;
  if (begun) return false;
#endif
  return BufferedCopy(file_, sink);
}
