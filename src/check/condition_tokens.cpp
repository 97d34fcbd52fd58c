#include "check/condition_tokens.h"

#include <cctype>
#include <string>

#include "check/query_lexer.h"
#include "query/operators.h"

namespace {

constexpr size_t npos = std::string_view::npos;
using Token = ConditionToken;

std::string Upper(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The signs of logic as on paper: ∧, ∨ and ¬.
constexpr std::string_view kLogicalAnd = "\xE2\x88\xA7";
constexpr std::string_view kLogicalOr = "\xE2\x88\xA8";
constexpr std::string_view kLogicalNot = "\xC2\xAC";

bool IsNameByte(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || (c >= 0x80 && c != 0xE2);
}

// Spaces a condition may hold between its tokens: blanks and tabs, no line break.
bool IsBlank(std::string_view space) { return space.find_first_not_of(" \t") == npos; }

// Cuts the words of a condition between the lexer's tokens (a run of names and stray code points
// with no space, parenthesis, comma or quote in it) into names, numbers, signs, the signs and
// words of logic written infix, and texts in other quotes; false when a byte fits none of them.
// A text in other quotes that the run does not close is left open at `textOpen`.
bool CutWords(std::string_view text, TextSpan run, std::vector<Token>& tokens, size_t& textOpen) {
  size_t i = run.begin;
  auto add = [&](Token::Kind kind, size_t length) {
    tokens.push_back({kind, {i, i + length}});
    i += length;
  };
  while (i < run.end) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::string_view rest = text.substr(i, run.end - i);
    if (const size_t open = OtherQuoteAt(rest); open > 0) {
      // A text in other quotes, to the next quote of any kind but the single one.
      size_t close = i + open;
      while (close < run.end && OtherQuoteAt(text.substr(close, run.end - close)) == 0) ++close;
      if (close == run.end) {
        textOpen = i;
        return true;
      }
      add(Token::Kind::kText, close + OtherQuoteAt(text.substr(close, run.end - close)) - i);
    } else if (rest.starts_with("&&")) {
      add(Token::Kind::kAnd, 2);
    } else if (rest.starts_with("||")) {
      add(Token::Kind::kOr, 2);
    } else if (rest.starts_with(kLogicalAnd)) {
      add(Token::Kind::kAnd, kLogicalAnd.size());
    } else if (rest.starts_with(kLogicalOr)) {
      add(Token::Kind::kOr, kLogicalOr.size());
    } else if (rest.starts_with(kLogicalNot)) {
      add(Token::Kind::kNot, kLogicalNot.size());
    } else if (rest.starts_with("==") || rest.starts_with("<>") || rest.starts_with("!=") ||
               rest.starts_with("<=") || rest.starts_with(">=")) {
      add(Token::Kind::kSign, 2);
    } else if (c == '=' || c == '<' || c == '>') {
      add(Token::Kind::kSign, 1);
    } else if (rest.starts_with("\xE2\x89\xA0") || rest.starts_with("\xE2\x89\xA4") ||
               rest.starts_with("\xE2\x89\xA5")) {
      add(Token::Kind::kSign, 3);
    } else if (std::isdigit(c) || ((c == '-' || c == '+') && i + 1 < run.end &&
                                   std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      size_t end = i + 1;
      while (end < run.end && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      // 4.5 and 12abc are no numbers a comparison reads as written.
      if (end < run.end && IsNameByte(static_cast<unsigned char>(text[end]))) return false;
      add(Token::Kind::kNumber, end - i);
    } else if (IsNameByte(c)) {
      size_t end = i;
      while (end < run.end && IsNameByte(static_cast<unsigned char>(text[end]))) ++end;
      add(Token::Kind::kName, end - i);
    } else {
      return false;
    }
  }
  return true;
}

// The signs of a condition written by meaning, and the lead byte of its signs of other blocks
// (≠, ≤, ∧, ...); ¬ is looked for on its own.
constexpr std::string_view kSignBytes = "=<>!&|\xE2";

// Whether a word of the name at `span` is AND, OR or NOT where a connective written infix stands:
// after an operand or a condition (`afterOperand`: what stands before the name, past blanks, is
// neither "(" nor ","), or before anything but a "(". A word that ends the name `waits` for what
// follows it.
bool ConnectiveIn(std::string_view text, TextSpan span, bool afterOperand, bool& waits) {
  auto alpha = [&](size_t i) { return std::isalpha(static_cast<unsigned char>(text[i])) != 0; };
  for (size_t i = span.begin; i < span.end; ++i) {
    if (!alpha(i) || (i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1])))) continue;
    size_t end = i;
    while (end < span.end && alpha(end)) ++end;
    if (IsConnectiveKeyword(Upper(text.substr(i, end - i)))) {
      // A byte of the name itself before or after it is neither "(" nor ",".
      if (i > span.begin || afterOperand || end < span.end) return true;
      waits = true;
    }
    i = end - 1;
  }
  return false;
}

}  // namespace

