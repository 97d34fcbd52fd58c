// The language server's answers as protocol JSON: a document's findings as diagnostics and quick
// fixes, and completion and hover at a position. Each is made from what one check of the
// document gave; nothing here checks or evaluates.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/assist.h"
#include "check/finding.h"
#include "lsp/bounded_json.h"

// The findings of `text` as a publishDiagnostics list.
Json DiagnosticsJson(std::string_view text, const std::vector<Finding>& findings);

// A completion list; the items insert snippets when the client takes them.
Json CompletionListJson(std::string_view text, const std::vector<Completion>& completions,
                        bool snippets);

// A hover answer, or null when there is nothing to say.
Json HoverJson(std::string_view text, const std::optional<Hover>& hover);

// The quick fixes of the findings whose piece the bytes [from, to] of `text` touch (a cursor
// inside it or just after it, or a selection over it): the menu offers what is under the cursor,
// not the whole line. `uri` names the document the edits apply to.
Json QuickFixesJson(std::string_view text, const std::string& uri,
                    const std::vector<Finding>& findings, size_t from, size_t to);
