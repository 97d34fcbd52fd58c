// The trials of fixes: every fix a check offers must work when applied, so the fixes that could
// change what relalg reads or evaluates are run before they are offered, and a fix whose run
// fails (or that no run is left for) is dropped, its guess kept as a note where it had one. A
// fix of the query line alone is tried over the tables already loaded; a fix of the file's lines,
// a type, or a nesting of three tables with a whole run of the input with it applied.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/check_tuning.h"
#include "check/file_lint.h"
#include "check/finding.h"
#include "check/query_lint.h"
#include "eval/database.h"

// The whole input in memory, or nothing when it cannot be had.
using WholeInput = std::function<std::optional<std::string>()>;

// The trials over `database`, the tables the check loaded, made before those are released: the
// fixes of the query line alone, and the guessed fixes of a query that fails. Returns the
// findings whose guessed fix names a table not loaded, left for a whole run.
std::vector<size_t> DropQueryFixesThatFail(std::vector<Finding>& findings, const FileFacts& file,
                                           const QueryCheck& query, const DataBase& database,
                                           const CheckTuning& tuning);

// The trials with a whole run of the input (read once, through `wholeInput`, and only when a
// trial needs it): the guesses `guessedForWholeRun` left, the types, the nestings and the fixes
// of the file's lines; in a run that fails, a fix of the file's lines that makes the query
// succeed becomes the cause of the query's errors.
//
// `loaded` is the tables the check loaded, while they are still held: a fix that only cuts a
// table short (TableCut) is tried over them, and the first trial that needs a whole run releases
// them, so that two loads are never held at once.
struct LoadedTables {
  DataBase* database = nullptr;
  std::function<void()> release = [] {};
};
void KeepFixesThatWorkIn(std::vector<Finding>& findings, const FileFacts& file,
                         const QueryCheck& query, const WholeInput& wholeInput,
                         const std::vector<size_t>& guessedForWholeRun, const CheckTuning& tuning,
                         LoadedTables loaded = {});
