// The query line's tokens under both readings of its quotes: a table of lines and their tokens.
#include "check/query_lexer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace {

// Each token as a letter and, where it has more than one spelling, its text in braces:
// N name, K keyword, L literal, U unclosed literal, Q lone quote, S stray, _ space, and the
// comma and parentheses as themselves.
std::string Dump(std::string_view text, QuoteReading reading, size_t base = 0) {
  std::string dump;
  size_t expected = base;
  QueryLexer(text, reading, base).ForEach([&](const QueryToken& token) {
    // The tokens tile the text: each begins where the one before ended.
    EXPECT_EQ(token.span.begin, expected) << text;
    expected = token.span.end;
    const std::string_view spelled = text.substr(token.span.begin - base, token.span.size());
    if (!dump.empty()) dump += ' ';
    switch (token.kind) {
      case TokenKind::kComma:
        dump += ',';
        return true;
      case TokenKind::kOpen:
        dump += '(';
        return true;
      case TokenKind::kClose:
        dump += ')';
        return true;
      case TokenKind::kSpace:
        dump += '_';
        return true;
      case TokenKind::kName:
        dump += 'N';
        break;
      case TokenKind::kKeyword:
        dump += 'K';
        break;
      case TokenKind::kLiteral:
        dump += 'L';
        break;
      case TokenKind::kUnclosedLiteral:
        dump += 'U';
        break;
      case TokenKind::kLoneQuote:
        dump += 'Q';
        break;
      case TokenKind::kStray:
        dump += 'S';
        break;
    }
    dump += '{';
    dump += spelled;
    dump += '}';
    return true;
  });
  EXPECT_EQ(expected, base + text.size()) << text;
  return dump;
}

struct LexCase {
  const char* line;
  const char* relalg;  // every quote opens or closes a literal
  const char* writer;  // as a student writes
};

TEST(QueryLexer, TokensOfLines) {
  const LexCase cases[] = {
      {"", "", ""},
      {"select(R, EQ(a,'x'))", "K{select} ( N{R} , _ K{EQ} ( N{a} , L{'x'} ) )",
       "K{select} ( N{R} , _ K{EQ} ( N{a} , L{'x'} ) )"},
      // Keywords are spelled exactly; other spellings are names.
      {"Select(r) and", "N{Select} ( N{r} ) _ N{and}", "N{Select} ( N{r} ) _ N{and}"},
      {"AND OR NOT project", "K{AND} _ K{OR} _ K{NOT} _ K{project}",
       "K{AND} _ K{OR} _ K{NOT} _ K{project}"},
      // Parentheses and commas in a literal are the literal's.
      {"EQ(a,'(x, y)')", "K{EQ} ( N{a} , L{'(x, y)'} )", "K{EQ} ( N{a} , L{'(x, y)'} )"},
      // An apostrophe inside a word: relalg's reading flips at it, a writer's keeps it.
      {"EQ(n,'O'Brien')", "K{EQ} ( N{n} , L{'O'} N{Brien} U{')}", "K{EQ} ( N{n} , L{'O'Brien'} )"},
      {"O'Brien", "N{O} U{'Brien}", "N{O'Brien}"},
      // Unclosed quotes: relalg's runs to the end; a writer's up to the next quote that opens.
      {"EQ(a,'x)", "K{EQ} ( N{a} , U{'x)}", "K{EQ} ( N{a} , U{'x)}"},
      {"EQ(a,'x, 'y')", "K{EQ} ( N{a} , L{'x, '} N{y} U{')}", "K{EQ} ( N{a} , U{'x, } L{'y'} )"},
      // A quote after a word that closes nothing.
      {"EQ(a,x')", "K{EQ} ( N{a} , N{x} U{')}", "K{EQ} ( N{a} , N{x} Q{'} )"},
      {"'", "U{'}", "U{'}"},
      // Runs of white space of any ASCII kind are one token.
      {"R \t\r\n S", "N{R} _ N{S}", "N{R} _ N{S}"},
      // Stray characters are one code point each, however many bytes they take.
      {"R \xE2\x88\xAA S", "N{R} _ S{\xE2\x88\xAA} _ N{S}", "N{R} _ S{\xE2\x88\xAA} _ N{S}"},
      {"EQ(a,\xE2\x80\x9Ex\xE2\x80\x9C)", "K{EQ} ( N{a} , S{\xE2\x80\x9E} N{x} S{\xE2\x80\x9C} )",
       "K{EQ} ( N{a} , S{\xE2\x80\x9E} N{x} S{\xE2\x80\x9C} )"},
      {"R,\xC2\xA0S", "N{R} , S{\xC2\xA0} N{S}", "N{R} , S{\xC2\xA0} N{S}"},
      {"a\xE2\x88\xAA\xE2\x88\xA9"
       "b",
       "N{a} S{\xE2\x88\xAA} S{\xE2\x88\xA9} N{b}", "N{a} S{\xE2\x88\xAA} S{\xE2\x88\xA9} N{b}"},
      // Letters beyond ASCII are a name's; signs of ASCII are strays.
      {"M\xC3\xBCller", "N{M\xC3\xBCller}", "N{M\xC3\xBCller}"},
      {"a=\"b\";", "N{a} S{=} S{\"} N{b} S{\"} S{;}", "N{a} S{=} S{\"} N{b} S{\"} S{;}"},
      // Bytes that start no valid sequence, cut sequences and encoded surrogates: a byte each.
      {"a\xFF"
       "b",
       "N{a} S{\xFF} N{b}", "N{a} S{\xFF} N{b}"},
      {"a\xE2\x88", "N{a} S{\xE2} S{\x88}", "N{a} S{\xE2} S{\x88}"},
      {"\xED\xA0\x80", "S{\xED} S{\xA0} S{\x80}", "S{\xED} S{\xA0} S{\x80}"},
      // A writer's apostrophe after a stray that is a byte of a word.
      {"\xE2\x88\xAA'x", "S{\xE2\x88\xAA} U{'x}", "S{\xE2\x88\xAA} N{'x}"},
  };
  for (const LexCase& c : cases) {
    EXPECT_EQ(Dump(c.line, QuoteReading::kRelalg), c.relalg) << c.line;
    EXPECT_EQ(Dump(c.line, QuoteReading::kWriter), c.writer) << c.line;
  }
}

