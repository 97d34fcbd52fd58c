#include "check/fix_trials.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/apply_fixes.h"
#include "check/finding_table.h"
#include "eval/database.h"
#include "query/error.h"
#include "query/tree.h"
#include "support/line_reader.h"
#include "support/out_of_memory.h"

namespace {

// Drops a finding's fix and the note that words it; a guessed fix leaves its guess as a note.
void DropFix(Finding& finding) {
  finding.fixes.clear();
  if (finding.unprovenNote.empty()) {
    finding.notes.erase(finding.notes.begin());
  } else {
    finding.notes.front() = std::move(finding.unprovenNote);
    finding.unprovenNote.clear();
  }
}

// See KeepFixesThatWork (checker.h).
//
// Writing "int" for a type that looks numeric makes its attribute a number. A query that compares
// the attribute with a quoted literal reads it as the text it is today, and would lose its
// meaning; a query with a piece that can fail on kinds (a union, a difference, a comparison of two
// attributes) is run with the fix applied, and the fix is kept only when that run succeeds. Other
// queries cannot fail on a kind, and are not run again.
//
// Any other fix of a run that succeeds changes which rows reach which parts of a condition (an
// "eq(" that held for every row becomes a comparison), so where a part that no row reaches today
// would fail if reached (a warning of a rule that fails where rows reach it), every fix is tried
// with a run, and kept only when that run succeeds.
//
// A fix of the query line can also make relalg read text that it does not evaluate today at all:
// "and(...)" holds for every row without its body being read, and once written "AND(...)" its
// operands are compiled and may fail; "a > 5" is a literal until it becomes GT(a,5). So in a run
// that succeeds, every fix of the query line alone is tried too: the query with the fix is
// evaluated over the tables already loaded (the fix changes nothing else, so this is relalg's
// run without loading and printing again), for the first CheckTuning::queryFixTrials of them;
// the fixes of any more are dropped. A near value is the exception: it puts one text literal for
// another in a comparison that already compiles, and rows it lets through reach only parts that the
// rule above already watches.
bool FailsIfReached(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) {
    return f.severity == Finding::Severity::kWarning &&
           RuleOf(f.rule).severity == RuleSeverity::kFailing;
  });
}

bool Succeeds(const QueryCheck& query) { return !query.failure && !query.outOfMemory; }

// Whether every edit of the fix lies on the query line and keeps it one line.
bool FixesQueryLineAlone(const Finding& finding) {
  return std::all_of(finding.fixes.begin(), finding.fixes.end(), [](const Fix& fix) {
    return fix.line == 1 && fix.replacement.find('\n') == std::string::npos;
  });
}

// Whether relalg's evaluation of `query` over the loaded tables succeeds.
bool EvaluatesOver(const DataBase& database, const std::string& query) {
  bool evaluates = false;
  const bool outOfMemory = RanOutOfMemory([&] {
    try {
      const QueryTree tree(query, [&](std::string_view name) { return database.GetTable(name); });
      database.Evaluate(tree);
      evaluates = true;
    } catch (const QueryError&) {
    }
  });
  return evaluates && !outOfMemory;
}

// Whether `query` can name a table of the file that is not loaded: only the tables the query as
// written can name were kept, and a fix that writes another name needs a run that loads it.
bool NamesAnUnloadedTable(const DataBase& database, const FileFacts& file,
                          const std::string& query) {
  const TableNameCandidates candidates(query);
  return std::any_of(file.tableNames.begin(), file.tableNames.end(), [&](const std::string& name) {
    return database.GetTable(name) < 0 && candidates.MayName(name);
  });
}

// Where the piece at `span` of the query line stands once `fix` is applied to it.
TextSpan AfterFix(TextSpan span, const Fix& fix) {
  const size_t begin = fix.column - 1;
  const size_t end = begin + fix.length;
  auto moved = [&](size_t at) { return at >= end ? at - fix.length + fix.replacement.size() : at; };
  return TextSpan(moved(span.begin), moved(span.end));
}

