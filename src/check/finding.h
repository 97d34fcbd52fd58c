// Finding: one thing the checker has to say about an input, with the place it points at.
//
// Findings follow the compiler convention: a severity, a 1-based line and byte column, the
// number of bytes under the caret, a message that names the rule, and notes that give the
// likely fix. An error is a reason the run fails; a warning is input that runs but very likely
// does not mean what it looks like; a note adds information (a count of findings left out, a
// piece that is tolerated).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A fix-it: the edit that mends what a finding names. Replacing `length` bytes from `column` of
// `line` (an insertion when `length` is 0) by `replacement` gives the input that was meant. Every
// renderer (the text output, the machine formats, the language server, the page) shows or
// applies the same edit.
struct Fix {
  size_t line;    // 1-based
  size_t column;  // 1-based, in bytes
  size_t length;  // bytes replaced, 0 for an insertion
  std::string replacement;
};

struct Finding {
  enum class Severity { kError, kWarning, kNote };
  Severity severity;
  size_t line;    // 1-based
  size_t column;  // 1-based, in bytes
  size_t length;  // bytes under the caret, >= 1
  std::string message;
  std::vector<std::string> notes;
  std::vector<Fix> fixes = {};  // the edits that mend it, empty when no fix is certain
  std::string_view id = {};     // its entry in the table of findings: "space-in-literal", ...
};

// "'R '": a name between single quotes, so that leading and trailing spaces show.
std::string Quoted(std::string_view name);
