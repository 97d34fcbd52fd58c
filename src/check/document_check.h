// One check of a document open in an editor: its findings and what completion and hover read
// (the tables and the evaluated query), all from the one load and evaluation of the document's
// text. The language server keeps one per version of a document and answers every request on
// that version from it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "check/assist.h"
#include "check/finding.h"

struct DocumentCheck {
  // As CheckInput gives them; the out-of-memory finding alone when the check ran out of memory.
  std::vector<Finding> findings;
  // Empty when the tables' summary does not fit in memory; completion and hover then read the
  // text as it stands.
  std::optional<InputOutline> assist;
};

DocumentCheck CheckDocument(std::string_view text);
