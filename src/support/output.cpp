#include "support/output.h"

#include <csignal>
#include <cstring>

// The buffer is left uninitialised, as make_unique_for_overwrite would leave it; that function is
// spelt out because the WebAssembly toolchain's library lacks it.

Output::Output(std::FILE* file)
    : file_(file), capacity_(kFileCapacity), buffer_(new char[capacity_]) {}

Output::Output(std::string* sink)
    : sink_(sink), capacity_(kSinkCapacity), buffer_(new char[capacity_]) {}

void Output::WriteInt(int32_t value) {
  if (capacity_ - used_ < 16) Drain();
  // Two digits at a time from a table, written from the end: numbers are most of what a large
  // report prints.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[12];
  char* end = digits + sizeof(digits);
  char* begin = end;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  while (magnitude >= 100) {
    const uint32_t pair = magnitude % 100;
    magnitude /= 100;
    begin -= 2;
    std::memcpy(begin, kPairs + 2 * pair, 2);
  }
  if (magnitude >= 10) {
    begin -= 2;
    std::memcpy(begin, kPairs + 2 * magnitude, 2);
  } else {
    *--begin = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--begin = '-';
  const size_t length = static_cast<size_t>(end - begin);
  std::memcpy(buffer_.get() + used_, begin, length);
  used_ += length;
}

void Output::Drain() {
  if (used_ == 0) return;
  if (sink_ != nullptr) {
    sink_->append(buffer_.get(), used_);
  } else if (ok_ && std::fwrite(buffer_.get(), 1, used_, file_) != used_) {
    ok_ = false;
  }
  used_ = 0;
}

void Output::WriteSlow(std::string_view bytes) {
  Drain();
  if (bytes.size() < capacity_) {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  } else if (sink_ != nullptr) {
    sink_->append(bytes);
  } else if (ok_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    ok_ = false;
  }
}

bool Output::Flush() {
  Drain();
  if (file_ != nullptr && ok_ && std::fflush(file_) != 0) ok_ = false;
  return ok_;
}

void KeepWriteFailuresAsErrors() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}
