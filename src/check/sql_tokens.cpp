// The line cut into SQL's tokens, from the query lexer's: quotes of SQL's texts and of a
// document's, two-byte comparison signs joined, spaces dropped; and the classes of words the
// reader tells apart (clause words, aliases, numbers, names it can write back).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "check/query_lexer.h"
#include "check/sql_reading_parts.h"

namespace sql_reading {
namespace {

bool IsComparisonByte(std::string_view text) {
  return text == "=" || text == "<" || text == ">" || text == "!";
}

// The signs of comparison written with two characters.
bool IsTwoByteSign(std::string_view text) {
  return text == "<>" || text == "<=" || text == ">=" || text == "!=" || text == "==";
}

constexpr size_t kNoClose = static_cast<size_t>(-1);

// Where the typographic quote that closes the one at `open` stands, or kNoClose when `open` is
// no opening quote of a text or nothing closes it.
size_t TypographicClose(std::string_view query, TextSpan open) {
  static constexpr std::string_view kOpening[] = {"\xE2\x80\x98", "\xE2\x80\x9C", "\xE2\x80\x9E",
                                                  "\xE2\x80\x9A", "\xC2\xAB"};  // ‘ “ „ ‚ «
  static constexpr std::string_view kClosing[] = {"\xE2\x80\x99", "\xE2\x80\x9D", "\xE2\x80\x9C",
                                                  "\xE2\x80\x98", "\xC2\xBB"};  // ’ ” “ ‘ »
  const std::string_view quote = query.substr(open.begin, open.size());
  if (std::find(std::begin(kOpening), std::end(kOpening), quote) == std::end(kOpening)) {
    return kNoClose;
  }
  size_t close = kNoClose;
  for (std::string_view closing : kClosing) {
    const size_t found = query.find(closing, open.end);
    if (found != std::string_view::npos && (close == kNoClose || found < close)) close = found;
  }
  return close;
}

// Words that end a piece (a column list, a table's alias, a condition) rather than belong to it.
constexpr std::string_view kClauseWords[] = {
    "SELECT",    "FROM",   "WHERE",  "JOIN",    "INNER", "CROSS", "LEFT",
    "RIGHT",     "FULL",   "OUTER",  "NATURAL", "ON",    "USING", "GROUP",
    "ORDER",     "HAVING", "LIMIT",  "OFFSET",  "FETCH", "UNION", "EXCEPT",
    "INTERSECT", "MINUS",  "WINDOW", "AS",      "AND",   "OR",    "NOT"};

// Words SQL keeps for itself, which name no table or column and are no alias.
constexpr std::string_view kReservedWords[] = {
    "LIKE",     "ILIKE",  "GLOB", "REGEXP", "SIMILAR", "IN",   "BETWEEN", "IS",   "NULL", "EXISTS",
    "DISTINCT", "ALL",    "ANY",  "SOME",   "CASE",    "WHEN", "THEN",    "ELSE", "END",  "BY",
    "TOP",      "VALUES", "INTO", "TABLE",  "ASC",     "DESC", "TRUE",    "FALSE"};

// Words after which a condition has ended.
constexpr std::string_view kAfterCondition[] = {"JOIN",   "INNER",   "CROSS",     "LEFT",  "RIGHT",
                                                "FULL",   "NATURAL", "WHERE",     "GROUP", "ORDER",
                                                "HAVING", "LIMIT",   "OFFSET",    "FETCH", "UNION",
                                                "EXCEPT", "MINUS",   "INTERSECT", "WINDOW"};

constexpr std::string_view kAggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX"};

// A code point the lexer leaves stray, as SQL reads it: ";", a comparison sign (joined to the
// one before it where the two make one sign), a text in a document's quotes, a name in double
// quotes. A quoted piece is one token here, so the lexer goes on after its closing quote.
void AddStray(std::string_view query, TextSpan span, QueryLexer& lexer,
              std::vector<SqlToken>& tokens) {
  const std::string_view text = query.substr(span.begin, span.size());
  const bool adjacent = !tokens.empty() && tokens.back().span.end == span.begin;
  if (text == ";") {
    tokens.push_back({SqlKind::kSemicolon, span, ";"});
  } else if (IsComparisonByte(text)) {
    if (adjacent && tokens.back().kind == SqlKind::kSign &&
        IsTwoByteSign(tokens.back().text + std::string(text))) {
      tokens.back().text += text;
      tokens.back().span.end = span.end;
    } else {
      tokens.push_back({SqlKind::kSign, span, std::string(text)});
    }
  } else if (text == "\xE2\x89\xA0" || text == "\xE2\x89\xA4" || text == "\xE2\x89\xA5") {
    const std::string_view sign = text == "\xE2\x89\xA0"   ? "<>"
                                  : text == "\xE2\x89\xA4" ? "<="
                                                           : ">=";
    tokens.push_back({SqlKind::kSign, span, std::string(sign)});
  } else if (const size_t close = TypographicClose(query, span); close != kNoClose) {
    // ‘scifi’, “scifi”, „scifi”: a text, as a document that the query was copied from wrote it.
    const size_t after = close + ReadCodePoint(query.substr(close)).size;
    tokens.push_back({SqlKind::kText, TextSpan(span.begin, after),
                      std::string(query.substr(span.end, close - span.end))});
    lexer.From(after);
  } else if (text == "\"" && query.find('"', span.end) != std::string_view::npos) {
    const size_t close = query.find('"', span.end);
    tokens.push_back({SqlKind::kQuotedName, TextSpan(span.begin, close + 1),
                      std::string(query.substr(span.end, close - span.end))});
    lexer.From(close + 1);
  } else {
    tokens.push_back({SqlKind::kOther, span, std::string(text)});
  }
}

}  // namespace

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The line cut into SQL's tokens. Spaces separate tokens and are dropped.
std::vector<SqlToken> SqlTokens(std::string_view query) {
  std::vector<SqlToken> tokens;
  QueryLexer lexer(query, QuoteReading::kRelalg);
  for (QueryToken token; lexer.Next(token);) {
    const std::string_view text = query.substr(token.span.begin, token.span.size());
    const bool adjacent = !tokens.empty() && tokens.back().span.end == token.span.begin;
    switch (token.kind) {
      case TokenKind::kSpace:
        continue;
      case TokenKind::kName:
      case TokenKind::kKeyword:
        tokens.push_back({SqlKind::kWord, token.span, std::string(text)});
        continue;
      case TokenKind::kLiteral:
        if (adjacent && tokens.back().kind == SqlKind::kText) {  // 'it''s'
          tokens.back().text.append("'").append(text.substr(1, text.size() - 2));
          tokens.back().span.end = token.span.end;
        } else {
          tokens.push_back(
              {SqlKind::kText, token.span, std::string(text.substr(1, text.size() - 2))});
        }
        continue;
      case TokenKind::kComma:
        tokens.push_back({SqlKind::kComma, token.span, ","});
        continue;
      case TokenKind::kOpen:
        tokens.push_back({SqlKind::kOpen, token.span, "("});
        continue;
      case TokenKind::kClose:
        tokens.push_back({SqlKind::kClose, token.span, ")"});
        continue;
      default:
        break;
    }
    if (token.kind != TokenKind::kStray) {
      tokens.push_back({SqlKind::kOther, token.span, std::string(text)});
    } else {
      AddStray(query, token.span, lexer, tokens);
    }
  }
  tokens.push_back({SqlKind::kEnd, TextSpan(query.size(), query.size()), ""});
  return tokens;
}

bool IsClauseWord(std::string_view word) {
  return std::any_of(std::begin(kClauseWords), std::end(kClauseWords),
                     [&](std::string_view clause) { return SameWord(word, clause); });
}

bool IsAlias(const SqlToken& token) {
  if (token.kind != SqlKind::kWord || token.text.empty() || IsClauseWord(token.text) ||
      std::isdigit(static_cast<unsigned char>(token.text.front()))) {
    return false;
  }
  const bool identifier = std::all_of(token.text.begin(), token.text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  });
  return identifier &&
         std::none_of(std::begin(kReservedWords), std::end(kReservedWords),
                      [&](std::string_view word) { return SameWord(token.text, word); });
}

bool EndsCondition(const SqlToken& token) {
  return token.kind == SqlKind::kWord &&
         std::any_of(std::begin(kAfterCondition), std::end(kAfterCondition),
                     [&](std::string_view word) { return SameWord(token.text, word); });
}

bool IsAggregate(std::string_view word) {
  return std::any_of(std::begin(kAggregates), std::end(kAggregates),
                     [&](std::string_view aggregate) { return SameWord(word, aggregate); });
}

bool IsWholeNumber(std::string_view word) {
  std::string_view digits = word;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    return false;
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && value <= INT32_MAX;
}

bool IsOtherNumber(std::string_view word) {
  return !word.empty() && (std::isdigit(static_cast<unsigned char>(word.front())) ||
                           (word.size() > 1 && word.front() == '.' &&
                            std::isdigit(static_cast<unsigned char>(word[1]))));
}

bool WritableName(std::string_view name) {
  return !name.empty() && !IsSpaceLike(name.front()) && !IsSpaceLike(name.back()) &&
         name.find_first_of(",()'") == std::string_view::npos;
}

}  // namespace sql_reading