// Whether evaluating `query` (the query line with the one fix `fixes` applied) over `database`
// gets past the piece where the query failed (at `failedAt`): it succeeds, or it fails at another
// piece, so that the mended piece now evaluates and a slip elsewhere stops the query. A guess that
// leaves the failure where it was ("(title, year)" read as "title, year)") proves nothing.
bool GetsPast(const DataBase& database, const std::string& query, const std::vector<Fix>& fixes,
              TextSpan failedAt) {
  bool past = false;
  const bool outOfMemory = RanOutOfMemory([&] {
    try {
      const QueryTree tree(query, [&](std::string_view name) { return database.GetTable(name); });
      database.Evaluate(tree);
      past = true;
    } catch (const QueryError& error) {
      past = fixes.size() == 1 && error.span() != AfterFix(failedAt, fixes.front());
    }
  });
  return past && !outOfMemory;
}

// GetsPast over the tables `input` (the whole input with the fixes applied) loads.
bool GetsPastInWholeRun(const std::string& input, const std::vector<Fix>& fixes,
                        TextSpan failedAt) {
  bool past = false;
  const bool outOfMemory = RanOutOfMemory([&] {
    LineReader reader(input);
    const DataBase database(reader, nullptr, DataBase::Loading{.onlyNameable = true});
    past = !reader.Failed() && GetsPast(database, database.Query(), fixes, failedAt);
  });
  return past && !outOfMemory;
}

// Whether the query line `query` gets past the text `fixes` wrote (GetsPast) over the file's tables
// with their headers alone: whether a fix gets past the piece it mends is decided by the names and
// headers it meets, never by rows, so this costs the headers, not a load of the tables. Nothing
// when the headers, written again, do not read back as the file has them.
std::optional<bool> GetsPastOverHeaders(const std::string& query, const FileFacts& file,
                                        const std::vector<Fix>& fixes, TextSpan failedAt) {
  const size_t tables = std::min(file.tableNames.size(), file.tableHeaders.size());
  std::string input = query + "\n";
  for (size_t i = 0; i < tables; ++i) {
    input += "\n" + file.tableNames[i] + "(";
    const TableHeader& header = file.tableHeaders[i];
    for (size_t a = 0; a < header.size(); ++a) {
      if (a != 0) input += ", ";
      input += header[a].name + " " + header[a].type;
    }
    input += ")\n";
  }
  std::optional<bool> past;
  const bool outOfMemory = RanOutOfMemory([&] {
    LineReader reader(input);
    const DataBase database(reader);
    const std::vector<Table>& loaded = database.Tables();
    if (loaded.size() != tables) return;
    for (size_t i = 0; i < tables; ++i) {
      if (loaded[i].Name() != file.tableNames[i] || !(loaded[i].Header() == file.tableHeaders[i])) {
        return;
      }
    }
    past = GetsPast(database, database.Query(), fixes, failedAt);
  });
  if (outOfMemory) return std::nullopt;
  return past;
}

