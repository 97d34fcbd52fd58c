// The table of findings, read from findings.def: each finding's id, severity, message, the
// wording of its fix and a description, and NewFinding, which fills a Finding in from them.
//
// The code that decides a finding names it by its FindingId and passes the pieces of its message;
// it never builds an id or picks a severity. Renderers (the text output, machine formats, a
// language server) read the rules through FindingRules().
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"

// A rule's severity. kFailing: an error where relalg fails at the piece, and a warning where it
// does not get there (an earlier failure) or no row reaches the piece.
enum class RuleSeverity { kError, kWarning, kNote, kFailing };

struct FindingRule {
  FindingId name;
  std::string_view id;  // "space-in-literal"
  RuleSeverity severity;
  std::string_view message;      // with {0}, {1}, ... for arguments
  std::string_view fix;          // how the fix reads, with {fix} and {0}, ...; empty for none
  std::string_view description;  // one sentence on the rule
  FindingGroup groups;
};

// Every rule, in the table's order.
std::span<const FindingRule> FindingRules();
const FindingRule& RuleOf(FindingId name);
// Whether the rule of `finding` is in `group`.
bool InGroup(const Finding& finding, FindingGroup group);

// Where a finding points: 1-based line and byte column, and the bytes under the caret.
struct FindingPlace {
  size_t line;
  size_t column;
  size_t length;
};

// For a kFailing rule: what the evaluation did at the piece.
enum class AtPiece {
  kFails,                // relalg fails here: an error
  kReachedAfterFailure,  // rows reach it, but relalg failed earlier: an error, with a note
  kNotGotTo,             // relalg failed earlier, and no row reaches it: a warning
  kNotReached,           // relalg does not fail, and no row reaches it: a warning
  kHeldUp,               // relalg does not fail, though rows reach it: a warning
};

// A finding of rule `name` at `place`: the message from `args`, and, when `fixes` is not empty,
// the fix's wording as the first note, before `notes`. `at` sets a kFailing rule's severity and
// is ignored for the others.
Finding NewFinding(FindingId name, FindingPlace place, const std::vector<std::string>& args,
                   std::vector<std::string> notes = {}, std::vector<Fix> fixes = {},
                   AtPiece at = AtPiece::kFails);

// `pattern` with {0}, {1}, ... replaced by `args` and {fix} by `fix`.
std::string FillTemplate(std::string_view pattern, const std::vector<std::string>& args,
                         std::string_view fix = {});
