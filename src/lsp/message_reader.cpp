#include "lsp/message_reader.h"

#include <charconv>
#include <cstring>

namespace {

constexpr std::string_view kLengthName = "content-length";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where a "Content-Length: N" header line begins in `text`, the line ending at the "\n" at
// `lineEnd`: the position of its name, with whatever stands before the name on the line left
// out. `length` gets N. npos when the line is no such header.
size_t LengthHeaderEndingAt(std::string_view text, size_t lineEnd, size_t& length) {
  size_t at = lineEnd;
  if (at > 0 && text[at - 1] == '\r') --at;
  while (at > 0 && IsBlank(text[at - 1])) --at;
  const size_t digitsEnd = at;
  while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') --at;
  const size_t digitsBegin = at;
  if (digitsBegin == digitsEnd) return std::string_view::npos;
  while (at > 0 && IsBlank(text[at - 1])) --at;
  if (at == 0 || text[at - 1] != ':') return std::string_view::npos;
  --at;
  while (at > 0 && IsBlank(text[at - 1])) --at;
  if (at < kLengthName.size()) return std::string_view::npos;
  const size_t name = at - kLengthName.size();
  for (size_t i = 0; i < kLengthName.size(); ++i) {
    if (Lower(text[name + i]) != kLengthName[i]) return std::string_view::npos;
  }
  auto [last, error] = std::from_chars(text.data() + digitsBegin, text.data() + digitsEnd, length);
  if (error != std::errc() || last != text.data() + digitsEnd) {
    length = std::string_view::npos;  // a number too large for any body
  }
  return name;
}

// The first "Content-Length: N" line whose line end lies in `text` at or after `from`.
struct LengthHeader {
  size_t begin = std::string_view::npos;  // where its name begins
  size_t lineEnd = 0;                      // its "\n"
  size_t length = 0;
};
LengthHeader FindLengthHeader(std::string_view text, size_t from) {
  LengthHeader header;
  while (from < text.size()) {
    const void* found = std::memchr(text.data() + from, '\n', text.size() - from);
    if (found == nullptr) break;
    const size_t lineEnd = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    header.begin = LengthHeaderEndingAt(text, lineEnd, header.length);
    if (header.begin != std::string_view::npos) {
      header.lineEnd = lineEnd;
      return header;
    }
    from = lineEnd + 1;
  }
  header.begin = std::string_view::npos;
  return header;
}

// Where the bytes after the empty line that ends a header part begin, searching from the line
// end at `lineEnd`; npos when that empty line has not come. Lines end in "\r\n" or "\n".
size_t HeaderPartEnd(std::string_view text, size_t lineEnd) {
  while (lineEnd != std::string_view::npos) {
    if (lineEnd + 1 < text.size() && text[lineEnd + 1] == '\n') return lineEnd + 2;
    if (lineEnd + 2 < text.size() && text[lineEnd + 1] == '\r' && text[lineEnd + 2] == '\n') {
      return lineEnd + 3;
    }
    lineEnd = text.find('\n', lineEnd + 1);
  }
  return std::string_view::npos;
}

// Where the bytes after the first empty line of `text` begin, or npos.
size_t AfterFirstEmptyLine(std::string_view text) {
  if (text.starts_with("\n")) return 1;
  if (text.starts_with("\r\n")) return 2;
  return HeaderPartEnd(text, text.find('\n'));
}

}  // namespace

void MessageReader::Consume(size_t bytes) {
  start_ += bytes;
  scanned_ = 0;
}

MessageReader::Status MessageReader::DropTooLarge() {
  std::string_view pending = Pending();
  const size_t take = std::min(dropping_, pending.size());
  // A header among the dropped bytes: the length was a lie, and the reader goes on from there.
  LengthHeader next = FindLengthHeader(pending.substr(0, take), 0);
  if (next.begin != std::string_view::npos) {
    Consume(next.begin);
    dropping_ = 0;
    return Status::kNeedMore;
  }
  Consume(take);
  dropping_ -= take;
  return Status::kNeedMore;
}

MessageReader::Status MessageReader::Next(std::string& body) {
  while (true) {
    // Forget consumed bytes once they are the larger part, so that the buffer does not grow
    // without bound and is not moved for every message.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    if (dropping_ > 0) {
      if (Pending().empty()) return Status::kNeedMore;
      DropTooLarge();
      if (dropping_ > 0) return Status::kNeedMore;
      continue;
    }
    std::string_view pending = Pending();
    LengthHeader header = FindLengthHeader(pending, 0);
    if (header.begin == std::string_view::npos) {
      // No Content-Length line yet: a header part that ended without one is reported and
      // skipped; a very long one without an end is dropped, keeping a tail that may begin one.
      size_t end = AfterFirstEmptyLine(pending);
      if (end != std::string_view::npos) {
        Consume(end);
        return Status::kBadHeader;
      }
      if (pending.size() <= kMostHeader) return Status::kNeedMore;
      Consume(pending.size() - kLengthName.size() - 32);
      return Status::kBadHeader;
    }
    // A header part that ends before the Content-Length line had none.
    size_t emptyLine = AfterFirstEmptyLine(pending.substr(0, header.begin));
    if (emptyLine != std::string_view::npos) {
      Consume(emptyLine);
      return Status::kBadHeader;
    }
    if (header.begin > 0) {  // the rest of a body that came short, or other stray bytes
      Consume(header.begin);
      continue;
    }
    const size_t bodyStart = HeaderPartEnd(pending, header.lineEnd);
    if (bodyStart == std::string_view::npos) {
      if (pending.size() <= kMostHeader) return Status::kNeedMore;
      Consume(header.lineEnd + 1);
      return Status::kBadHeader;
    }
    if (header.length > mostBody_) {
      Consume(bodyStart);
      dropping_ = header.length;
      return Status::kTooLarge;
    }
    // The next message's header inside this body: its length was given too long.
    const size_t received = std::min(header.length, pending.size() - bodyStart);
    const std::string_view bodySoFar = pending.substr(bodyStart, received);
    LengthHeader next = FindLengthHeader(bodySoFar, scanned_);
    if (next.begin != std::string_view::npos) {
      body.assign(bodySoFar.substr(0, next.begin));
      Consume(bodyStart + next.begin);
      return Status::kMessage;
    }
    if (received < header.length) {
      scanned_ = received;  // a line end that comes later is looked at with what stands before it
      return Status::kNeedMore;
    }
    body.assign(bodySoFar);
    Consume(bodyStart + header.length);
    return Status::kMessage;
  }
}
