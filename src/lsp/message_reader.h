// MessageReader: the framing of the Language Server Protocol's base protocol, undone.
//
// A message is a header part, lines ending in "\r\n" and closed by an empty line, followed by a
// body of exactly Content-Length bytes. Bytes are fed in as they arrive, in pieces of any size;
// complete bodies come out in order.
//
// A client that gets the framing wrong once must not lose every message after it, so the reader
// finds its way back to the next header:
// - a header part may end its lines with "\n" alone;
// - bytes before a "Content-Length:" line that are no header (the rest of a body whose length
//   was given too short) are skipped;
// - a body whose length was given too long ends where the next "Content-Length:" line begins
//   inside it. Raw line ends cannot stand in a JSON text where such a line could, so a valid body
//   never holds one, and the reader cuts there as soon as that line has come, without waiting
//   for bytes a client that awaits an answer will never send;
// - a header part without a usable Content-Length is reported once (kBadHeader) and skipped;
// - a body longer than the limit is reported once (kTooLarge) and its bytes dropped as they come,
//   never held.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class MessageReader {
 public:
  // The default limit on a body: a few times the largest document an editor sends whole.
  static constexpr size_t kDefaultMostBody = size_t{256} << 20;
  static constexpr size_t kMostHeader = 64 * 1024;  // a header part longer than this is bad

  enum class Status { kNeedMore, kMessage, kBadHeader, kTooLarge };

  explicit MessageReader(size_t mostBody = kDefaultMostBody) : mostBody_(mostBody) {}

  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next complete body in `body` (kMessage), a header part that was skipped (kBadHeader), a
  // body over the limit that is being dropped (kTooLarge), or kNeedMore when the bytes fed so far
  // hold none of these.
  Status Next(std::string& body);

 private:
  std::string_view Pending() const { return std::string_view(buffer_).substr(start_); }
  void Consume(size_t bytes);
  Status DropTooLarge();

  size_t mostBody_;
  std::string buffer_;
  size_t start_ = 0;    // bytes of buffer_ before this are consumed
  size_t dropping_ = 0; // bytes of a body over the limit still to drop
  size_t scanned_ = 0;  // bytes of Pending() already searched for a line end, for this message
};