// A guessed fix in a query that fails (Finding::unprovenNote) is kept when the query with it gets
// past the mended piece (GetsPast), alone or with the other guesses; the query's own failure
// proves nothing about it. It is tried
// over the file's headers, which costs neither the rows nor an evaluation of the pieces before
// it again; when the headers cannot be written again, over the tables already loaded, or, for a
// fix that names a table not loaded, it is left for a whole run: the findings it returns.
std::vector<size_t> ProveGuessedFixes(std::vector<Finding>& findings, const FileFacts& file,
                                      const QueryCheck& query, const DataBase& database,
                                      const CheckTuning& tuning) {
  // Two misspelt names of one projection leave it failing until both are mended: the guesses of
  // the query line, applied together, are the second try.
  std::vector<Fix> together;
  for (const Finding& finding : findings) {
    if (!finding.unprovenNote.empty() && FixesQueryLineAlone(finding)) {
      together.insert(together.end(), finding.fixes.begin(), finding.fixes.end());
    }
  }
  std::vector<size_t> forWholeRun;
  size_t trialsLeft = tuning.queryFixTrials;
  for (size_t i = 0; i < findings.size(); ++i) {
    Finding& finding = findings[i];
    if (finding.unprovenNote.empty() || finding.fixes.empty()) continue;
    if (query.outOfMemory || !FixesQueryLineAlone(finding) || trialsLeft == 0) {
      DropFix(finding);
      continue;
    }
    --trialsLeft;
    const std::string fixed = ApplyFixes(database.Query(), finding.fixes);
    const TextSpan failedAt = query.failure->span();
    if (std::optional<bool> past = GetsPastOverHeaders(fixed, file, finding.fixes, failedAt)) {
      if (!*past && together.size() > finding.fixes.size() && trialsLeft > 0) {
        --trialsLeft;
        past =
            GetsPastOverHeaders(ApplyFixes(database.Query(), together), file, together, failedAt);
      }
      if (!past || !*past) DropFix(finding);
    } else if (NamesAnUnloadedTable(database, file, fixed)) {
      forWholeRun.push_back(i);
    } else if (!GetsPast(database, fixed, finding.fixes, failedAt)) {
      DropFix(finding);
    }
  }
  return forWholeRun;
}

}  // namespace

std::vector<size_t> DropQueryFixesThatFail(std::vector<Finding>& findings, const FileFacts& file,
                                           const QueryCheck& query, const DataBase& database,
                                           const CheckTuning& tuning) {
  if (!Succeeds(query)) return ProveGuessedFixes(findings, file, query, database, tuning);
  if (FailsIfReached(findings)) return {};  // every fix gets a whole run
  size_t trialsLeft = tuning.queryFixTrials;
  for (Finding& finding : findings) {
    if (finding.fixes.empty() || !FixesQueryLineAlone(finding) ||
        // Proven over the headers where it was made: it names a table not loaded here.
        finding.rule == FindingId::kNearValue || finding.fixProvenOverHeaders) {
      continue;
    }
    const bool works =
        trialsLeft > 0 && EvaluatesOver(database, ApplyFixes(database.Query(), finding.fixes));
    if (trialsLeft > 0) --trialsLeft;
    if (!works) DropFix(finding);
  }
  return {};
}

