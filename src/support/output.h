// Output: the buffered writer behind the report.
//
// The report can run to hundreds of megabytes, so it is gathered in one large buffer and handed
// to the file in big blocks rather than a line at a time. A failed write is remembered, never
// ignored: the driver asks Ok() before it reports success.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// A write that fails because the reader left (SIGPIPE) or the file-size limit was reached
// (SIGXFSZ) fails like any other write, for the program to report, rather than ending the process
// by a signal in the middle of its output.
void KeepWriteFailuresAsErrors();

class Output {
 public:
  // Writes to `file`, which the caller opened and closes.
  explicit Output(std::FILE* file);
  // Collects everything in `sink` (used by the in-memory runs of the fuzz targets).
  explicit Output(std::string* sink);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.size() > capacity_ - used_) {
      WriteSlow(bytes);
      return;
    }
    bytes.copy(buffer_.get() + used_, bytes.size());
    used_ += bytes.size();
  }
  void Put(char c) {
    if (used_ == capacity_) Drain();
    buffer_[used_++] = c;
  }
  // Decimal digits with a leading minus sign for negative values, nothing else.
  void WriteInt(int32_t value);

  // Hands everything buffered to the file and flushes it; returns Ok().
  bool Flush();
  bool Ok() const { return ok_; }

 private:
  // Files get a large buffer; an in-memory sink grows anyway, so a small one serves.
  static constexpr size_t kFileCapacity = size_t{1} << 20;
  static constexpr size_t kSinkCapacity = size_t{1} << 12;
  void Drain();
  void WriteSlow(std::string_view bytes);

  std::FILE* file_ = nullptr;
  std::string* sink_ = nullptr;
  size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool ok_ = true;
};
