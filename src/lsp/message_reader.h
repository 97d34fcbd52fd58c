// MessageReader: the framing of the Language Server Protocol's base protocol, undone.
//
// A message is a header part, lines ending in "\r\n" and closed by an empty line, followed by a
// body of exactly Content-Length bytes. Bytes are fed in as they arrive, in pieces of any size;
// complete bodies come out in order. A header part without a usable Content-Length (missing, not
// a number, larger than kMostBody) is reported once and skipped, so that the reader goes on with
// whatever follows instead of waiting for bytes that will never come.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class MessageReader {
 public:
  static constexpr size_t kMostBody = size_t{1} << 31;  // 2 GiB
  static constexpr size_t kMostHeader = 64 * 1024;      // a header part longer than this is bad

  enum class Status { kNeedMore, kMessage, kBadHeader };

  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next complete body in `body` (kMessage), a header part that was skipped (kBadHeader), or
  // kNeedMore when the bytes fed so far hold neither.
  Status Next(std::string& body);

 private:
  std::string buffer_;
  size_t start_ = 0;  // bytes of buffer_ before this are consumed
};
