// Applying fixes: the text an input becomes with a finding's edits made, as the checker's trials
// of fixes and the tests that prove a fix works apply them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"

// `input` with `fixes` applied (from the last to the first; an edit that overlaps one after it
// is left out).
std::string ApplyFixes(std::string_view input, std::vector<Fix> fixes);
