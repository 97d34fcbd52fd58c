// The constants findings are named by, one per row of the table of findings (findings.def), and
// the groups of findings that the checker treats alike.
#pragma once

#include <cstdint>

enum class FindingId : uint16_t {
#define RELALG_FINDING(name, id, severity, message, fix, description, groups) name,
#include "check/findings.def"
#undef RELALG_FINDING
};

// A set of groups, one bit each; a rule's groups are its row's last column, joined by "|":
// - OutOfMemory: relalg ran out of memory; a model answer that does so is no answer to compare.
// - Cell: the fix mends a row's cells alone, so it changes values and never which line is what.
// - FollowsASlip: where the piece holds a slip of the text (a quote or a ")" astray), relalg's
//   reading of it is garbled by the slip, and the finding is folded under the slip's.
enum class FindingGroup : uint8_t {
  kNone = 0,
  kOutOfMemory = 1 << 0,
  kCell = 1 << 1,
  kFollowsASlip = 1 << 2,
};

constexpr FindingGroup operator|(FindingGroup a, FindingGroup b) {
  return static_cast<FindingGroup>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

// Whether the set `groups` holds `group`.
constexpr bool Holds(FindingGroup groups, FindingGroup group) {
  return (static_cast<uint8_t>(groups) & static_cast<uint8_t>(group)) != 0;
}
