// The file's findings: lines that load, but very likely not as their author meant.
//
// The findings are drawn from the loader's own events (ReadInput): the first two lines, each
// block's header line as read, each row line and its cells with their kinds and forms, and the
// empty lines; the block grammar is the loader's and is not walked here again. Per-row findings
// are capped: the first few of each kind in each table, then one note with the count, so a file
// of a million bad rows costs a million checks but only a handful of findings. Linear in the file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_tuning.h"
#include "check/finding.h"
#include "support/line_reader.h"
#include "tables/loader.h"
#include "tables/table.h"

// An attribute declared with a type that looks numeric but reads as text, and the index of the
// file's finding on it: a number compared with the attribute follows from that finding.
struct TypeCause {
  std::string attribute;
  std::string type;
  size_t finding;
};

// A fix that ends a table's block early, after its first `rowsKept` rows, the lines after the
// cut forming a block headed `nextName` (a header line read as a row, a line of spaces for the
// empty line): what the query reads changes only by the rows cut from that table, so the fix is
// tried over the tables already loaded rather than with a whole run.
struct TableCut {
  size_t finding;
  std::string table;
  bool firstOfName;      // the block is the first of its name, the one a query reads
  size_t rowsKept;
  std::optional<std::string> nextName;  // nothing when the cut leaves no block behind
};

// A finding whose fix may mend one header line alone (a comma, a colon, the parentheses), with
// the line as read: in a run that fails, whether the query then succeeds is first asked of the
// headers (see TryFileFixesOfAFailure). A header written on line 2 (`fromLineTwo`) is the text
// the first table's header becomes once the fix moves it to line 3, where `line` is 3.
struct HeaderLineFix {
  size_t finding;
  size_t line;
  std::string text;
  bool fromLineTwo = false;
};

// What the query's check needs from the file besides its findings.
struct FileFacts {
  std::vector<std::string> tableNames;  // each once, in the order they first appear
  // The header of the first table of each name, as tableNames lists them: the checker keeps only
  // the tables the query can name, and a fix may name others (join(R, S) written out).
  std::vector<TableHeader> tableHeaders;
  // Per table, as tableNames lists them: the line of its first header, and whether another
  // block has its name.
  std::vector<size_t> tableLines;
  std::vector<bool> tableRepeated;
  std::vector<TypeCause> typeCauses;
  std::vector<TableCut> cuts;
  std::vector<HeaderLineFix> headerFixes;
  // The index past the file's last finding: the query's come after it.
  size_t findingsEnd = 0;
};

// Whether a type's author very likely meant a number though it reads as text ("INT", "float").
bool LooksNumericButIsNot(std::string_view declaration);

// Appends the file's findings to `findings`; with `facts`, also fills them in.
void LintFile(std::string_view input, std::vector<Finding>& findings, FileFacts* facts = nullptr,
              const CheckTuning& tuning = kDefaultCheckTuning);
// The same over the lines `reader` hands out, from the input's first line.
void LintFile(LineReader& reader, std::vector<Finding>& findings, FileFacts* facts = nullptr,
              const CheckTuning& tuning = kDefaultCheckTuning);
// The same as events to be told by a pass that also loads the input (see BothEvents): the
// findings are complete once it has been told End().
std::unique_ptr<InputEvents> FileLintEvents(std::vector<Finding>& findings,
                                            FileFacts* facts = nullptr,
                                            const CheckTuning& tuning = kDefaultCheckTuning);
