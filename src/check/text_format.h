// relalg-check's text output, one renderer among the machine formats (machine_formats.h), written
// from the same InputReport: an input's findings in the compiler convention, with --tree the query
// as an indented tree, and against a model answer the verdict.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "check/machine_formats.h"

// The rows of each kind listed under an input's summary line with --details.
inline constexpr size_t kDetailRows = 5;

// What the text output prints for `input`. With several inputs (`summaryOnly`) the verdict is one
// summary line that begins with the input's name, followed with `details` by the rows that
// MakeVerdict was asked to show (kDetailRows).
std::string RenderTextInput(const InputReport& input, bool summaryOnly, bool details);

// The same for an input whose check ran out of memory, printed in pieces, since building one text
// could fail too: the out-of-memory finding and, when `compared`, that there is no result.
void PrintTextOutOfMemory(std::string_view name, bool compared, bool summaryOnly);

// The line after every input's summary: "3 inputs: 1 match, 1 differ, 1 fail".
std::string RenderTextTotals(size_t inputs, size_t match, size_t differ, size_t failed);
