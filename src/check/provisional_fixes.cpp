#include "check/provisional_fixes.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

// The one name a note suggests, or empty when it suggests none or several.
std::optional<std::string> SuggestedName(std::string_view note) {
  constexpr std::string_view kPrefix = "did you mean ";
  if (!note.starts_with(kPrefix) || !note.ends_with("?")) return std::nullopt;
  std::string_view name = note.substr(kPrefix.size(), note.size() - kPrefix.size() - 1);
  if (name.find(" or ") != std::string_view::npos || name.empty()) return std::nullopt;
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
    name = name.substr(1, name.size() - 2);
    if (name.find('\'') != std::string_view::npos) return std::nullopt;
    return std::string(name);
  }
  // An unquoted suggestion is a condition keyword: upper-case letters only.
  for (char c : name) {
    if (c < 'A' || c > 'Z') return std::nullopt;
  }
  return std::string(name);
}

}  // namespace

void AddProvisionalFixes(std::vector<Finding>& findings) {
  for (Finding& finding : findings) {
    if (!finding.fixes.empty() || finding.notes.empty()) continue;
    if (std::optional<std::string> name = SuggestedName(finding.notes.front())) {
      finding.fixes.push_back(Fix{finding.line, finding.column, finding.length, *name});
    }
  }
}
