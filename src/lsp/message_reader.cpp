#include "lsp/message_reader.h"

#include <charconv>

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The Content-Length of a header part (its lines without the closing empty line), or npos.
size_t ContentLength(std::string_view header) {
  size_t length = std::string_view::npos;
  while (!header.empty()) {
    size_t end = header.find("\r\n");
    std::string_view line = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!EqualsIgnoringCase(Trim(line.substr(0, colon)), "content-length")) continue;
    std::string_view digits = Trim(line.substr(colon + 1));
    size_t value = 0;
    auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || last != digits.data() + digits.size() || digits.empty()) {
      return std::string_view::npos;
    }
    length = value;
  }
  return length;
}

}  // namespace

MessageReader::Status MessageReader::Next(std::string& body) {
  // Forget consumed bytes once they are the larger part, so that the buffer does not grow
  // without bound and is not moved for every message.
  if (start_ > 0 && start_ * 2 >= buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  std::string_view pending = std::string_view(buffer_).substr(start_);
  size_t headerEnd = pending.find("\r\n\r\n");
  if (headerEnd == std::string_view::npos) {
    if (pending.size() <= kMostHeader) return Status::kNeedMore;
    // No end of the header part in sight: drop what has come, keeping the last bytes, which may
    // begin the end.
    start_ = buffer_.size() - 3;
    return Status::kBadHeader;
  }
  size_t length = headerEnd > kMostHeader ? std::string_view::npos
                                          : ContentLength(pending.substr(0, headerEnd));
  if (length == std::string_view::npos || length > kMostBody) {
    start_ += headerEnd + 4;
    return Status::kBadHeader;
  }
  if (pending.size() - headerEnd - 4 < length) return Status::kNeedMore;
  body.assign(pending.substr(headerEnd + 4, length));
  start_ += headerEnd + 4 + length;
  return Status::kMessage;
}
