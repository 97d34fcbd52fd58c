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

struct Finding {
  enum class Severity { kError, kWarning, kNote };
  Severity severity;
  size_t line;    // 1-based
  size_t column;  // 1-based, in bytes
  size_t length;  // bytes under the caret, >= 1
  std::string message;
  std::vector<std::string> notes;
};

// "'R '": a name between single quotes, so that leading and trailing spaces show.
std::string Quoted(std::string_view name);
