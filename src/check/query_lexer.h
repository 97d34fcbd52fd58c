// The query line cut into tokens: names, keywords, literals, commas, parentheses, runs of white
// space, and stray characters (a "∪", a "„", a no-break space: one code point each), each with
// where it stands. The checker's readers ask the lexer for the tokens of the line or of one of
// its pieces instead of testing quotes and parentheses byte by byte, so that what a quote opens
// and where a parenthesis counts is decided in one place.
//
// A quote is read in one of two ways, and a reader names the one its rule is:
// - kRelalg, as relalg cuts the query: every "'" opens or closes a literal, wherever it stands.
// - kWriter, as a student writes: an apostrophe between two bytes of a word belongs to the word
//   ('O'Brien' is one literal, O'Brien one name); a quote with a word before it and none after it
//   that closes no text is a lone quote; a literal with no closing quote runs up to the next quote
//   that opens one.
// An unclosed literal is a token of its own kind under both readings.
//
// Tokens are made as they are asked for, one pass and no storage: a query line may be hundreds of
// megabytes, and a token list would cost several times that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/text_span.h"

// ASCII white space: the bytes of a kSpace token.
constexpr bool IsSpaceLike(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A byte of a word: anything but white space, parentheses, commas, quotes and the signs of
// comparisons and logic written infix.
bool IsWordByte(char c);
// Whether a byte of a word stands right before (after) position `i`.
bool WordBefore(std::string_view text, size_t i);
bool WordAfter(std::string_view text, size_t i);

// The quotes other than the single quote that texts get typed in: the double quote, the
// typographic ones, the low ones of Hungarian and German („...”, ‚...’), guillemets. Each is a
// stray code point to the lexer: where one opens a text is each reader's own rule.
inline constexpr std::string_view kOtherQuotes[] = {"\"",           "\xE2\x80\x98", "\xE2\x80\x99",
                                                    "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x9E",
                                                    "\xE2\x80\x9A", "\xC2\xAB",     "\xC2\xBB"};

enum class TokenKind : uint8_t {
  kName,             // a run of word bytes that is no keyword
  kKeyword,          // an operator, a comparison, AND, OR or NOT, spelled exactly
  kLiteral,          // a text in quotes, both quotes included
  kUnclosedLiteral,  // a quote that nothing closes, and the text it opens
  kLoneQuote,        // kWriter: a quote after a word that closes no text
  kComma,
  kOpen,
  kClose,
  kSpace,  // a run of ASCII white space
  kStray,  // one code point that belongs to no name: a sign, other quotes, other spaces
};

enum class QuoteReading : uint8_t { kRelalg, kWriter };

struct QueryToken {
  TokenKind kind = TokenKind::kStray;
  TextSpan span;
};

// Whether a code point read as UTF-8 at the front of `text` (which is not empty) is a stray
// character rather than part of a name, and how many bytes it takes. A byte that starts no valid
// sequence is a stray of one byte. Letters of every script belong to names (σ and π too, which
// other notations write as operators: their readers look at names); the strays are ASCII's signs
// and controls, Latin-1's signs and the no-break space, and the blocks of spaces, punctuation,
// arrows and mathematical signs.
struct CodePoint {
  bool stray = false;
  size_t size = 1;
};
CodePoint ReadCodePoint(std::string_view text);

// The tokens of `text` in order, one at a time. Spans are offsets into the text plus `base`, so
// that the tokens of a piece of the query line stand where the piece does in the line. The text
// is read as if it began there: a piece cut by relalg begins outside any literal.
class QueryLexer {
 public:
  QueryLexer(std::string_view text, QuoteReading reading, size_t base = 0)
      : text_(text), reading_(reading), base_(base) {}

  // Reads on from byte `at` of the text, which is read around it as before: a quote's reading
  // still sees the bytes on both sides of it.
  QueryLexer& From(size_t at) {
    at_ = at;
    return *this;
  }
  // The next token, into `token`; false at the end of the text.
  bool Next(QueryToken& token);
  // Calls `visit(token)` for each token left; stops early when it returns false.
  template <typename Visit>
  void ForEach(Visit&& visit) {
    for (QueryToken token; Next(token);) {
      if (!visit(token)) return;
    }
  }

 private:
  size_t QuoteEnd(size_t at, TokenKind& kind) const;
  size_t NameEnd(size_t at) const;

  std::string_view text_;
  QuoteReading reading_;
  size_t base_;
  size_t at_ = 0;
};

// The query line of one check, made once and held by the lint context: its readers take their
// tokens from here, of the whole line or of one piece.
class QueryTokens {
 public:
  explicit QueryTokens(std::string_view text) : text_(text) {}
  std::string_view Text() const { return text_; }
  QueryLexer Of(QuoteReading reading) const { return QueryLexer(text_, reading); }
  QueryLexer Of(TextSpan piece, QuoteReading reading) const {
    return QueryLexer(text_.substr(piece.begin, piece.size()), reading, piece.begin);
  }

 private:
  std::string_view text_;
};

// Whether `text` holds a "(" or ")" outside literals, as relalg reads its quotes.
bool ParenthesisOutsideQuotes(QueryLexer tokens);
