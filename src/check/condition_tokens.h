// A condition written as on paper, cut into the tokens that written_by_meaning's reading takes.
// The query lexer gives what relalg decides: texts in single quotes, parentheses, commas and
// spaces. The words between them are cut here by this reading's own rules: names, numbers, the
// signs of comparisons (=, <>, ≤, ...), the signs and words of logic written infix (&&, ∧, OR,
// ¬), and texts in other quotes ("Szeged", „Szeged”), which read on to the next other quote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/text_span.h"

struct ConditionToken {
  enum class Kind : uint8_t {
    kName,
    kNumber,
    kText,
    kOpen,
    kClose,
    kComma,
    kSign,
    kAnd,
    kOr,
    kNot,  // ¬, which stands only before a condition
    kEnd
  };
  Kind kind;
  TextSpan span;  // in the condition's own offsets
};

// The condition's tokens, ending with kEnd; none when a byte fits none of them (a text in single
// or other quotes that is never closed, one in other quotes that holds a single quote, a stray
// sign, a line break).
std::optional<std::vector<ConditionToken>> ConditionTokens(std::string_view condition);

// Whether the condition has anything a condition written by meaning has: a sign, or a connective
// word that stands between two conditions or that no "(" follows. Most conditions have neither,
// and are not cut into tokens at all. Texts in quotes, as relalg cuts them, are never looked into.
bool MayHaveNotationSlip(std::string_view condition);

// AND, OR and NOT, spelled as this language spells them.
bool IsConnectiveKeyword(std::string_view word);

// The length of the other quote (kOtherQuotes) that `text` starts with; 0 for none.
size_t OtherQuoteAt(std::string_view text);