namespace {

// A fix of the file's lines (a line moved, joined, emptied, a header mended) changes which lines
// are tables and which table a name finds: a table written on line 2, once moved to line 3, is
// the first of its name and the one the query reads. So in a run that succeeds such a fix is
// tried with a whole run, for the first CheckTuning::lineFixRuns of them; the fixes of any more
// are dropped.
// Fixes within a row's cells change values only, and a value reaches only parts that the rule
// for unreached parts already watches.
bool MendsCellsOnly(const Finding& finding) { return InGroup(finding, FindingGroup::kCell); }

bool IsTypeCause(const FileFacts& file, size_t finding) {
  return std::any_of(file.typeCauses.begin(), file.typeCauses.end(),
                     [&](const TypeCause& cause) { return cause.finding == finding; });
}

// How relalg's evaluation of `input` ends: nothing when it succeeds, its error otherwise (an
// unknown operator included), or an error of no reason when it runs out of memory.
std::optional<QueryError> FailureOf(const std::string& input) {
  std::optional<QueryError> failure;
  const bool outOfMemory = RanOutOfMemory([&] {
    LineReader reader(input);
    const DataBase database(reader, nullptr, DataBase::Loading{.onlyNameable = true});
    try {
      const QueryTree tree(database.Query(),
                           [&](std::string_view name) { return database.GetTable(name); });
      database.Evaluate(tree);
    } catch (const QueryError& error) {
      failure = error;
    }
  });
  if (outOfMemory) return QueryError::Undefined("");
  return failure;
}

bool SameFailure(const QueryError& a, const QueryError& b) {
  return a.kind() == b.kind() && a.text() == b.text() && a.span() == b.span() &&
         a.reason() == b.reason();
}

// In a run that fails, a fix of the file's lines is tried with a whole evaluation. When the query
// then succeeds, the slip of the file is why it failed: the query's errors follow from it and are
// said under it. When it fails as before, the slip has nothing to do with the failure and its fix
// stands on its own. Otherwise the fix changes the failure in a way no run has proven, and is not
// offered. A CR alone that relalg reads past makes the rest of the file part of the query line:
// whatever the query's findings say of the text after it is said of other lines.
// Whether the query line `query` runs whatever the rows once the fix of finding `index` is made,
// when that fix mends one header line alone (HeaderLineFix): the file's headers with that one
// read again decide, as RunsOverHeaders does. False when they do not, or cannot: the header is
// not its table's only one, or its new name is another table's.
bool HeaderFixRunsOverHeaders(const std::string& query, const FileFacts& file, size_t index,
                              const Finding& finding) {
  const auto mended = std::find_if(file.headerFixes.begin(), file.headerFixes.end(),
                                   [&](const HeaderLineFix& fix) { return fix.finding == index; });
  if (mended == file.headerFixes.end()) return false;
  if (mended->fromLineTwo) {
    if (finding.fixes.size() != 1 || finding.fixes.front().line != 2) return false;
  } else {
    for (const Fix& fix : finding.fixes) {
      if (fix.line != mended->line || fix.replacement.find('\n') != std::string::npos) {
        return false;
      }
    }
  }
  const auto table = std::find(file.tableLines.begin(), file.tableLines.end(), mended->line);
  const size_t position = static_cast<size_t>(table - file.tableLines.begin());
  const bool replaced = table != file.tableLines.end();
  // The table a header on line 2 heads comes first; a table that starts on line 3 loses its
  // header line, which becomes that table's first row.
  if ((!replaced && !mended->fromLineTwo) ||
      (replaced && (position >= file.tableNames.size() || position >= file.tableRepeated.size() ||
                    file.tableRepeated[position]))) {
    return false;
  }
  std::string line = mended->text;
  if (!mended->fromLineTwo) {
    std::vector<Fix> onItsLine = finding.fixes;
    for (Fix& fix : onItsLine) fix.line = 1;
    line = ApplyFixes(mended->text, onItsLine);
  }
  const HeaderLine header = ReadHeaderLine(line);  // views into `line`
  const std::string name(header.name);
  FileFacts headers;
  headers.tableNames = file.tableNames;
  headers.tableHeaders = file.tableHeaders;
  if (mended->fromLineTwo) {
    // First in the file, it is the table of its name whatever comes after it.
    if (replaced) {
      headers.tableNames.erase(headers.tableNames.begin() + static_cast<std::ptrdiff_t>(position));
      headers.tableHeaders.erase(headers.tableHeaders.begin() +
                                 static_cast<std::ptrdiff_t>(position));
    }
    headers.tableNames.insert(headers.tableNames.begin(), name);
    headers.tableHeaders.insert(headers.tableHeaders.begin(), Table(header).Header());
    return RunsOverHeaders(query, headers);
  }
  if (name != file.tableNames[position] &&
      std::find(file.tableNames.begin(), file.tableNames.end(), name) != file.tableNames.end()) {
    return false;
  }
  headers.tableNames[position] = name;
  headers.tableHeaders[position] = Table(header).Header();
  return RunsOverHeaders(query, headers);
}

// The input is read only when a fix asks for a run. A fix that mends a header line alone and
// makes the query run whatever the rows needs none (HeaderFixRunsOverHeaders).
void TryFileFixesOfAFailure(std::vector<Finding>& findings, const FileFacts& file,
                            const QueryCheck& query, const std::string* queryLine,
                            const std::function<const std::string*()>& readInput,
                            const CheckTuning& tuning) {
  const size_t queryBegin = std::min(file.findingsEnd, findings.size());
  size_t runsLeft = tuning.lineFixRuns;
  for (size_t i = 0; i < queryBegin; ++i) {
    Finding& finding = findings[i];
    if (finding.rule == FindingId::kCarriageReturnLineEnds && finding.line == 1) {
      for (size_t j = queryBegin; j < findings.size(); ++j) {
        if (findings[j].line == 1 && findings[j].column > finding.column &&
            findings[j].followsFrom == Finding::kRootCause) {
          findings[j].followsFrom = i;
        }
      }
    }
    if (finding.fixes.empty() || FixesQueryLineAlone(finding) || MendsCellsOnly(finding) ||
        IsTypeCause(file, i) || finding.followsFrom != Finding::kRootCause) {
      continue;
    }
    const bool runs = runsLeft > 0 && queryLine != nullptr &&
                      HeaderFixRunsOverHeaders(*queryLine, file, i, finding);
    const std::string* input = runsLeft == 0 || runs ? nullptr : readInput();
    if (!runs && input == nullptr) {
      DropFix(finding);
      continue;
    }
    --runsLeft;
    const std::optional<QueryError> failure =
        runs ? std::nullopt : FailureOf(ApplyFixes(*input, finding.fixes));
    if (!failure) {
      for (size_t j = queryBegin; j < findings.size(); ++j) {
        if (findings[j].severity == Finding::Severity::kError &&
            findings[j].followsFrom == Finding::kRootCause) {
          findings[j].followsFrom = i;
        }
      }
    } else if (!query.failure || !SameFailure(*failure, *query.failure)) {
      DropFix(finding);
    }
  }
}

// A query that fails is not run with its fixes, with one exception. Three tables to product or
// union nest into the operator applied twice, and the nesting writes pieces the query never had:
// union(P,P,Q) as union(union(P,P),Q) fails when P and Q differ in shape, a failure the miscounted
// text hid. So the input with the nesting is loaded and evaluated as relalg does (keeping the
// tables the mended query can name, which the query as written may not name), and the nesting is
// kept only when that evaluation succeeds: a failure anywhere else would be an error the query
// did not show before. Each is a whole run, for the first CheckTuning::lineFixRuns nestings; the
// fixes of any more are dropped.
bool NestingEvaluates(std::string_view input, const Fix& nesting) {
  const std::string mended = ApplyFixes(input, {nesting});
  bool evaluates = false;
  const bool outOfMemory = RanOutOfMemory([&] {
    LineReader reader(mended);
    const DataBase database(reader, nullptr, DataBase::Loading{.onlyNameable = true});
    try {
      const QueryTree tree(database.Query(),
                           [&](std::string_view name) { return database.GetTable(name); });
      database.Evaluate(tree);
      evaluates = true;
    } catch (const QueryError&) {
    }
  });
  return evaluates && !outOfMemory;
}

// Whether the query, which succeeds over `database`, still evaluates once `cut` is made: the one
// table it cuts is put in place cut short, for this evaluation. Nothing when that is not the
// whole of the change: the block the cut leaves behind has a name the query may read.
//
// Fewer rows of a table reach only parts of the query that rows reach today, or parts that the
// rule for unreached parts watches: where no part would fail if reached (`partsCanFail` false),
// the cut cannot make the query fail, as a fix of cells cannot, and needs no evaluation.
std::optional<bool> CutEvaluates(DataBase& database, const TableCut& cut, bool partsCanFail) {
  const TableNameCandidates candidates(database.Query());
  if (cut.nextName && *cut.nextName != cut.table && candidates.MayName(*cut.nextName)) {
    return std::nullopt;
  }
  const int position = cut.firstOfName ? database.GetTable(cut.table) : -1;
  // A table the query does not read: its run is the one that succeeded.
  if (position < 0 || !partsCanFail) return true;
  Database& storage = database.Storage();
  std::optional<Table> cutShort;
  if (RanOutOfMemory([&] {
        const Table& whole = storage.At(static_cast<size_t>(position));
        const size_t rows = std::min(cut.rowsKept, whole.RowCount());
        cutShort.emplace(whole.Header(), whole.Name());
        cutShort->ReserveRows(rows);
        for (size_t row = 0; row < rows; ++row) cutShort->AppendRow(whole.RowAt(row));
      })) {
    return false;  // as a whole run that runs out of memory
  }
  storage.Swap(static_cast<size_t>(position), *cutShort);
  const bool evaluates = EvaluatesOver(database, database.Query());
  storage.Swap(static_cast<size_t>(position), *cutShort);
  return evaluates;
}

const TableCut* CutOf(const FileFacts& file, size_t finding) {
  for (const TableCut& cut : file.cuts) {
    if (cut.finding == finding) return &cut;
  }
  return nullptr;
}

// The whole input the fixes are run over, read when a trial first asks for it: the tables the
// check loaded are released first, so that the two are never held at once.
class FixRuns {
 public:
  FixRuns(const std::vector<Finding>& findings, const FileFacts& file,
          const WholeInput& wholeInput, LoadedTables loaded)
      : findings_(findings),
        file_(file),
        wholeInput_(wholeInput),
        loaded_(std::move(loaded)),
        partsCanFail_(FailsIfReached(findings)) {}

