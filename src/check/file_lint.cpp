// The file's findings that concern its structure (the first two lines, lone CRs, lines of spaces,
// the counts said at each table's end), and the entry points of file_lint.h.
#include "check/file_lint.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "check/file_linter.h"
#include "support/line_reader.h"
#include "tables/loader.h"

namespace file_lint {

// The order matters. The pending line of spaces is settled first because its finding names the
// table still held in block_, which EndBlock then closes. QueryAfterTables comes last because it
// inserts a finding ahead of the others and renumbers only followsFrom and the lists in facts_,
// not the indices the linter itself keeps. findingsEnd is taken after that, so it counts the
// inserted finding.
void FileLinter::End() {
  EndSpacesLine(true);
  EndBlock();
  if (queryBelow_) QueryAfterTables();
  if (facts_ != nullptr) facts_->findingsEnd = findings_.size();
}

void FileLinter::MoveRowUp(std::string_view line) {
  RowsMovedUp& moved = *rowsMovedUp_;
  Finding& finding = findings_[moved.finding];
  // The edits work only as a complete set, since a partial one would leave a row twice or lose
  // one. Past the limit all of them go, and `full` keeps later rows and the closing edit from
  // adding any.
  if (!moved.full && finding.fixes.size() == mostLineEndEdits_) {
    // Too many to list as edits: the note, which said the fix, says what to do.
    finding.fixes.clear();
    moved.full = true;
  }
  if (!moved.full) {
    finding.fixes.push_back(Fix{moved.lastLine, 1, moved.lastLength, std::string(line)});
  }
  moved.lastLine = lineNumber_;
  moved.lastLength = line.size();
}

void FileLinter::EndRowsMovedUp() {
  if (!rowsMovedUp_) return;
  // Copied before the reset, which destroys the original.
  const RowsMovedUp moved = *rowsMovedUp_;
  rowsMovedUp_.reset();
  if (!moved.full) {
    findings_[moved.finding].fixes.push_back(Fix{moved.lastLine, 1, moved.lastLength, ""});
  }
}

void FileLinter::BlockAfterEmptyLine(std::string_view line) {
  // Line numbers start at 1, so 0 stands for no such block yet.
  if (firstBlockAfterEmptyLine_ == 0) firstBlockAfterEmptyLine_ = lineNumber_;
  if (queryBelow_ || !LooksLikeQuery(line) || !LooksLikeHeader(query_) ||
      LooksLikeQuery(query_)) {
    return;
  }
  queryBelow_ = QueryBelow{lineNumber_, std::string(line)};
}

void FileLinter::QueryAfterTables() {
  const QueryBelow query = *queryBelow_;
  const std::string tableName = query_.substr(0, query_.find('('));
  // Both edits use the line numbers of the input: the query's own line is blanked under its old
  // number, although the first edit puts two lines above it.
  Finding cause = NewFinding(
      FindingId::kQueryAfterTables, {1, 1, query_.size()},
      {Quoted(tableName), std::to_string(query.line)}, {},
      {Fix{1, 1, 0, query.text + "\n\n"}, Fix{query.line, 1, query.text.size(), ""}});
  // Said first, before the findings it explains: every index from there on moves one up.
  const size_t at = fileBegin_;
  findings_.insert(findings_.begin() + static_cast<std::ptrdiff_t>(at), std::move(cause));
  for (size_t i = at + 1; i < findings_.size(); ++i) {
    Finding& finding = findings_[i];
    // kRootCause is a marker and not an index, so it must stay as it is. With the insertion at 0,
    // a finding that followed from 2 now follows from 3.
    if (finding.followsFrom != Finding::kRootCause && finding.followsFrom >= at) {
      ++finding.followsFrom;
    }
  }
  // The indices stored in facts_ shift by the same rule; a new list there that holds finding
  // indices needs its own loop here.
  if (facts_ != nullptr) {
    for (TypeCause& type : facts_->typeCauses) {
      if (type.finding >= at) ++type.finding;
    }
    for (TableCut& cut : facts_->cuts) {
      if (cut.finding >= at) ++cut.finding;
    }
    for (HeaderLineFix& fix : facts_->headerFixes) {
      if (fix.finding >= at) ++fix.finding;
    }
  }
  // Line 2 is skipped, line 3 read as a header line of no attributes, and the query a table's
  // header: what the lines up to the first table after an empty line say follows from it.
  for (size_t i = at + 1; i < findings_.size(); ++i) {
    Finding& finding = findings_[i];
    const bool firstTable = finding.line >= 2 && finding.line < firstBlockAfterEmptyLine_;
    if (finding.followsFrom == Finding::kRootCause && (firstTable || finding.line == query.line)) {
      finding.followsFrom = at;
    }
  }
}

void FileLinter::FirstLines(std::string_view query, std::string_view second) {
  if (OnlySpaces(second)) return;  // an empty or blank separator is harmless
  if (query.empty() || IsLineComment(query)) {
    // An empty line 1 before the query: the query moves up, and line 2 is left empty. A comment
    // is the author's, and a table on line 2 is no query: neither is moved.
    std::vector<Fix> fixes;
    std::vector<std::string> notes;
    if (query.empty() && !LooksLikeHeader(second)) {
      fixes = {Fix{1, 1, 0, std::string(second)}, Fix{2, 1, second.size(), ""}};
    } else {
      notes.push_back("write the query on line 1 and leave line 2 empty");
    }
    ReportAt(FindingId::kQueryNotOnLineOne, 1, 1, query.size(),
             {query.empty() ? "empty" : "a comment"}, std::move(notes), std::move(fixes));
    return;
  }
  if (LooksLikeHeader(second)) {
    const size_t added =
        ReportAt(FindingId::kTableOnLineTwo, 2, 1, second.size(), {}, {}, {Fix{2, 1, 0, "\n"}});
    if (facts_ != nullptr) {
      facts_->headerFixes.push_back(HeaderLineFix{added, 3, std::string(second), true});
    }
  } else if (std::count(query.begin(), query.end(), '(') >
             std::count(query.begin(), query.end(), ')')) {
    ReportAt(FindingId::kQueryContinuesOnLineTwo, 2, 1, second.size(), {},
             {"write the whole query on line 1"});
  } else if (LooksLikeHeader(query) && LooksLikeRow(second)) {
    // A header line and its first row: the tables start on line 1, and emptying line 2 would
    // delete a row.
    ReportAt(FindingId::kLineTwoNotEmpty, 2, 1, second.size(), {},
             {"write the query on line 1, leave line 2 empty and start the tables on line 3"});
  } else {
    ReportAt(FindingId::kLineTwoNotEmpty, 2, 1, second.size(), {}, {},
             {Fix{2, 1, second.size(), ""}});
  }
}

// Returns whether the line holds a CR. The whole file gets one finding, whose index stays in
// carriageReturns_, and later lines add their edits to it. In "a\rb" the CR is at index 1, so the
// edit is at column 2.
bool FileLinter::LoneCarriageReturns(std::string_view line, size_t insertAt) {
  size_t at = line.find('\r');
  if (at == npos) return false;
  if (carriageReturns_ == Finding::kRootCause) {
    Finding finding =
        NewFinding(FindingId::kCarriageReturnLineEnds, {lineNumber_, at + 1, 1}, {}, {}, {});
    finding.notes.push_back("end every line with LF");
    carriageReturns_ = std::min(insertAt, findings_.size());
    findings_.insert(findings_.begin() + static_cast<std::ptrdiff_t>(carriageReturns_),
                     std::move(finding));
  }
  Finding& finding = findings_[carriageReturns_];
  for (; at != npos && !lineEndEditsFull_; at = line.find('\r', at + 1)) {
    if (finding.fixes.size() == mostLineEndEdits_) {
      // Too many to list as edits: the note says what to do.
      finding.fixes.clear();
      // front() is the note pushed when the finding was made, so it is replaced and not joined by
      // a second one.
      finding.notes.front() = "convert the file's line ends to LF, as most editors can";
      lineEndEditsFull_ = true;
      return true;
    }
    finding.fixes.push_back(Fix{lineNumber_, at + 1, 1, "\n"});
  }
  return true;
}

// Must be called while block_ is still the table being cut, since the name and header line come
// from it.
void FileLinter::NoteCut(size_t finding, size_t rowsKept,
                         std::optional<std::string_view> nextHeader) {
  if (facts_ == nullptr) return;
  std::optional<std::string> nextName;
  if (nextHeader) nextName = std::string(ReadHeaderLine(*nextHeader).name);
  const auto first = firstOfName_.find(block_.name);
  // A repeated name keeps the entry of its first block, so comparing header lines tells whether
  // this block is that one.
  const bool firstOfName = first != firstOfName_.end() && first->second.line == block_.headerLine;
  facts_->cuts.push_back(
      TableCut{finding, block_.name, firstOfName, rowsKept, std::move(nextName)});
}

// A line of spaces is judged only here, once it is known whether the table ended there or more
// rows followed.
void FileLinter::EndSpacesLine(bool atEnd, std::string_view nextHeader) {
  if (!spacesLine_) return;
  const SpacesLine spaces = *spacesLine_;
  spacesLine_.reset();
  const size_t cause = explainedBy_;
  // The finding takes the cause in force when the line was read; the current one is put back after
  // the report.
  explainedBy_ = spaces.explainedBy;
  std::vector<Fix> fixes;
  std::vector<std::string> notes;
  // Among rows, an empty line would cut the table in two: only where the table ends is it meant.
  if (atEnd) {
    fixes.push_back(Fix{spaces.line, 1, spaces.length, ""});
  } else {
    notes.push_back("remove the line, or write the row it was meant to hold");
  }
  const size_t added = ReportAt(FindingId::kSpacesForEmptyLine, spaces.line, 1, spaces.length,
                                {Quoted(block_.name)}, std::move(notes), std::move(fixes));
  explainedBy_ = cause;
  if (atEnd) {
    spacesFinding_ = added;
    // Null data marks that no header follows, which differs from a header view that is merely
    // empty.
    NoteCut(added, spaces.rowsBefore,
            nextHeader.data() == nullptr ? std::nullopt : std::optional(nextHeader));
  }
}

// Makes every finding from `first` on follow from `cause`, which must lie before `first` or it
// would follow from itself. The row's problems also leave the counts, so EndBlock does not total
// them again.
void FileLinter::FoldRowUnder(size_t cause, size_t first, const std::vector<RowProblem>& counted) {
  for (size_t i = first; i < findings_.size(); ++i) findings_[i].followsFrom = cause;
  for (RowProblem kind : counted) {
    if (block_.counts[kind] > 0) --block_.counts[kind];
  }
}

// Does nothing to a block already closed. Types held back by NumericLookingType are settled first,
// because the notes after them use typeFinding as an index into findings_ and kPendingType is not
// one.
void FileLinter::EndBlock() {
  EndRowsMovedUp();
  if (!inBlock_) return;
  inBlock_ = false;
  const size_t rowsCause = explainedBy_;
  // Findings on the header's types are not consequences of what spoiled the rows, so the rows'
  // cause is set aside until the totals below.
  explainedBy_ = Finding::kRootCause;
  for (Block::PendingType& pending : block_.pendingTypes) {
    // The column held no unquoted number, so the type is no slip and its finding is dropped
    // unsaid.
    if (block_.numbersAsText[pending.attribute] == 0) {
      block_.typeFinding[pending.attribute] = Finding::kRootCause;
      continue;
    }
    const size_t added = ReportAt(
        FindingId::kNumericLookingType, pending.line, pending.column, pending.length,
        {Quoted(pending.type), Quoted(pending.name), pending.name}, {}, std::move(pending.fixes));
    block_.typeFinding[pending.attribute] = added;
    if (facts_ != nullptr) facts_->typeCauses.push_back(TypeCause{pending.name, pending.type, added});
  }
  for (size_t i = 0; i < block_.typeFinding.size(); ++i) {
    if (block_.typeFinding[i] == Finding::kRootCause || block_.numbersAsText[i] == 0) continue;
    size_t count = block_.numbersAsText[i];
    findings_[block_.typeFinding[i]].notes.push_back(
        "so " + std::to_string(count) + (count == 1 ? " number" : " numbers") +
        " written in this column without quotes " +
        (count == 1 ? "reads as a text" : "read as texts"));
  }
  for (size_t kind = 0; kind < kRowProblemCount; ++kind) {
    // With 3 shown per kind and 10 counted, 7 are hidden. The comparison comes first because the
    // unsigned subtraction would wrap below zero.
    size_t hidden = block_.counts[kind] > shownPerKind_ ? block_.counts[kind] - shownPerKind_ : 0;
    if (hidden == 0) continue;
    // The total follows from the rows' cause only if its first hidden row lies past lostRowsFrom_,
    // which HeaderLineFound starts at the header's line.
    explainedBy_ = block_.firstHidden[kind] > lostRowsFrom_ ? rowsCause : Finding::kRootCause;
    ReportAt(FindingId::kMoreRowsOfKind, block_.firstHidden[kind], 1, 1,
             {std::to_string(hidden), hidden == 1 ? "row" : "rows", Quoted(block_.name),
              kProblemNames[kind], std::to_string(shownPerKind_)});
  }
  explainedBy_ = Finding::kRootCause;
}

}  // namespace file_lint

