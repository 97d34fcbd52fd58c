// The checker: reads an input file as relalg reads it and says what in it is likely a slip.
//
// CheckInput loads the database exactly as relalg does, lints the file's lines, reads the query
// through the shared query tree, evaluates it (noting how many rows reached each piece) and
// lints the query against what the evaluation saw. Its errors are exactly the reasons relalg
// fails on the input: an input relalg fails on gets at least one error, an input it succeeds on
// gets none. Everything else it reports is a warning or a note.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/apply_fixes.h"
#include "check/expect.h"
#include "check/finding.h"
#include "check/query_lint.h"
#include "check/query_outline.h"

struct CheckResult {
  // Root causes only (what follows from one is folded into it), in the order of their lines and
  // columns.
  std::vector<Finding> findings;
  std::string tree;  // the query as an indented tree, when asked for
  // The query's outline from the same evaluation, when asked for; empty also when the tables
  // or the outline do not fit in memory (the findings say the first).
  std::optional<QueryOutline> outline;
};

// What a check hands back besides its findings. Everything comes from the one evaluation of the
// query that the findings are made from.
struct CheckRequest {
  bool tree = false;     // CheckResult::tree
  bool outline = false;  // CheckResult::outline
  // The query's result, when set; it stays empty when the run fails.
  std::optional<ResultRows>* result = nullptr;
};

CheckResult CheckInput(std::string_view input, const CheckRequest& request);
CheckResult CheckInput(std::string_view input, bool wantTree);
// Running out of memory never escapes CheckInput or CheckFile: the check then holds the one error
// finding OutOfMemoryFinding().

// CheckInput that also hands back the query's result; `result` stays empty when the run fails.
CheckResult CheckInput(std::string_view input, bool wantTree, std::optional<ResultRows>* result);

// CheckInput over a regular file, read from its start twice (once for the file's findings, once
// to load it) rather than held in memory as a whole. Empty when reading fails. The findings'
// lines, for FormatFindings, come from FindingLines (which leaves out a line it has no memory
// for).
std::optional<CheckResult> CheckFile(std::FILE* file, const CheckRequest& request);
std::optional<CheckResult> CheckFile(std::FILE* file, bool wantTree,
                                     std::optional<ResultRows>* result);

// The finding that a check which ran out of memory ends with (out-of-memory in the table of
// findings, whose message needs no memory to print).
Finding OutOfMemoryFinding();

// The lines that `findings` point at, read from the start of `file`: line number to text.
std::map<size_t, std::string> FindingLines(std::FILE* file, const std::vector<Finding>& findings);
// The same from a text in memory (running out of memory is left to the caller here).
std::map<size_t, std::string> FindingLines(std::string_view input,
                                           const std::vector<Finding>& findings);

// The findings in the compiler convention: "NAME:LINE:COL: severity: message [id]", the line, a
// caret under the piece, then "note: ..." lines (a fix's wording first). `input` is the text the
// findings point into.
std::string FormatFindings(std::string_view name, std::string_view input,
                           const std::vector<Finding>& findings);
// The same with the lines the findings point at given by number (lines not given show empty).
std::string FormatFindings(std::string_view name, const std::map<size_t, std::string>& lines,
                           const std::vector<Finding>& findings);

// The last step of every check, for a caller that gathers the findings itself (the page, which
// checks over the database it reports from): consequences folded under their causes, then the
// findings in the order of their lines and columns.
void SettleFindings(std::vector<Finding>& findings);

// Before SettleFindings, for the same caller: drops every fix that is not certain to keep the
// query working: "age int" for "age INT" where the query compares age with a quoted literal, and
// a fix with which `input` (run with the fix applied) fails where the run succeeded, or, for a
// type, where the query has a piece that fails on kinds. A fix of the query line alone is tried
// over `database`, the tables `input` loaded.
void KeepFixesThatWork(std::vector<Finding>& findings, const FileFacts& file,
                       const QueryCheck& query, const DataBase& database, std::string_view input);

// 0 no finding, 1 warnings or notes only, 2 at least one error.
int FindingsStatus(const std::vector<Finding>& findings);

// "error", "warning" or "note".
const char* SeverityName(Finding::Severity severity);
