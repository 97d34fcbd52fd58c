// The file linter's state, shared by the files that make its findings: file_lint.cpp (the first
// lines, line ends, lines of spaces and the end of each table), file_lint_header_line.cpp (the
// header line and its types) and file_lint_row_cells.cpp (each row line and its cells). Not for
// callers: they use file_lint.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/check_tuning.h"
#include "check/file_line_shapes.h"
#include "check/finding.h"
#include "check/finding_table.h"
#include "tables/loader.h"

struct FileFacts;  // file_lint.h: what the linter fills in besides the findings

namespace file_lint {

// A type whose finding waits for the column's cells (see NumericOnlyByData in
// file_lint_header_line.cpp).
inline constexpr size_t kPendingType = Finding::kRootCause - 1;

// The kinds of per-row findings, each capped separately in each table.
enum RowProblem {
  kCellCount,
  kCommaInQuotes,
  kUnquotedText,
  kDoubleQuotedText,
  kTextOutsideQuotes,
  kLoneQuote,
  kQuotedNumber,
  kNotAnInteger,
  kOutOfRange,
  kHeaderAsRow,
  kRowProblemCount
};
inline constexpr const char* kProblemNames[kRowProblemCount] = {
    "a wrong number of cells",  "a comma inside quotes",
    "a text without quotes",    "a text in other quotes",
    "bytes outside the quotes", "a lone quote",
    "a number in quotes",       "a number that is not a plain integer",
    "a number out of range",    "a header line read as a row"};

// The file's findings, from what the loader reads: its events for the first two lines, each
// block's header line, each row line and each of its cells (with the kind its attribute gives it
// and the form it is written in), and the empty lines.
class FileLinter : public InputEvents {
 public:
  FileLinter(std::vector<Finding>& findings, FileFacts* facts, const CheckTuning& tuning)
      : findings_(findings),
        fileBegin_(findings.size()),
        facts_(facts),
        shownPerKind_(tuning.rowsShownPerKind),
        mostLineEndEdits_(tuning.mostLineEndEdits) {}

  Detail RowDetail() const override { return Detail::kCells; }
  void QueryLine(std::string_view line) override {
    query_ = std::string(line);
    lineNumber_ = 1;
    LoneCarriageReturns(line);
  }
  void SeparatorLine(std::string_view line) override {
    lineNumber_ = 2;
    LoneCarriageReturns(line);
    FirstLines(query_, line);
  }
  void BlockStart(std::string_view line, const HeaderLine& header, size_t lineNumber,
                  const InputPlace& /*place*/) override {
    EndSpacesLine(false);
    lineNumber_ = lineNumber;
    LoneCarriageReturns(line);
    if (afterEmptyLine_) BlockAfterEmptyLine(line);
    HeaderLineFound(line, header, afterEmptyLine_);
    afterEmptyLine_ = false;
  }
  // A CR alone joins two rows, which mostly shows as cells of a wrong form or count; a row that
  // says nothing is searched for one too (FinishRow).
  void RowLine(std::string_view line, size_t lineNumber) override {
    lineNumber_ = lineNumber;
    if (rowsMovedUp_) MoveRowUp(line);
    StartRow(line);
  }
  void Cell(size_t attribute, std::string_view cell, bool numeric, CellForm form) override;
  void SurplusCells(std::string_view rest) override { row_.surplus = rest; }
  // The row's line is a view into the reader's bytes, valid only until here.
  void RowEnd() override { FinishRow(); }
  void BlankLine(size_t lineNumber) override {
    EndSpacesLine(true);
    lineNumber_ = lineNumber;
    blankEndedATable_ = inBlock_;
    EndBlock();
    emptyLineBefore_ = lineNumber_;
    afterEmptyLine_ = true;
  }
  void End() override;

 private:
  struct Block {
    std::string name;
    size_t headerLine = 0;
    size_t rowLines = 0;  // the row lines read so far, each a row of the table
    size_t attributes = 0;
    std::array<size_t, kRowProblemCount> counts{};
    std::array<size_t, kRowProblemCount> firstHidden{};  // line of the first finding left out
    // Per attribute: the index of the finding on its numeric-looking type, or kRootCause.
    std::vector<size_t> typeFinding;
    std::vector<size_t> numbersAsText;  // per attribute: its plain numbers read as texts
    std::vector<bool> numeric;          // per attribute: whether it holds numbers
    std::vector<std::string> attributeNames;
    // A type that looks numeric only where the column holds numbers ("year"): said at the end.
    struct PendingType {
      size_t attribute, line, column, length;
      std::string name, type;
      std::vector<Fix> fixes;
    };
    std::vector<PendingType> pendingTypes;
    // The finding of rows written with ";" between their cells, whose fix mends them all.
    size_t semicolonRows = Finding::kRootCause;
    size_t rowsWithSemicolons = 0;
    bool semicolonEditsFull = false;
    size_t meantAttributes = 0;  // the attributes a header with ";" meant, or 0
  };

