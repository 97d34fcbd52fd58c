#include "check/query_lexer.h"

#include "query/operators.h"

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsStrayCodePoint(uint32_t code) {
  return (code >= 0x80 && code <= 0xBF)         // C1 controls, the no-break space, «, ¬, …
         || code == 0xD7 || code == 0xF7        // × and ÷
         || (code >= 0x2000 && code <= 0x2BFF)  // spaces, dashes, quotes, arrows, ∪ ∩ ⋈ ≤ …
         || (code >= 0x3000 && code <= 0x303F)   // the ideographic space and punctuation
         || code == 0xFEFF                       // a byte order mark
         || (code >= 0xFF01 && code <= 0xFF0F);  // full-width signs
}

bool IsKeyword(std::string_view word) {
  return FindOperator(word) != nullptr || FindRelation(word) != Relation::kNone ||
         word == kAndKeyword || word == kOrKeyword || word == kNotKeyword;
}

// The quote that closes the text opened by the quote at `open`, or npos when none does before
// the end or before a quote that opens another text: the writer's reading of a quote.
size_t ClosingQuote(std::string_view text, size_t open) {
  for (size_t j = open + 1; j < text.size(); ++j) {
    if (text[j] != '\'') continue;
    if (!WordAfter(text, j)) return j;
    if (WordBefore(text, j)) continue;  // an apostrophe inside the text
    return npos;                        // a quote that opens a text: this one was never closed
  }
  return npos;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// A byte of a word: anything but white space, parentheses, commas, quotes and the signs of
// comparisons and logic written infix.
bool IsWordByte(char c) {
  switch (c) {
    case '(':
    case ')':
    case ',':
    case '\'':
    case '"':
    case '=':
    case '<':
    case '>':
    case '!':
    case ';':
      return false;
    default:
      return !IsSpaceLike(c);
  }
}

bool WordBefore(std::string_view text, size_t i) { return i > 0 && IsWordByte(text[i - 1]); }
bool WordAfter(std::string_view text, size_t i) {
  return i + 1 < text.size() && IsWordByte(text[i + 1]);
}

CodePoint ReadCodePoint(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    const bool control = lead < 0x20 || lead == 0x7F;
    return {control || !IsWordByte(static_cast<char>(lead)), 1};
  }
  size_t size = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, code = lead & 0x07;
  } else {
    return {true, 1};
  }
  if (text.size() < size) return {true, 1};
  for (size_t i = 1; i < size; ++i) {
    if (!IsContinuation(text[i])) return {true, 1};
    code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  const bool overlong = (size == 3 && code < 0x800) || (size == 4 && code < 0x10000);
  if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {true, 1};
  return {IsStrayCodePoint(code), size};
}

// The end of the token that the quote at `at` begins, and its kind.
size_t QueryLexer::QuoteEnd(size_t at, TokenKind& kind) const {
  if (reading_ == QuoteReading::kRelalg) {
    const size_t close = text_.find('\'', at + 1);
    kind = close == npos ? TokenKind::kUnclosedLiteral : TokenKind::kLiteral;
    return close == npos ? text_.size() : close + 1;
  }
  if (WordBefore(text_, at)) {  // an apostrophe in a word is read by NameEnd
    kind = TokenKind::kLoneQuote;
    return at + 1;
  }
  const size_t close = ClosingQuote(text_, at);
  if (close != npos) {
    kind = TokenKind::kLiteral;
    return close + 1;
  }
  // The text is read on as if it ended before the next quote that opens one.
  kind = TokenKind::kUnclosedLiteral;
  size_t next = at + 1;
  while (next < text_.size() && !(text_[next] == '\'' && !WordBefore(text_, next))) ++next;
  return next;
}

// The end of the name that begins at `at`: word bytes that are no stray code point, and, as a
// writer reads, apostrophes between word bytes.
size_t QueryLexer::NameEnd(size_t at) const {
  size_t end = at;
  while (end < text_.size()) {
    if (text_[end] == '\'') {
      const bool apostrophe =
          reading_ == QuoteReading::kWriter && WordBefore(text_, end) && WordAfter(text_, end);
      if (!apostrophe) break;
      ++end;
      continue;
    }
    const CodePoint code = ReadCodePoint(text_.substr(end));
    if (code.stray || IsSpaceLike(text_[end])) break;
    end += code.size;
  }
  return end;
}

bool QueryLexer::Next(QueryToken& token) {
  if (at_ >= text_.size()) return false;
  const size_t begin = at_;
  const char c = text_[begin];
  TokenKind kind = TokenKind::kStray;
  size_t end = begin + 1;
  if (c == '(' || c == ')' || c == ',') {
    kind = c == '(' ? TokenKind::kOpen : c == ')' ? TokenKind::kClose : TokenKind::kComma;
  } else if (IsSpaceLike(c)) {
    kind = TokenKind::kSpace;
    while (end < text_.size() && IsSpaceLike(text_[end])) ++end;
  } else if (c == '\'') {
    end = QuoteEnd(begin, kind);
    if (kind == TokenKind::kLoneQuote && WordAfter(text_, begin)) {
      kind = TokenKind::kName;  // an apostrophe inside a word, after a stray byte
      end = NameEnd(begin);
    }
  } else if (const CodePoint code = ReadCodePoint(text_.substr(begin)); code.stray) {
    end = begin + code.size;
  } else {
    end = NameEnd(begin);
    kind = IsKeyword(text_.substr(begin, end - begin)) ? TokenKind::kKeyword : TokenKind::kName;
  }
  at_ = end;
  token = {kind, TextSpan(base_ + begin, base_ + end)};
  return true;
}

bool ParenthesisOutsideQuotes(QueryLexer tokens) {
  bool found = false;
  tokens.ForEach([&](const QueryToken& token) {
    found = token.kind == TokenKind::kOpen || token.kind == TokenKind::kClose;
    return !found;
  });
  return found;
}
