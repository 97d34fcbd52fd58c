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

#include "check/finding_id.h"

// A fix-it: the edit that mends what a finding names. Replacing `length` bytes from `column` of
// `line` (an insertion when `length` is 0) by `replacement` gives the input that was meant. Every
// renderer (the text output, the machine formats, the language server, the page) shows or
// applies the same edit. The span never reaches past its line's last byte; a replacement may
// hold a line end (inserting a line).
struct Fix {
  size_t line;    // 1-based
  size_t column;  // 1-based, in bytes
  size_t length;  // bytes replaced, 0 for an insertion
  std::string replacement;
};

// Every finding is declared in the table of findings (findings.def), which gives its id, its
// severity, its message and the wording of its fix; the checker fills one in with
// NewFinding (finding_table.h) and never builds an id or picks a severity itself.
struct Finding {
  enum class Severity { kError, kWarning, kNote };
  static constexpr size_t kRootCause = static_cast<size_t>(-1);
  Severity severity;
  size_t line;    // 1-based
  size_t column;  // 1-based, in bytes
  size_t length;  // bytes under the caret, >= 1
  std::string message;
  std::vector<std::string> notes;
  // The edits that mend it, applied together; empty when no fix is certain. When there are any,
  // notes.front() says the fix in words ("write EQ(city,'Szeged')").
  std::vector<Fix> fixes = {};
  // For a fix guessed from a name's spelling (the one plausible reading of a name that names
  // nothing): the fix is kept only when the query runs with it, and when it does not, this note
  // ("did you mean 'title'?") takes the place of the fix's words. Empty for a fix that is certain.
  std::string unprovenNote = {};
  // Its row in the table of findings: the constant the checker decides by, and the id renderers
  // show ("space-in-literal", ...).
  FindingId rule = {};
  std::string_view id = {};
  // While the checker collects findings: the index, in the same list, of the finding this one
  // follows from (kRootCause for a cause). Before findings are handed out every consequence is
  // folded into its cause, as a note there or not at all, so that every finding handed out is a
  // root cause and this is kRootCause.
  size_t followsFrom = kRootCause;
  // A fix of the query line proven where it was made over the file's headers, since it names a
  // table that only the mended query names and the check did not load: not tried again over the
  // loaded tables.
  bool fixProvenOverHeaders = false;
};

// A piece of the input as a message shows it, so that leading and trailing spaces show: a name
// between single quotes ('R '); a text literal once, in its own quotes ('Szeged'); a piece that
// holds a single quote otherwise between double quotes ("'Szeged'),GT(age").
std::string Quoted(std::string_view name);
