// The table of findings as data: findings.def read once into an array of rules.
#include "check/finding_table.h"

#include <algorithm>

namespace {

// The RELALG_FINDING macro pastes a row's severity column unchanged into kRules, so these
// constants let a row write a bare word there.
constexpr RuleSeverity Error = RuleSeverity::kError;
constexpr RuleSeverity Warning = RuleSeverity::kWarning;
constexpr RuleSeverity Note = RuleSeverity::kNote;
constexpr RuleSeverity Failing = RuleSeverity::kFailing;

constexpr FindingGroup NoGroup = FindingGroup::kNone;
constexpr FindingGroup OutOfMemory = FindingGroup::kOutOfMemory;
constexpr FindingGroup Cell = FindingGroup::kCell;
constexpr FindingGroup FollowsASlip = FindingGroup::kFollowsASlip;

// The same rows expand into the FindingId enumerators, which is what lets an enumerator's value
// serve as an index here.
constexpr FindingRule kRules[] = {
#define RELALG_FINDING(name, id, severity, message, fix, description, groups) \
  {FindingId::name, id, severity, message, fix, description, groups},
#include "check/findings.def"
#undef RELALG_FINDING
};

// The table is indexed by FindingId.
constexpr bool InOrder() {
  for (size_t i = 0; i < std::size(kRules); ++i) {
    if (static_cast<size_t>(kRules[i].name) != i) return false;
  }
  return true;
}
// RuleOf indexes without a search, so a row out of place would give a finding another rule's
// message and severity; the build stops instead.
static_assert(InOrder());

// Every finding has an id, so that renderers show it without asking.
constexpr bool EveryIdGiven() {
  return std::none_of(std::begin(kRules), std::end(kRules),
                      [](const FindingRule& rule) { return rule.id.empty(); });
}
static_assert(EveryIdGiven());

Finding::Severity SeverityAt(RuleSeverity severity, AtPiece at) {
  switch (severity) {
    case RuleSeverity::kError:
      return Finding::Severity::kError;
    case RuleSeverity::kWarning:
      return Finding::Severity::kWarning;
    case RuleSeverity::kNote:
      return Finding::Severity::kNote;
    case RuleSeverity::kFailing:
      // Only kFailing leaves the switch, since its severity depends on `at`.
      break;
  }
  return at == AtPiece::kFails || at == AtPiece::kReachedAfterFailure ? Finding::Severity::kError
                                                                      : Finding::Severity::kWarning;
}

// Why a kFailing finding is what it is where relalg does not fail at the piece itself.
const char* AtPieceNote(AtPiece at) {
  switch (at) {
    case AtPiece::kFails:
    case AtPiece::kHeldUp:
      // Null tells NewFinding to add no note.
      return nullptr;
    case AtPiece::kReachedAfterFailure:
    // These two share their words though SeverityAt makes the first an error and the second a
    // warning.
    case AtPiece::kNotGotTo:
      return "relalg stops at the first failure, so it does not get here";
    case AtPiece::kNotReached:
      return "no row reaches this part, so relalg does not fail here; it would with rows that "
             "reach it";
  }
  return nullptr;
}

}  // namespace

std::span<const FindingRule> FindingRules() { return kRules; }

// There is no bounds check, so `name` must be an enumerator. A Finding whose rule was never set
// holds value 0 and reads as the first row.
const FindingRule& RuleOf(FindingId name) { return kRules[static_cast<size_t>(name)]; }

bool InGroup(const Finding& finding, FindingGroup group) {
  return Holds(RuleOf(finding.rule).groups, group);
}

// One pass from left to right: inserted text is not scanned again, so an argument that itself
// holds "{0}" appears as it is.
std::string FillTemplate(std::string_view pattern, const std::vector<std::string>& args,
                         std::string_view fix) {
  std::string text;
  size_t i = 0;
  while (i < pattern.size()) {
    size_t open = pattern.find('{', i);
    size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    // Without a "{", `close` takes npos from `open`, so this one test also covers a "{" that is
    // never closed; the rest is copied as it stands.
    if (close == std::string_view::npos) {
      text += pattern.substr(i);
      break;
    }
    text += pattern.substr(i, open - i);
    std::string_view key = pattern.substr(open + 1, close - open - 1);
    if (key == "fix") {
      text += fix;
    } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9' &&
               static_cast<size_t>(key[0] - '0') < args.size()) {
      text += args[static_cast<size_t>(key[0] - '0')];
    } else {
      // An unknown key keeps its braces: with one argument, "{0} in {1}" fills {0} and leaves {1}.
      // Keys are a single digit, so {10} stays too.
      text += pattern.substr(open, close - open + 1);
    }
    i = close + 1;
  }
  return text;
}

Finding NewFinding(FindingId name, FindingPlace place, const std::vector<std::string>& args,
                   std::vector<std::string> notes, std::vector<Fix> fixes, AtPiece at) {
  const FindingRule& rule = RuleOf(name);
  // A column or length of 0 is raised to 1, so the caret has a byte to stand under; the line is
  // taken as given.
  Finding finding{SeverityAt(rule.severity, at),     place.line,
                  std::max<size_t>(place.column, 1), std::max<size_t>(place.length, 1),
                  FillTemplate(rule.message, args),  {}};
  // Edits are dropped when the rule has no wording for them, so a finding with fixes has their
  // words as its first note, the one DropFix later removes or replaces.
  if (!fixes.empty() && !rule.fix.empty()) {
    // The wording takes {fix} from the first edit alone, and reads it before `fixes` is moved
    // from.
    finding.notes.push_back(FillTemplate(rule.fix, args, fixes.front().replacement));
    finding.fixes = std::move(fixes);
  }
  finding.notes.insert(finding.notes.end(), std::make_move_iterator(notes.begin()),
                       std::make_move_iterator(notes.end()));
  if (rule.severity == RuleSeverity::kFailing) {
    if (const char* why = AtPieceNote(at)) finding.notes.push_back(why);
  }
  finding.rule = name;
  finding.id = rule.id;
  return finding;
}
