// The one-line description of each kind of finding, by its id, for renderers that list the kinds
// apart from the findings themselves (SARIF's rules, the language server's codes).
#pragma once

#include <string_view>

// The short description of the finding `id` ("space-in-literal": "a space beside a literal's
// quotes is part of the literal"); a general text for an id it does not know, or an empty one.
std::string_view FindingDescription(std::string_view id);
