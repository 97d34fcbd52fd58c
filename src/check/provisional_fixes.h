// Fixes for findings that do not carry one yet, read from the one suggestion of their note.
//
// Findings are to carry their fixes as edits from the table of findings. Until every finding
// there does, a finding without fixes whose note suggests exactly one name ("did you mean
// 'Student'?", "did you mean EQ?") gets the edit that writes that name over its piece, so that
// editors can offer it as a quick fix. A finding that has fixes is left as it is.
#pragma once

#include <vector>

#include "check/finding.h"

void AddProvisionalFixes(std::vector<Finding>& findings);