using file_lint::FileLinter;
using file_lint::npos;

// Looks for the words anywhere in the text, ignoring case, so "Float(8)" matches. A plain "int"
// matches too: callers must rule out real numeric types first, as DeclaredTypes does.
bool LooksNumericButIsNot(std::string_view declaration) {
  std::string lower;
  // The cast is needed because std::tolower is undefined for negative values, which bytes of UTF-8
  // text can be where char is signed.
  for (char c : declaration)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::string_view kNumericWords[] = {"int",     "float",   "double", "real",
                                                       "decimal", "numeric", "number",  "year"};
  for (std::string_view word : kNumericWords) {
    if (lower.find(word) != npos) return true;
  }
  return false;
}

void LintFile(std::string_view input, std::vector<Finding>& findings, FileFacts* facts,
              const CheckTuning& tuning) {
  LineReader reader(input);
  LintFile(reader, findings, facts, tuning);
}

std::unique_ptr<InputEvents> FileLintEvents(std::vector<Finding>& findings, FileFacts* facts,
                                            const CheckTuning& tuning) {
  // `findings` and `facts` must outlive the returned object, which writes to them up to End.
  return std::make_unique<FileLinter>(findings, facts, tuning);
}

void LintFile(LineReader& reader, std::vector<Finding>& findings, FileFacts* facts,
              const CheckTuning& tuning) {
  FileLinter linter(findings, facts, tuning);
  ReadInput(reader, linter);
}