  // Adds a finding of rule `name` at `column` of the current line; returns its index.
  size_t Report(FindingId name, size_t column, size_t length, std::vector<std::string> args,
                std::vector<std::string> notes = {}, std::vector<Fix> fixes = {}) {
    return ReportAt(name, lineNumber_, column, length, std::move(args), std::move(notes),
                    std::move(fixes));
  }
  size_t ReportAt(FindingId name, size_t line, size_t column, size_t length,
                  std::vector<std::string> args, std::vector<std::string> notes = {},
                  std::vector<Fix> fixes = {}) {
    findings_.push_back(
        NewFinding(name, {line, column, length}, args, std::move(notes), std::move(fixes)));
    findings_.back().followsFrom = explainedBy_;
    return findings_.size() - 1;
  }
  // The edit that replaces `part`, a view into the current `line`, by `replacement`.
  Fix Replace(std::string_view line, std::string_view part, std::string replacement) const {
    return Fix{lineNumber_, ColumnOf(line, part), part.size(), std::move(replacement)};
  }
  // Whether the next per-row finding of `kind` in the current block is shown; counts it.
  bool Shown(RowProblem kind) {
    if (row_.open) row_.counted.push_back(kind);
    size_t count = block_.counts[kind]++;
    if (count == shownPerKind_) block_.firstHidden[kind] = lineNumber_;
    return count < shownPerKind_;
  }

  // The row line being read: its cells come as events after it, and what is said about the
  // line as a whole waits for the last of them.
  struct Row {
    std::string_view line;
    bool open = false;              // a row line whose cells are being read
    bool checkRest = true;          // false after a cell that cuts the row: the rest are shifted
    size_t cells = 0;               // cells the line has, up to the attributes
    std::string_view surplus = {};  // the text after the last attribute's cell
    size_t firstFinding = 0;        // the index of the row's first finding
    std::vector<RowProblem> counted = {};  // the kinds its findings were counted as
    // The row's findings that a cell left out explains: each cell's text fits the attribute after
    // its own, as when the row's cells have moved one place to the left.
    std::vector<size_t> shifted = {};

    // Reuses the lists' room from row to row: a million rows cost no allocation each.
    void Start(std::string_view rowLine, size_t findings) {
      line = rowLine;
      open = true;
      checkRest = true;
      cells = 0;
      surplus = {};
      firstFinding = findings;
      counted.clear();
      shifted.clear();
    }
    void Close() { open = false; }
  };
  // Makes the row's findings from `first` on follow from `cause`, and takes them out of the
  // counts of shown rows: they are said under it, not as rows of their kind.
  void FoldRowUnder(size_t cause, size_t first, const std::vector<RowProblem>& counted);

