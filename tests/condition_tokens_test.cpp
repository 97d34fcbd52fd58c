// A condition written as on paper, cut into tokens: a table of conditions and their tokens, and
// of conditions and whether they may be written by meaning at all.
#include "check/condition_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Each token as a letter and its text in braces: N name, # number, T text, S sign, & and, | or,
// ! not, and the comma and parentheses as themselves; "none" when the text is no condition.
std::string Dump(std::string_view text) {
  const std::optional<std::vector<ConditionToken>> tokens = ConditionTokens(text);
  if (!tokens) return "none";
  std::string dump;
  for (const ConditionToken& token : *tokens) {
    if (token.kind == ConditionToken::Kind::kEnd) {
      EXPECT_EQ(token.span, TextSpan(text.size(), text.size())) << text;
      EXPECT_EQ(&token, &tokens->back()) << text;
      break;
    }
    if (!dump.empty()) dump += ' ';
    switch (token.kind) {
      case ConditionToken::Kind::kOpen:
        dump += '(';
        continue;
      case ConditionToken::Kind::kClose:
        dump += ')';
        continue;
      case ConditionToken::Kind::kComma:
        dump += ',';
        continue;
      case ConditionToken::Kind::kName:
        dump += 'N';
        break;
      case ConditionToken::Kind::kNumber:
        dump += '#';
        break;
      case ConditionToken::Kind::kText:
        dump += 'T';
        break;
      case ConditionToken::Kind::kSign:
        dump += 'S';
        break;
      case ConditionToken::Kind::kAnd:
        dump += '&';
        break;
      case ConditionToken::Kind::kOr:
        dump += '|';
        break;
      case ConditionToken::Kind::kNot:
        dump += '!';
        break;
      case ConditionToken::Kind::kEnd:
        break;
    }
    dump += '{';
    dump += text.substr(token.span.begin, token.span.size());
    dump += '}';
  }
  return dump;
}

TEST(ConditionTokens, TokensOfConditions) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"year > 1980 OR genre = 'horror'",
       "N{year} S{>} #{1980} N{OR} N{genre} S{=} T{'horror'}"},
      // Signs of two bytes, and those of other blocks.
      {"a<>b", "N{a} S{<>} N{b}"},
      {"a>=-3", "N{a} S{>=} #{-3}"},
      {"a \xE2\x89\xA4 5", "N{a} S{\xE2\x89\xA4} #{5}"},
      // && and || cut a word the query lexer reads as one name.
      {"a&&b||c", "N{a} &{&&} N{b} |{||} N{c}"},
      {"\xC2\xAC" "a=1 \xE2\x88\xA7 b=2",
       "!{\xC2\xAC} N{a} S{=} #{1} &{\xE2\x88\xA7} N{b} S{=} #{2}"},
      {"EQ(a,'x, (y)')", "N{EQ} ( N{a} , T{'x, (y)'} )"},
      // A text in other quotes reads on over spaces, commas and parentheses to the next one.
      {"city = \"New (York), NY\"", "N{city} S{=} T{\"New (York), NY\"}"},
      {"city=\xE2\x80\x9EP\xC3\xA9" "cs\xE2\x80\x9D",
       "N{city} S{=} T{\xE2\x80\x9EP\xC3\xA9" "cs\xE2\x80\x9D}"},
      {"\"a\"b", "T{\"a\"} N{b}"},
      // After a word's first byte a guillemet is a byte of the name, as a no-break space is.
      {"a\xC2\xAB" "b = 1", "N{a\xC2\xAB" "b} S{=} #{1}"},
      {"a\xC2\xA0" "b = 1", "N{a\xC2\xA0" "b} S{=} #{1}"},
      {"x.y_1 = z", "N{x.y_1} S{=} N{z}"},
      {"a\t=\t1", "N{a} S{=} #{1}"},
      // No condition: a text never closed, a single quote inside other quotes, a line break, a
      // number glued to a word, a stray sign.
      {"a = 'x", "none"},
      {"a = \"x", "none"},
      {"a = \"x, 'y\"", "none"},
      {"a = 1\nOR b = 2", "none"},
      {"12abc = 1", "none"},
      {"4.5 = a", "none"},
      {"a ! b", "none"},
      {"a = 1;", "none"},
      {"a \xE2\x88\xAA b", "none"},
  };
  for (const auto& [text, tokens] : cases) EXPECT_EQ(Dump(text), tokens) << text;
}

TEST(ConditionTokens, WhatMayBeWrittenByMeaning) {
  const std::pair<const char*, bool> cases[] = {
      {"EQ(a,1)", false},
      {"AND(EQ(a,1),NOT(EQ(b,2)))", false},
      {"OR (EQ(a,1), EQ(b,2))", false},
      // A sign anywhere outside texts, a sign of another block.
      {"a=1", true},
      {"EQ(a,'x = y')", false},
      {"EQ(a,'x') OR", true},
      {"a && b", true},
      {"EQ(a,b) \xE2\x88\xA8 EQ(c,d)", true},
      {"\xC2\xAC" "EQ(a,1)", true},
      // A connective after an operand, or with no "(" after it.
      {"EQ(a,1) AND EQ(b,2)", true},
      {"NOT EQ(a,1)", true},
      {"and(EQ(a,1),EQ(b,2))", false},
      {"EQ(name,'AND')", false},
      {"EQ(x_AND(a),1)", true},
      {"EQ(xAND(a),1)", false},
      // A line break is something, not a blank, before or after the word.
      {"EQ(a,1)\nAND(x,y)", true},
      {"AND\n(x,y)", true},
      {"AND \t(x,y)", false},
      {"OR", false},
  };
  for (const auto& [text, may] : cases) EXPECT_EQ(MayHaveNotationSlip(text), may) << text;
}

}  // namespace
