// The query's text as a student reads it, in one pass: quotes paired (an apostrophe inside a word
// is no quote), then parentheses, then each application's arguments with what each is expected
// to hold. query_text.cpp finds the slips of the text and their one mending edit from this
// reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace query_reading {

inline constexpr size_t npos = std::string_view::npos;

// What one pass over the text finds, as a student reads it.
struct Scan {
  std::vector<size_t> closingOnly;  // quotes that close a text no quote opened
  std::vector<size_t> openingOnly;  // quotes that open a text no quote closes
  std::vector<size_t> unmatchedCloses;
  std::vector<size_t> unclosedOpens;
  size_t textAfter = npos;  // the first byte after the close of the first application
  bool QuotesPaired() const { return closingOnly.empty() && openingOnly.empty(); }
  bool Clean() const {
    return QuotesPaired() && unmatchedCloses.empty() && unclosedOpens.empty() && textAfter == npos;
  }
};

Scan ScanText(std::string_view text);

// What an argument is expected to be, from its operator and place.
enum class Role : uint8_t { kExpression, kCondition, kOperand, kName, kTarget, kAny };
// What an argument holds so far.
enum class Held : uint8_t { kNothing, kWord, kLiteral, kApplication, kMixed };

struct Group {
  size_t headBegin = 0, open = 0, close = npos;
  std::string_view head;
  Role role = Role::kAny;
  size_t arguments = 0;
};

// What the argument `index` of `group` is expected to be.
Role ArgumentRole(const Group& group, size_t index);
// How many arguments a group takes: [least, most].
std::pair<size_t, size_t> ArgumentCounts(const Group& group);
// Whether an argument expected to be `role` may hold `held`.
bool Admits(Role role, Held held);

// The applications of a text whose quotes and parentheses are paired, read with what each
// argument is expected to be.
struct Reading {
  bool wellFormed = true;          // every argument holds what it should
  std::vector<Group> groups;       // in the order of their "("
  std::vector<size_t> miscounted;  // groups with too few or too many arguments
};

Reading ReadGroups(std::string_view text);

}  // namespace query_reading
