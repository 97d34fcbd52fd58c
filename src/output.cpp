#include "output.h"

#include <charconv>
#include <cstring>

// The buffer is left uninitialised, as make_unique_for_overwrite would leave it; that function is
// spelt out because the WebAssembly toolchain's library lacks it.

Output::Output(std::FILE* file)
    : file_(file), capacity_(kFileCapacity), buffer_(new char[capacity_]) {}

Output::Output(std::string* sink)
    : sink_(sink), capacity_(kSinkCapacity), buffer_(new char[capacity_]) {}

void Output::WriteInt(int32_t value) {
  if (capacity_ - used_ < 16) Drain();
  char* begin = buffer_.get();
  auto [end, ec] = std::to_chars(begin + used_, begin + capacity_, value);
  (void)ec;  // 16 bytes always hold a 32-bit integer
  used_ = static_cast<size_t>(end - begin);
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