bool IsConnectiveKeyword(std::string_view word) {
  return word == kAndKeyword || word == kOrKeyword || word == kNotKeyword;
}

size_t OtherQuoteAt(std::string_view text) {
  for (std::string_view quote : kOtherQuotes) {
    if (text.starts_with(quote)) return quote.size();
  }
  return 0;
}

// The lexer's tokens in order. A run of names and stray code points is cut into words when the
// token after it comes; from an other quote that a run leaves open, the lexer's tokens are the
// text's up to the next other quote.
std::optional<std::vector<ConditionToken>> ConditionTokens(std::string_view text) {
  std::vector<Token> tokens;
  size_t runBegin = npos;  // names and stray code points since the last other token
  size_t textOpen = npos;  // where a text in other quotes opened that nothing has closed yet
  bool fits = true;
  QueryLexer(text, QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    const bool word = token.kind == TokenKind::kName || token.kind == TokenKind::kKeyword ||
                      token.kind == TokenKind::kStray;
    if (textOpen == npos && word) {
      if (runBegin == npos) runBegin = token.span.begin;
      return true;
    }
    if (runBegin != npos) {
      fits = CutWords(text, {runBegin, token.span.begin}, tokens, textOpen);
      runBegin = npos;
      if (!fits) return false;
    }
    const std::string_view bytes = text.substr(token.span.begin, token.span.size());
    if (textOpen != npos) {
      // Inside a text in other quotes, up to the next one; a single quote there is no text this
      // reading can write back.
      fits = token.kind != TokenKind::kLiteral && token.kind != TokenKind::kUnclosedLiteral;
      if (fits && token.kind == TokenKind::kStray && OtherQuoteAt(bytes) > 0) {
        tokens.push_back({Token::Kind::kText, {textOpen, token.span.end}});
        textOpen = npos;
      }
      return fits;
    }
    switch (token.kind) {
      case TokenKind::kSpace:
        fits = IsBlank(bytes);
        break;
      case TokenKind::kOpen:
        tokens.push_back({Token::Kind::kOpen, token.span});
        break;
      case TokenKind::kClose:
        tokens.push_back({Token::Kind::kClose, token.span});
        break;
      case TokenKind::kComma:
        tokens.push_back({Token::Kind::kComma, token.span});
        break;
      case TokenKind::kLiteral:
        tokens.push_back({Token::Kind::kText, token.span});
        break;
      case TokenKind::kUnclosedLiteral:
      case TokenKind::kLoneQuote:  // the writer's reading, not this one
      case TokenKind::kName:       // read above, with the words around them
      case TokenKind::kKeyword:
      case TokenKind::kStray:
        fits = false;
        break;
    }
    return fits;
  });
  if (fits && runBegin != npos) fits = CutWords(text, {runBegin, text.size()}, tokens, textOpen);
  if (!fits || textOpen != npos) return std::nullopt;
  tokens.push_back({Token::Kind::kEnd, {text.size(), text.size()}});
  return tokens;
}

// One pass over the lexer's tokens: signs are bytes of names and strays, and a connective word
// is judged by the tokens before and after it past blanks.
bool MayHaveNotationSlip(std::string_view text) {
  bool afterOperand = false;  // what stands before, past blanks, is there and no "(" or ","
  // A connective word ended where its token did: what follows it decides.
  bool connectiveWaits = false;
  bool found = false;
  QueryLexer(text, QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    const std::string_view bytes = text.substr(token.span.begin, token.span.size());
    if (token.kind == TokenKind::kSpace && IsBlank(bytes)) return true;
    if (connectiveWaits) {
      found = token.kind != TokenKind::kOpen;
      connectiveWaits = false;
      if (found) return false;
    }
    const bool wordy = token.kind == TokenKind::kName || token.kind == TokenKind::kKeyword ||
                       token.kind == TokenKind::kStray;
    if (wordy) {
      found = bytes.find_first_of(kSignBytes) != npos || bytes.find(kLogicalNot) != npos ||
              ConnectiveIn(text, token.span, afterOperand, connectiveWaits);
      if (found) return false;
    }
    afterOperand = token.kind != TokenKind::kOpen && token.kind != TokenKind::kComma;
    return true;
  });
  return found;
}
