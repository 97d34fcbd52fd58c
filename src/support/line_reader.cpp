#include "support/line_reader.h"

#include <algorithm>
#include <cstring>

LineReader::LineReader(std::FILE* file, const WorkTuning& tuning)
    : blockSize_(tuning.readBlock), file_(file) {
  // The size is only a hint for reserving memory; a stream that cannot seek has none.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    if (size > 0) size_ = static_cast<size_t>(size);
  }
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    std::clearerr(file);
    size_ = 0;
  }
  // A small file gets a buffer of its own size (and a byte to see its end), not a whole block.
  buffer_.resize(size_ != 0 && size_ < blockSize_ ? size_ + 1 : blockSize_);
}

LineReader::LineReader(std::string_view data, const WorkTuning& tuning)
    : blockSize_(tuning.readBlock), pending_(data), size_(data.size()), atEnd_(true) {}

bool LineReader::Next(std::string_view& line) {
  size_t searched = 0;
  while (true) {
    const void* found = pending_.size() > searched ? std::memchr(pending_.data() + searched, '\n',
                                                                 pending_.size() - searched)
                                                   : nullptr;
    if (found != nullptr) {
      size_t length = static_cast<size_t>(static_cast<const char*>(found) - pending_.data());
      line = LineContent(pending_.substr(0, length));
      pending_.remove_prefix(length + 1);
      offset_ += length + 1;
      return true;
    }
    searched = pending_.size();
    if (atEnd_ || !Refill()) break;
  }
  if (failed_ || pending_.empty()) return false;
  line = pending_;  // the last line, without a line end
  offset_ += line.size();
  pending_ = {};
  return true;
}

// Keeps the unread bytes at the front of the buffer and appends the next block, growing the
// buffer when a single line fills it. False when nothing more could be read.
bool LineReader::Refill() {
  size_t kept = pending_.size();
  if (kept != 0 && pending_.data() != buffer_.data()) {
    std::memmove(buffer_.data(), pending_.data(), kept);
  }
  // A long line (a query of 50 MB, say) grew the buffer; once it is handed out, the buffer goes
  // back to two blocks rather than holding that much for the rest of the run.
  if (buffer_.size() > 4 * blockSize_ && kept <= blockSize_) {
    std::vector<char> smaller(2 * blockSize_);
    std::memcpy(smaller.data(), buffer_.data(), kept);
    buffer_.swap(smaller);
  }
  // The buffer grows only when what is kept, a line longer than half of it, leaves less than half
  // for reading, and the file has more than the buffer holds (as far as its size is known; a
  // full buffer grows whatever the size said).
  const bool fileHasMore = size_ == 0 || offset_ + kept < size_ || kept == buffer_.size();
  if (fileHasMore && buffer_.size() - kept < std::max<size_t>(buffer_.size() / 2, 1)) {
    buffer_.resize(std::max(buffer_.size() * 2, kept + blockSize_));
  }
  size_t read = std::fread(buffer_.data() + kept, 1, buffer_.size() - kept, file_);
  pending_ = std::string_view(buffer_.data(), kept + read);
  if (read == 0) {
    atEnd_ = true;
    if (std::ferror(file_)) failed_ = true;
    return false;
  }
  return true;
}

std::string_view LineReader::NextLines(size_t wanted) {
  if (pending_.size() < wanted && !atEnd_) Refill();
  // The run ends at its last line end, or before the first empty line: a "\n" right after a
  // line end, or "\r\n" there, which reads as an empty line too.
  size_t end = pending_.rfind('\n');
  if (end == std::string_view::npos) return {};
  std::string_view run = pending_.substr(0, end + 1);
  if (EmptyLineAt(run, 0)) return {};
  for (size_t lineEnd = run.find('\n'); lineEnd + 1 < run.size();
       lineEnd = run.find('\n', lineEnd + 1)) {
    if (EmptyLineAt(run, lineEnd + 1)) {
      run = run.substr(0, lineEnd + 1);
      break;
    }
  }
  pending_.remove_prefix(run.size());
  offset_ += run.size();
  return run;
}