  const std::optional<std::string>& Input() {
    if (!inputRead_) {
      if (loaded_.database != nullptr) {
        loaded_.database = nullptr;
        loaded_.release();
      }
      input_ = wholeInput_();
      inputRead_ = true;
    }
    return input_;
  }

  // relalg's run of the input with the fix applied succeeds; its report is not needed, only
  // whether the evaluation gets through. A table cut is tried over the loaded tables while
  // they are still held.
  bool RunsWith(const Finding& finding) {
    if (loaded_.database != nullptr) {
      const TableCut* cut = CutOf(file_, static_cast<size_t>(&finding - findings_.data()));
      if (cut != nullptr && finding.fixes.size() == 1) {
        if (const std::optional<bool> evaluates =
                CutEvaluates(*loaded_.database, *cut, partsCanFail_)) {
          return *evaluates;
        }
      }
    }
    return Input() && !FailureOf(ApplyFixes(*input_, finding.fixes));
  }

 private:
  const std::vector<Finding>& findings_;
  const FileFacts& file_;
  const WholeInput& wholeInput_;
  LoadedTables loaded_;
  const bool partsCanFail_;  // taken before any fix is dropped
  std::optional<std::string> input_;
  bool inputRead_ = false;
};

// The guessed fixes left for a whole run, each kept when the run gets past the query's failure.
void TryGuessesInWholeRuns(std::vector<Finding>& findings, const QueryCheck& query,
                           const std::vector<size_t>& guessedForWholeRun,
                           const CheckTuning& tuning, FixRuns& runs) {
  size_t runsLeft = tuning.lineFixRuns;
  for (size_t i : guessedForWholeRun) {
    Finding& finding = findings[i];
    auto tried = [&](const std::vector<Fix>& fixes) {
      if (runsLeft == 0) return false;
      --runsLeft;
      const std::optional<std::string>& input = runs.Input();
      return input && input->size() <= tuning.largestGuessRun &&
             GetsPastInWholeRun(ApplyFixes(*input, fixes), fixes, query.failure->span());
    };
    if (!tried(finding.fixes)) DropFix(finding);
  }
}

// A type that reads numbers as text is certainly the cause unless the query read that column as
// text; where the query's kinds can fail, a run decides.
void TryTypeCauses(std::vector<Finding>& findings, const FileFacts& file, const QueryCheck& query,
                   FixRuns& runs) {
  for (const TypeCause& cause : file.typeCauses) {
    Finding& finding = findings[cause.finding];
    if (finding.fixes.empty()) continue;
    bool certain = std::find(query.typesReadAsText.begin(), query.typesReadAsText.end(),
                             cause.finding) == query.typesReadAsText.end();
    if (certain && (query.kindsCanFail || query.outOfMemory)) certain = runs.RunsWith(finding);
    if (!certain) DropFix(finding);
  }
}

// The fixes of a query that fails: a nesting mended by its argument count, then the file's.
void TryFixesOfAFailingQuery(std::vector<Finding>& findings, const FileFacts& file,
                             const QueryCheck& query, const std::optional<std::string>& queryLine,
                             const CheckTuning& tuning, FixRuns& runs) {
  size_t nestingRunsLeft = tuning.lineFixRuns;
  for (Finding& finding : findings) {
    if (finding.rule != FindingId::kArgumentCount || finding.fixes.empty()) continue;
    const bool works = nestingRunsLeft > 0 && finding.fixes.size() == 1 &&
                       FixesQueryLineAlone(finding) && runs.Input() &&
                       NestingEvaluates(*runs.Input(), finding.fixes.front());
    if (nestingRunsLeft > 0) --nestingRunsLeft;
    if (!works) DropFix(finding);
  }
  if (query.outOfMemory) return;
  TryFileFixesOfAFailure(
      findings, file, query, queryLine ? &*queryLine : nullptr,
      [&] { return runs.Input() ? &*runs.Input() : nullptr; }, tuning);
}

// The file's fixes where the query runs: each kept when relalg's run with it applied succeeds.
void TryFixesOfARunningQuery(std::vector<Finding>& findings, const FileFacts& file,
                             const CheckTuning& tuning, FixRuns& runs) {
  // A consequence is said under its cause with no fix of its own (SettleFindings), so its fix
  // needs no run; in the budget it still counts as one, as it always has.
  auto folded = [&](size_t i) { return findings[i].followsFrom < i; };
  if (FailsIfReached(findings)) {
    for (size_t i = 0; i < findings.size(); ++i) {
      Finding& finding = findings[i];
      if (!finding.fixes.empty() && !folded(i) && !runs.RunsWith(finding)) DropFix(finding);
    }
    return;
  }
  size_t runsLeft = tuning.lineFixRuns;
  for (size_t i = 0; i < findings.size(); ++i) {
    Finding& finding = findings[i];
    if (finding.fixes.empty() || FixesQueryLineAlone(finding) || MendsCellsOnly(finding) ||
        IsTypeCause(file, i)) {
      continue;
    }
    const bool works = runsLeft > 0 && (folded(i) || runs.RunsWith(finding));
    if (runsLeft > 0) --runsLeft;
    if (!works) DropFix(finding);
  }
}

}  // namespace

void KeepFixesThatWorkIn(std::vector<Finding>& findings, const FileFacts& file,
                         const QueryCheck& query, const WholeInput& wholeInput,
                         const std::vector<size_t>& guessedForWholeRun, const CheckTuning& tuning,
                         LoadedTables loaded) {
  // The query line, for the trials over headers after the tables are released.
  std::optional<std::string> queryLine;
  if (loaded.database != nullptr && !file.headerFixes.empty()) {
    queryLine = loaded.database->Query();
  }
  FixRuns runs(findings, file, wholeInput, std::move(loaded));
  if (!guessedForWholeRun.empty()) {
    TryGuessesInWholeRuns(findings, query, guessedForWholeRun, tuning, runs);
  }
  TryTypeCauses(findings, file, query, runs);
  if (!Succeeds(query)) {
    TryFixesOfAFailingQuery(findings, file, query, queryLine, tuning, runs);
    return;
  }
  TryFixesOfARunningQuery(findings, file, tuning, runs);
}