  void FirstLines(std::string_view query, std::string_view second);
  // A CR inside a line: the line ends of an editor that writes CR alone, which relalg reads as
  // one long line. Named once, at the first; its fix makes every such CR a LF.
  // `insertAt`: where among the findings the first is put, before those it explains. Returns
  // whether the line has such a CR.
  bool LoneCarriageReturns(std::string_view line, size_t insertAt = Finding::kRootCause);
  // A line of spaces among a table's rows: what it is, and whether an empty line was meant,
  // shows with the next line (`atEnd`: an empty line or the end of the input).
  // `nextHeader`: the header line that follows it, if any.
  void EndSpacesLine(bool atEnd, std::string_view nextHeader = {});
  // Notes a fix that ends the current block after its first `rowsKept` rows (TableCut).
  void NoteCut(size_t finding, size_t rowsKept, std::optional<std::string_view> nextHeader);
  // Missing commas, semicolons and colons among a header's declarations.
  // Returns the first such finding: the rows' cells are counted against a header that was meant
  // otherwise, and what they say follows from it.
  size_t HeaderSeparators(std::string_view line, const HeaderLine& header);
  bool SemicolonRow(std::string_view line);
  // Whether a cell of `attribute` that does not fit it is of the kind of the attribute after it.
  bool FitsNextAttribute(size_t attribute, std::string_view cell, bool numeric) const;
  void HeaderLineFound(std::string_view line, const HeaderLine& header, bool afterEmptyLine);
  // A new block: the header's name and attributes, nothing of its rows yet.
  void StartBlock(const HeaderLine& header);
  // What the header line is instead of a header: a line of spaces, a row after an empty line,
  // declarations without parentheses, or none. Returns the finding its rows' findings follow
  // from: the one of a row or of the parentheses, else `headerSlip`.
  size_t HeaderShapeSlip(std::string_view line, const HeaderLine& header, bool afterEmptyLine,
                         size_t headerSlip);
  size_t RowAfterEmptyLine(std::string_view line, const HeaderLine& header);
  // The table's name among those seen: its facts, the header's fixes from
  // `headerFindingsBegin` on, and a finding when it was declared before.
  void NoteTableName(std::string_view line, const HeaderLine& header, size_t headerFindingsBegin);
  // Types cut by a comma and types that look numeric but read as text.
  void DeclaredTypes(std::string_view line, const HeaderLine& header);
  void NumericLookingType(std::string_view line, size_t index, const DeclaredAttribute& attribute);
  void StartRow(std::string_view line);
  void FinishRow();
  // Whether every piece of `line` between CRs reads as a row of the block: its cells, one per
  // attribute, each a plain number or a quoted text as its attribute asks.
  bool PiecesAreRows(std::string_view line) const;
  // Whether `cell` is written as its attribute's kind asks: a plain number, or a quoted text.
  bool FitsAttribute(size_t attribute, std::string_view cell) const;
  // The one attribute whose cell a row one cell short left out: the place where a cell put in
  // lines every cell up with its attribute's kind. Nothing when no place, or more than one, does.
  std::optional<size_t> LeftOutAttribute(std::string_view line) const;
  // A row `missing` cells short whose texts stand glued in one cell ('Anna''Szeged' or
  // 'Anna' 'Szeged'), as many times as cells are missing: each named with the comma it lacks.
  bool GluedTexts(std::string_view line, size_t missing);
  void NumericCell(std::string_view line, std::string_view cell, CellForm form);
  // Returns false when the rest of the row is not worth checking.
  bool TextCell(std::string_view line, size_t attribute, std::string_view cell, CellForm form);
  void EndBlock();
  // A row after an empty line inside a table: a fix cannot take the empty line out, so it moves
  // each row after it up one line, the empty line ending up after the table's last row.
  void MoveRowUp(std::string_view line);
  void EndRowsMovedUp();
  // A block after an empty line whose header line reads as a query, in a file whose line 1 is a
  // header line: the query was written after the tables.
  void BlockAfterEmptyLine(std::string_view line);
  // Said at the end, as the cause of what the first table's lines say: relalg reads them from
  // line 1 as a query, a skipped line and a table of no attributes.
  void QueryAfterTables();

  std::vector<Finding>& findings_;
  const size_t fileBegin_;  // the index of the file's first finding
  std::string query_;
  size_t lineNumber_ = 0;
  bool inBlock_ = false;
  bool afterEmptyLine_ = false;
  bool blankEndedATable_ = false;  // the last empty line was the one after a table's lines
  Block block_;
  Row row_;
  size_t emptyLineBefore_ = 0;  // the last empty line seen, 0 for none
  // Per table name: the header line of its first block, and its place in the file's list.
  struct FirstOfName {
    size_t line, index;
  };
  std::unordered_map<std::string, FirstOfName> firstOfName_;
  // The finding that the findings reported now follow from: the slip that makes the rows being
  // read another table's (a header line read as a row), or kRootCause.
  size_t explainedBy_ = Finding::kRootCause;
  size_t lostRowsFrom_ = 0;  // the line of the header read as a row
  size_t carriageReturns_ = Finding::kRootCause;  // the finding of lone CRs
  bool lineEndEditsFull_ = false;
  struct SpacesLine {
    size_t line = 0, length = 0;
    size_t rowsBefore = 0;
    size_t explainedBy = Finding::kRootCause;
  };
  std::optional<SpacesLine> spacesLine_;  // a line of spaces among rows, not yet said
  size_t spacesFinding_ = Finding::kRootCause;  // its finding, when the next line is a header
  struct RowsMovedUp {
    size_t finding;         // the row-after-empty-line finding whose fix moves the rows
    size_t lastLine;        // the line of the last row seen
    size_t lastLength;      // and its length
    bool full = false;      // too many rows to move as edits: the note says what to do
  };
  std::optional<RowsMovedUp> rowsMovedUp_;
  struct QueryBelow {
    size_t line;
    std::string text;
  };
  std::optional<QueryBelow> queryBelow_;
  size_t firstBlockAfterEmptyLine_ = 0;  // the line of the first such header, 0 for none
  FileFacts* facts_;
  const size_t shownPerKind_;  // rows of one kind shown in a block, before the rest are counted
  const size_t mostLineEndEdits_;  // edits of one fix of line ends or separators
};

}  // namespace file_lint