// Lines pieced together from the bytes that matter to a reading, cut anywhere, multi-byte
// characters cut in two included: every token is one of its kind as spelled, and they tile the
// line with none empty.
TEST(QueryLexer, EveryLineIsCutIntoWholeTokens) {
  const std::string_view pieces[] = {
      "'",    "(",    ")",  ",", " ", "\t", "a", "O'B", "EQ", "\xC2\xA0", "\xE2\x88\xAA",
      "\xE2", "\xFF", "\"", "=", "x'"};
  std::mt19937 random(26);
  for (int line = 0; line < 2000; ++line) {
    std::string text;
    for (size_t n = random() % 12; n > 0; --n) text += pieces[random() % std::size(pieces)];
    for (QuoteReading reading : {QuoteReading::kRelalg, QuoteReading::kWriter}) {
      size_t end = 0;
      QueryLexer(text, reading).ForEach([&](const QueryToken& token) {
        EXPECT_EQ(token.span.begin, end) << text;
        EXPECT_LT(token.span.begin, token.span.end) << text;
        end = token.span.end;
        const std::string_view spelled =
            std::string_view(text).substr(token.span.begin, token.span.size());
        switch (token.kind) {
          case TokenKind::kLiteral:
            EXPECT_TRUE(spelled.size() >= 2 && spelled.front() == '\'' && spelled.back() == '\'')
                << text;
            break;
          case TokenKind::kUnclosedLiteral:
            EXPECT_EQ(spelled.front(), '\'') << text;
            break;
          case TokenKind::kLoneQuote:
            EXPECT_EQ(spelled, "'") << text;
            EXPECT_EQ(reading, QuoteReading::kWriter) << text;
            break;
          case TokenKind::kComma:
          case TokenKind::kOpen:
          case TokenKind::kClose:
            EXPECT_EQ(spelled.size(), 1u) << text;
            break;
          case TokenKind::kSpace:
            EXPECT_EQ(spelled.find_first_not_of(" \t"), std::string_view::npos) << text;
            break;
          case TokenKind::kStray:
            EXPECT_LE(spelled.size(), 3u) << text;
            break;
          case TokenKind::kName:
          case TokenKind::kKeyword:
            EXPECT_EQ(spelled.find_first_of("(), \t\"="), std::string_view::npos) << text;
            break;
        }
        return true;
      });
      EXPECT_EQ(end, text.size()) << text;
    }
  }
}

TEST(QueryLexer, PieceTokensStandWhereThePieceDoes) {
  const QueryTokens tokens("select(R, EQ(a,'x'))");
  std::vector<TextSpan> spans;
  tokens.Of(TextSpan(10, 19), QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    spans.push_back(token.span);
    return true;
  });
  const std::vector<TextSpan> expected = {{10, 12}, {12, 13}, {13, 14},
                                          {14, 15}, {15, 18}, {18, 19}};
  EXPECT_EQ(spans, expected);
}

// Read on from inside a text, a quote still sees the byte before it: after a word it closes
// nothing, where the same bytes cut out as a text of their own open a literal.
TEST(QueryLexer, ReadingOnFromAPlaceSeesTheBytesAroundIt) {
  const std::string_view text = "EQ(x',y)";
  auto first = [](QueryLexer lexer) {
    QueryToken token;
    EXPECT_TRUE(lexer.Next(token));
    return token;
  };
  const QueryToken readOn = first(QueryLexer(text, QuoteReading::kWriter).From(4));
  EXPECT_EQ(readOn.kind, TokenKind::kLoneQuote);
  EXPECT_EQ(readOn.span, TextSpan(4, 5));
  const QueryToken cut = first(QueryLexer(text.substr(4), QuoteReading::kWriter, 4));
  EXPECT_EQ(cut.kind, TokenKind::kUnclosedLiteral);
  EXPECT_EQ(cut.span, TextSpan(4, 8));
}

TEST(QueryLexer, ParenthesisOutsideQuotes) {
  const struct {
    const char* text;
    bool outside;
  } cases[] = {
      {"a", false}, {"'(a)'", false}, {"a)", true}, {"'x'(", true}, {"'x(", false}, {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParenthesisOutsideQuotes(QueryLexer(c.text, QuoteReading::kRelalg)), c.outside)
        << c.text;
  }
}

}  // namespace
