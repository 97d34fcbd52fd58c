#include "check/file_lint.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <optional>
#include <unordered_map>

#include "check/finding_table.h"
#include "support/line_reader.h"
#include "tables/loader.h"
#include "tables/row_line.h"
#include "tables/table.h"
#include "values/value.h"

namespace {

constexpr size_t npos = std::string_view::npos;
// A type whose finding waits for the column's cells (see NumericOnlyByData).
constexpr size_t kPendingType = Finding::kRootCause - 1;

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
constexpr const char* kProblemNames[kRowProblemCount] = {
    "a wrong number of cells",  "a comma inside quotes",
    "a text without quotes",    "a text in other quotes",
    "bytes outside the quotes", "a lone quote",
    "a number in quotes",       "a number that is not a plain integer",
    "a number out of range",    "a header line read as a row"};

bool IsLineComment(std::string_view line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == npos) return false;
  std::string_view text = line.substr(start);
  return text.starts_with("#") || text.starts_with("--") || text.starts_with("//");
}

bool OnlySpaces(std::string_view text) { return text.find_first_not_of(' ') == npos; }

// Whether a cell reads as a plain number: optional spaces, a sign, digits, optional spaces.
bool IsPlainNumber(std::string_view cell) {
  size_t i = cell.find_first_not_of(' ');
  if (i == npos) return false;
  if (cell[i] == '+' || cell[i] == '-') ++i;
  size_t digits = i;
  while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') ++i;
  return i > digits && OnlySpaces(cell.substr(i));
}

// Typographic quotes in UTF-8: ‘ ’ “ ”.
bool StartsWithOtherQuote(std::string_view text) {
  return text.starts_with("\"") || text.starts_with("\xE2\x80\x98") ||
         text.starts_with("\xE2\x80\x99") || text.starts_with("\xE2\x80\x9C") ||
         text.starts_with("\xE2\x80\x9D");
}

// `text` without the quote mark it starts with and the one it ends with, when it has both: the
// quotes the writer meant as the cell's own ("Kiss "Bogi" Anna" is Kiss "Bogi" Anna).
std::optional<std::string_view> InsideOtherQuotes(std::string_view text) {
  constexpr std::string_view kMarks[] = {"\"", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C",
                                         "\xE2\x80\x9D"};
  for (std::string_view open : kMarks) {
    if (!text.starts_with(open)) continue;
    const std::string_view rest = text.substr(open.size());
    for (std::string_view close : kMarks) {
      if (rest.ends_with(close)) return rest.substr(0, rest.size() - close.size());
    }
  }
  return std::nullopt;
}

// Where `part`, a view into `line`, begins, as a 1-based column.
size_t ColumnOf(std::string_view line, std::string_view part) {
  return static_cast<size_t>(part.data() - line.data()) + 1;
}

// A line that reads as a header line declaring attributes with types, such as R(a int, b char(5)).
bool LooksLikeHeader(std::string_view line) {
  if (line.find('\'') != npos || line.empty() || line.back() != ')') return false;
  HeaderLine header = ReadHeaderLine(line);
  if (header.name.empty() || header.name.find_first_of(" ,") != npos) return false;
  if (header.attributes.empty()) return false;
  return std::all_of(header.attributes.begin(), header.attributes.end(),
                     [](const DeclaredAttribute& a) { return !a.declaration.empty(); });
}

// A line that reads as a row line: it starts with a quote, a digit or a sign.
bool LooksLikeRow(std::string_view line) {
  size_t start = line.find_first_not_of(' ');
  if (start == npos) return false;
  char c = line[start];
  return c == '\'' || c == '-' || c == '+' || (c >= '0' && c <= '9');
}

// Whether `word`, lower-cased, is a type a student writes in a header: a type word of SQL, or a
// name with a length in parentheses such as char(30). A word that is no type ("null", "key")
// says the declaration goes on, not that a new attribute starts.
bool IsTypeWord(std::string_view word) {
  while (word.size() > 1 && word.back() == ')' &&
         std::count(word.begin(), word.end(), '(') < std::count(word.begin(), word.end(), ')')) {
    word.remove_suffix(1);  // the header line's own ")"
  }
  std::string lower;
  for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::string_view kTypeWords[] = {
      "int",  "integer", "smallint", "bigint", "text",    "date",   "year",  "real",
      "float", "double", "number",   "numeric", "decimal", "string", "bool", "boolean"};
  for (std::string_view type : kTypeWords) {
    if (lower == type) return true;
  }
  const size_t open = lower.find('(');
  if (open == 0 || open == npos || lower.back() != ')') return false;
  std::string_view length = std::string_view(lower).substr(open + 1, lower.size() - open - 2);
  return !length.empty() && length.find_first_not_of("0123456789, ") == npos &&
         std::all_of(lower.begin(), lower.begin() + static_cast<std::ptrdiff_t>(open),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Whether `word` can be an attribute's name: letters, digits and underscores (a type's word too,
// such as year, when a type follows it).
bool IsNameWord(std::string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
                  static_cast<unsigned char>(c) >= 0x80;
         });
}

// The words of `text` separated by spaces, as views into it.
std::vector<std::string_view> WordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  for (size_t at = 0; at < text.size();) {
    size_t begin = text.find_first_not_of(' ', at);
    if (begin == npos) break;
    size_t end = std::min(text.find(' ', begin), text.size());
    words.push_back(text.substr(begin, end - begin));
    at = end;
  }
  return words;
}

// Whether a declaration's only numeric-looking word is one a column of texts may well have, such
// as "year" ('2003/04'): it is a slip only where the column holds numbers written without quotes.
bool NumericOnlyByData(std::string_view declaration) {
  std::string lower;
  for (char c : declaration) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("year") != npos && !LooksNumericButIsNot(lower.substr(0, lower.find("year"))) &&
         !LooksNumericButIsNot(lower.substr(lower.find("year") + 4));
}

// The positions of the semicolons of `line` outside single quotes, and its commas there.
struct Separators {
  std::vector<size_t> semicolons;
  size_t commas = 0;
};
Separators SeparatorsOutsideQuotes(std::string_view line) {
  Separators found;
  bool inText = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\'') inText = !inText;
    if (inText) continue;
    if (line[i] == ';') found.semicolons.push_back(i);
    if (line[i] == ',') ++found.commas;
  }
  return found;
}

// The file's findings, from what the loader reads: its events for the first two lines, each
// block's header line, each row line and each of its cells (with the kind its attribute gives it
// and the form it is written in), and the empty lines.
class FileLinter : public InputEvents {
 public:
  FileLinter(std::vector<Finding>& findings, FileFacts* facts, const CheckTuning& tuning)
      : findings_(findings),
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
    HeaderLineFound(line, header, afterEmptyLine_);
    afterEmptyLine_ = false;
  }
  // A row line is searched for a CR only when something in it is said: a CR alone joins two
  // rows, which shows as cells of a wrong form or count, and a row that says nothing costs no
  // search.
  void RowLine(std::string_view line, size_t lineNumber) override {
    lineNumber_ = lineNumber;
    StartRow(line);
  }
  void Cell(size_t attribute, std::string_view cell, bool numeric, CellForm form) override;
  void SurplusCells(std::string_view rest) override { row_.surplus = rest; }
  // The row's line is a view into the reader's bytes, valid only until here.
  void RowEnd() override { FinishRow(); }
  void BlankLine(size_t lineNumber) override {
    EndSpacesLine(true);
    lineNumber_ = lineNumber;
    EndBlock();
    emptyLineBefore_ = lineNumber_;
    afterEmptyLine_ = true;
  }
  void End() override {
    EndSpacesLine(true);
    EndBlock();
    if (facts_ != nullptr) facts_->findingsEnd = findings_.size();
  }

 private:
  struct Block {
    std::string name;
    size_t attributes = 0;
    std::array<size_t, kRowProblemCount> counts{};
    std::array<size_t, kRowProblemCount> firstHidden{};  // line of the first finding left out
    // Per attribute: the index of the finding on its numeric-looking type, or kRootCause.
    std::vector<size_t> typeFinding;
    std::vector<size_t> numbersAsText;  // per attribute: its plain numbers read as texts
    std::vector<bool> numeric;          // per attribute: whether it holds numbers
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
  void EndSpacesLine(bool atEnd);
  // Missing commas, semicolons and colons among a header's declarations.
  // Returns the first such finding: the rows' cells are counted against a header that was meant
  // otherwise, and what they say follows from it.
  size_t HeaderSeparators(std::string_view line, const HeaderLine& header);
  bool SemicolonRow(std::string_view line);
  // Whether a cell of `attribute` that does not fit it is of the kind of the attribute after it.
  bool FitsNextAttribute(size_t attribute, std::string_view cell, bool numeric) const;
  void HeaderLineFound(std::string_view line, const HeaderLine& header, bool afterEmptyLine);
  void StartRow(std::string_view line);
  void FinishRow();
  // A row `missing` cells short whose texts stand glued in one cell ('Anna''Szeged' or
  // 'Anna' 'Szeged'), as many times as cells are missing: each named with the comma it lacks.
  bool GluedTexts(std::string_view line, size_t missing);
  void NumericCell(std::string_view line, std::string_view cell, CellForm form);
  // Returns false when the rest of the row is not worth checking.
  bool TextCell(std::string_view line, size_t attribute, std::string_view cell, CellForm form);
  void EndBlock();

  std::vector<Finding>& findings_;
  std::string query_;
  size_t lineNumber_ = 0;
  bool inBlock_ = false;
  bool afterEmptyLine_ = false;
  Block block_;
  Row row_;
  size_t emptyLineBefore_ = 0;  // the last empty line seen, 0 for none
  std::unordered_map<std::string, size_t> firstTableLine_;
  // The finding that the findings reported now follow from: the slip that makes the rows being
  // read another table's (a header line read as a row), or kRootCause.
  size_t explainedBy_ = Finding::kRootCause;
  size_t lostRowsFrom_ = 0;  // the line of the header read as a row
  size_t carriageReturns_ = Finding::kRootCause;  // the finding of lone CRs
  bool lineEndEditsFull_ = false;
  struct SpacesLine {
    size_t line = 0, length = 0;
    size_t explainedBy = Finding::kRootCause;
  };
  std::optional<SpacesLine> spacesLine_;  // a line of spaces among rows, not yet said
  size_t spacesFinding_ = Finding::kRootCause;  // its finding, when the next line is a header
  FileFacts* facts_;
  const size_t shownPerKind_;  // rows of one kind shown in a block, before the rest are counted
  const size_t mostLineEndEdits_;  // edits of one fix of line ends or separators
};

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
    ReportAt(FindingId::kTableOnLineTwo, 2, 1, second.size(), {}, {}, {Fix{2, 1, 0, "\n"}});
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
      finding.notes.front() = "convert the file's line ends to LF, as most editors can";
      lineEndEditsFull_ = true;
      return true;
    }
    finding.fixes.push_back(Fix{lineNumber_, at + 1, 1, "\n"});
  }
  return true;
}

void FileLinter::EndSpacesLine(bool atEnd) {
  if (!spacesLine_) return;
  const SpacesLine spaces = *spacesLine_;
  spacesLine_.reset();
  const size_t cause = explainedBy_;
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
  if (atEnd) spacesFinding_ = added;
}

size_t FileLinter::HeaderSeparators(std::string_view line, const HeaderLine& header) {
  if (!header.hasOpen) return Finding::kRootCause;
  const size_t open = line.find('(');
  // Semicolons between declarations: every piece between them declares a name and a type.
  const Separators separators = SeparatorsOutsideQuotes(line.substr(open + 1));
  if (!separators.semicolons.empty()) {
    std::string_view body = line.substr(open + 1);
    if (!body.empty() && body.back() == ')') body.remove_suffix(1);
    bool declarations = true;
    size_t pieces = 0;
    for (size_t at = 0; at <= body.size(); ++pieces) {
      size_t end = std::min(body.find_first_of(",;", at), body.size());
      std::vector<std::string_view> words = WordsOf(body.substr(at, end - at));
      declarations = declarations && words.size() >= 2 && IsTypeWord(words[1]);
      at = end + 1;
    }
    if (declarations) {
      std::vector<Fix> fixes;
      for (size_t at : separators.semicolons) fixes.push_back(Fix{lineNumber_, open + 2 + at, 1, ","});
      const size_t attributes = header.attributes.size();
      block_.meantAttributes = pieces;
      block_.semicolonRows = Report(FindingId::kSemicolonSeparator, open + 2 + separators.semicolons.front(), 1,
             {"attribute declarations",
              std::to_string(attributes) + (attributes == 1 ? " attribute" : " attributes") +
                  " where " + std::to_string(pieces) + " are declared"},
             {}, std::move(fixes));
      return block_.semicolonRows;
    }
  }
  size_t first = Finding::kRootCause;
  // name: type, where the colon becomes part of the name: one finding for the header, since the
  // names are written alike, and one fix for them all.
  size_t colons = Finding::kRootCause;
  std::vector<std::string> others;
  for (const DeclaredAttribute& attribute : header.attributes) {
    if (attribute.name.size() > 1 && attribute.name.back() == ':' && !attribute.declaration.empty() &&
        IsTypeWord(WordsOf(attribute.declaration).front())) {
      std::string_view colon = attribute.name.substr(attribute.name.size() - 1);
      if (colons == Finding::kRootCause) {
        colons = Report(FindingId::kColonAfterAttribute, ColumnOf(line, colon), 1,
                        {Quoted(attribute.name)}, {}, {Replace(line, colon, "")});
        first = std::min(first, colons);
      } else {
        findings_[colons].fixes.push_back(Replace(line, colon, ""));
        others.push_back(Quoted(attribute.name));
      }
      continue;
    }
    // id int name char(30): a type, a name and a type again, where a comma was left out.
    const std::vector<std::string_view> words = WordsOf(attribute.declaration);
    std::string_view owner = attribute.name;
    for (size_t i = 0; i + 2 < words.size(); ++i) {
      if (!IsTypeWord(words[i]) || !IsNameWord(words[i + 1]) || !IsTypeWord(words[i + 2])) continue;
      const size_t after = ColumnOf(line, words[i]) - 1 + words[i].size();
      const size_t added =
          Report(FindingId::kHeaderMissingComma, ColumnOf(line, words[i + 1]),
                 words[i + 1].size(), {Quoted(words[i + 1]), Quoted(owner)}, {},
                 {Fix{lineNumber_, after + 1, 0, ","}});
      first = std::min(first, added);
      owner = words[i + 1];
      ++i;
    }
  }
  if (!others.empty()) {
    std::string names;
    for (size_t i = 0; i < others.size(); ++i) {
      names += (i == 0 ? "" : i + 1 == others.size() ? " and " : ", ") + others[i];
    }
    findings_[colons].notes.push_back("so are " + names);
  }
  return first;
}

void FileLinter::HeaderLineFound(std::string_view line, const HeaderLine& header,
                                 bool afterEmptyLine) {
  inBlock_ = true;
  block_ = Block();
  explainedBy_ = Finding::kRootCause;
  block_.name = std::string(header.name);
  block_.attributes = header.attributes.size();
  block_.typeFinding.assign(header.attributes.size(), Finding::kRootCause);
  block_.numbersAsText.assign(header.attributes.size(), 0);
  for (const DeclaredAttribute& attribute : header.attributes) {
    block_.numeric.push_back(attribute.type == "int");
  }
  const size_t headerSlip = HeaderSeparators(line, header);
  if (OnlySpaces(line)) {
    Report(FindingId::kLineOfSpaces, 1, line.size(), {Quoted(line)}, {}, {Replace(line, line, "")});
  } else if (afterEmptyLine && LooksLikeRow(line) && !LooksLikeHeader(line)) {
    Report(FindingId::kRowAfterEmptyLine, 1, line.size(), {Quoted(header.name)},
           {"remove the empty line " + std::to_string(emptyLineBefore_) + " above it"});
  } else if (!header.hasOpen) {
    Report(FindingId::kHeaderWithoutParenthesis, 1, line.size(), {Quoted(header.name)},
           {"declare the attributes: Name(a int, b char(10))"});
  }
  auto [first, inserted] = firstTableLine_.try_emplace(block_.name, lineNumber_);
  if (inserted && facts_ != nullptr) {
    facts_->tableNames.push_back(block_.name);
    facts_->tableHeaders.push_back(Table(header).Header());
  }
  if (!inserted) {
    Report(FindingId::kDuplicateTable, 1, header.name.size(),
           {Quoted(header.name), std::to_string(first->second)}, {"rename one of the two tables"});
  }
  const std::vector<DeclaredAttribute>& attributes = header.attributes;
  const size_t findingsBefore = findings_.size();
  for (size_t i = 0; i < attributes.size(); ++i) {
    if (findings_.size() - findingsBefore == shownPerKind_ * 3) {
      Report(FindingId::kMoreNumericLookingTypes, 1, 1, {Quoted(block_.name)});
      break;
    }
    const DeclaredAttribute& attribute = attributes[i];
    std::string_view declaration = attribute.declaration;
    bool cutType =
        declaration.find('(') != npos && declaration.find(')') == npos && i + 1 < attributes.size();
    if (cutType) {
      std::string_view next = attributes[i + 1].piece;
      size_t comma = ColumnOf(line, next) - 1;
      Report(FindingId::kCommaInType, comma, 1, {Quoted(attributes[i + 1].name)},
             {"write a type without a comma, such as int or char(12)"});
      ++i;  // the piece after the cut is part of this finding
      continue;
    }
    if (attribute.type != "int" && !declaration.empty() && LooksNumericButIsNot(declaration)) {
      // The type's first word becomes "int"; what follows it ("(10)", "NOT NULL") stays.
      std::string_view word = declaration.substr(0, declaration.find_first_of(" ()"));
      std::vector<Fix> fixes;
      if (!word.empty()) fixes.push_back(Replace(line, word, "int"));
      const size_t length =
          std::min(declaration.size(), declaration.find_first_of(" )") == npos
                                           ? declaration.size()
                                           : std::max<size_t>(declaration.find_first_of(" )"), 1));
      if (NumericOnlyByData(declaration)) {
        block_.typeFinding[i] = kPendingType;
        block_.pendingTypes.push_back({i, lineNumber_, ColumnOf(line, declaration), length,
                                       std::string(attribute.name), attribute.type,
                                       std::move(fixes)});
        continue;
      }
      size_t added = Report(
          FindingId::kNumericLookingType, ColumnOf(line, declaration), length,
          {Quoted(attribute.type), Quoted(attribute.name), std::string(attribute.name)}, {},
          std::move(fixes));
      block_.typeFinding[i] = added;
      if (facts_ != nullptr) {
        facts_->typeCauses.push_back(TypeCause{std::string(attribute.name), attribute.type, added});
      }
    }
  }
  explainedBy_ = headerSlip;
  lostRowsFrom_ = lineNumber_;
}

void FileLinter::StartRow(std::string_view line) {
  const bool header = LooksLikeHeader(line);
  if (spacesLine_) {
    // The line of spaces ended the table where a header line follows it.
    EndSpacesLine(header);
  }
  if (header) {
    if (Shown(kHeaderAsRow)) {
      // Its own slip, or the line of spaces before it that was meant to be empty.
      explainedBy_ = spacesFinding_;
      const size_t added = Report(FindingId::kHeaderReadAsRow, 1, line.size(),
                                  {Quoted(block_.name)}, {}, {Fix{lineNumber_, 1, 0, "\n"}});
      // The rows after it are the next table's: what they say of this table follows from it.
      explainedBy_ = added;
      lostRowsFrom_ = lineNumber_;
    }
    spacesFinding_ = Finding::kRootCause;
    return;
  }
  spacesFinding_ = Finding::kRootCause;
  if (!line.empty() && line.front() == ' ' && OnlySpaces(line) && block_.attributes > 0) {
    spacesLine_ = SpacesLine{lineNumber_, line.size(), explainedBy_};
    return;
  }
  if (block_.attributes == 0) {
    if (Shown(kCellCount)) {
      Report(FindingId::kRowWithoutAttributes, 1, line.size(), {Quoted(block_.name)},
             {"declare the attributes in the header line"});
    }
    return;
  }
  row_.Start(line, findings_.size());
}

void FileLinter::Cell(size_t attribute, std::string_view cell, bool numeric, CellForm form) {
  if (!row_.open || cell.data() == nullptr) return;  // a line not read by cells, or ran out
  ++row_.cells;
  // The forms that print as read say nothing, whatever the attribute.
  if (!row_.checkRest || form == CellForm::kPlainNumber || form == CellForm::kQuoted) return;
  const size_t before = findings_.size();
  if (numeric) {
    NumericCell(row_.line, cell, form);
  } else {
    row_.checkRest = TextCell(row_.line, attribute, cell, form);
  }
  if (findings_.size() > before && FitsNextAttribute(attribute, cell, numeric)) {
    row_.shifted.push_back(before);
  }
}

bool FileLinter::FitsNextAttribute(size_t attribute, std::string_view cell, bool numeric) const {
  if (attribute + 1 >= block_.attributes || block_.numeric[attribute + 1] == numeric) return false;
  std::string_view trimmed = cell.substr(std::min(cell.find_first_not_of(' '), cell.size()));
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (numeric) {
    return trimmed.size() >= 2 && trimmed.front() == '\'' && trimmed.back() == '\'' &&
           !IsPlainNumber(trimmed.substr(1, trimmed.size() - 2));
  }
  return IsPlainNumber(trimmed);
}

void FileLinter::FinishRow() {
  if (!row_.open) return;
  if (!row_.counted.empty() || row_.cells != block_.attributes ||
      row_.surplus.data() != nullptr) {
    const bool first = carriageReturns_ == Finding::kRootCause;
    if (LoneCarriageReturns(row_.line, row_.firstFinding)) {
      // The CR joins two rows: what the line says as one row follows from it.
      FoldRowUnder(carriageReturns_, row_.firstFinding + (first ? 1 : 0), row_.counted);
      row_.Close();
      return;
    }
  }
  const Row& row = row_;
  const std::string_view line = row.line;
  const size_t attributes = block_.attributes;
  const size_t cells = row.cells;
  if ((cells < attributes || block_.meantAttributes > 0) && SemicolonRow(line)) {
    row_.Close();
    return;
  }
  // The cells after a cut are shifted: counting them says nothing new.
  if (!row.checkRest) {
    row_.Close();
    return;
  }
  const size_t next = row.surplus.data() == nullptr
                          ? line.size()
                          : static_cast<size_t>(row.surplus.data() - line.data());
  // A row that does not line up with its header (a comma missing there, a cell left out here):
  // which attribute a cell stands under is in doubt, and so is every fix of its cells.
  if (cells < attributes || next < line.size()) {
    for (size_t i = row.firstFinding; i < findings_.size(); ++i) {
      Finding& finding = findings_[i];
      if (finding.fixes.empty()) continue;
      finding.fixes.clear();
      finding.notes.erase(finding.notes.begin());  // the note that words the fix
    }
  }
  if (cells < attributes && GluedTexts(line, attributes - cells)) {
    // Named where the comma is missing.
  } else if (cells < attributes && !row.shifted.empty() && block_.counts[kCellCount] < shownPerKind_) {
    // A cell left out: the cells after it stand one place to the left, and what they say of
    // the attributes they fall under follows from it.
    const std::vector<RowProblem> counted = row_.counted;
    row_.open = false;
    Shown(kCellCount);
    Finding cause = NewFinding(FindingId::kTooFewCells, {lineNumber_, line.size() + 1, 1},
                               {std::to_string(cells) + (cells == 1 ? " cell" : " cells"),
                                Quoted(block_.name), std::to_string(attributes)},
                               {"a cell seems left out before the cells that do not fit their "
                                "attributes; give one cell per attribute"});
    cause.followsFrom = explainedBy_;
    findings_.insert(findings_.begin() + static_cast<std::ptrdiff_t>(row.firstFinding),
                     std::move(cause));
    FoldRowUnder(row.firstFinding, row.firstFinding + 1, counted);
  } else if (cells < attributes && Shown(kCellCount)) {
    Report(FindingId::kTooFewCells, line.size() + 1, 1,
           {std::to_string(cells) + (cells == 1 ? " cell" : " cells"), Quoted(block_.name),
            std::to_string(attributes)},
           {"give one cell per attribute"});
  } else if (next < line.size() && Shown(kCellCount)) {
    Report(FindingId::kTooManyCells, next + 1, line.size() - next,
           {Quoted(block_.name), std::to_string(attributes)}, {"give one cell per attribute"});
  }
  row_.Close();
}

void FileLinter::FoldRowUnder(size_t cause, size_t first, const std::vector<RowProblem>& counted) {
  for (size_t i = first; i < findings_.size(); ++i) findings_[i].followsFrom = cause;
  for (RowProblem kind : counted) {
    if (block_.counts[kind] > 0) --block_.counts[kind];
  }
}

bool FileLinter::SemicolonRow(std::string_view line) {
  const Separators separators = SeparatorsOutsideQuotes(line);
  const size_t attributes =
      block_.meantAttributes > 0 ? block_.meantAttributes : block_.attributes;
  if (separators.semicolons.empty() ||
      separators.commas + separators.semicolons.size() + 1 != attributes) {
    return false;
  }
  const std::vector<RowProblem> counted = row_.counted;
  const size_t first = row_.firstFinding;
  row_.open = false;
  size_t cause = block_.semicolonRows;
  if (cause == Finding::kRootCause) {
    // Said once for the table, before the row's own findings, which follow from it.
    Finding finding = NewFinding(
        FindingId::kSemicolonSeparator, {lineNumber_, separators.semicolons.front() + 1, 1},
        {"cells", std::to_string(separators.commas + 1) +
                      (separators.commas == 0 ? " cell where " : " cells where ") +
                      Quoted(block_.name) + " has " + std::to_string(block_.attributes)},
        {}, {Fix{0, 0, 0, ","}});
    finding.followsFrom = explainedBy_;
    finding.fixes.clear();
    findings_.insert(findings_.begin() + static_cast<std::ptrdiff_t>(first), std::move(finding));
    cause = block_.semicolonRows = first;
    FoldRowUnder(cause, first + 1, counted);
  } else {
    FoldRowUnder(cause, first, counted);
  }
  ++block_.rowsWithSemicolons;
  Finding& finding = findings_[cause];
  if (block_.semicolonEditsFull) return true;
  if (finding.fixes.size() + separators.semicolons.size() > mostLineEndEdits_) {
    // Too many to list as edits: the note says what to do.
    finding.fixes.clear();
    finding.notes.front() = "write a comma for each \";\" between the cells of " +
                            Quoted(block_.name);
    block_.semicolonEditsFull = true;
    return true;
  }
  for (size_t at : separators.semicolons) {
    finding.fixes.push_back(Fix{lineNumber_, at + 1, 1, ","});
  }
  return true;
}

bool FileLinter::GluedTexts(std::string_view line, size_t missing) {
  // Where one text's closing quote meets the next one's opening quote, outside the row's other
  // texts: a quote that ends a text (a byte before it that is no comma or space) followed, past
  // spaces, by another quote.
  std::vector<std::pair<size_t, size_t>> gaps;  // [closing quote + 1, opening quote)
  bool inText = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ',') inText = false;
    if (line[i] != '\'') continue;
    if (!inText) {
      inText = true;
      continue;
    }
    size_t next = i + 1;
    while (next < line.size() && line[next] == ' ') ++next;
    if (next < line.size() && line[next] == '\'') {
      gaps.emplace_back(i + 1, next);
      i = next;  // the next text opens here
      continue;
    }
    inText = false;
  }
  if (gaps.size() != missing) return false;
  for (const auto& [begin, end] : gaps) {
    if (Shown(kCellCount)) {
      Report(FindingId::kTextsWithoutComma, begin + 1, 1, {},
             {"so the row has " + std::to_string(block_.attributes - missing) + " cells"},
             {Fix{lineNumber_, begin + 1, end - begin, ","}});
    }
  }
  return true;
}

void FileLinter::NumericCell(std::string_view line, std::string_view cell, CellForm form) {
  if (form == CellForm::kPlainNumber) return;  // exactly as the number prints: nothing to say
  size_t i = cell.find_first_not_of(' ');
  size_t digitsBegin = i;
  if (i != npos && (cell[i] == '+' || cell[i] == '-')) digitsBegin = ++i;
  while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') ++i;
  bool plain = i != npos && i > digitsBegin && (i == cell.size() || OnlySpaces(cell.substr(i)));
  const int32_t value = ReadInteger(cell);
  if (plain) {
    // Saturation shows as a bound that the digits do not spell.
    size_t digits = i - digitsBegin;
    bool atBound = value == INT32_MAX || value == INT32_MIN;
    if (atBound &&
        (digits > 10 || std::to_string(value).find(cell.substr(digitsBegin, digits)) == npos)) {
      if (Shown(kOutOfRange)) {
        Report(FindingId::kNumberOutOfRange, ColumnOf(line, cell), cell.size(),
               {std::to_string(value)}, {"numbers run from -2147483648 to 2147483647"});
      }
    }
    return;
  }
  std::string_view trimmed = cell.substr(std::min(cell.find_first_not_of(' '), cell.size()));
  if (trimmed.starts_with("'") || StartsWithOtherQuote(trimmed)) {
    if (Shown(kQuotedNumber)) {
      std::vector<Fix> fixes;
      std::string_view bare = trimmed;
      while (!bare.empty() && OnlySpaces(bare.substr(bare.size() - 1))) bare.remove_suffix(1);
      std::string_view quoted = bare;
      if (bare.size() >= 2 && bare.front() == '\'' && bare.back() == '\'') {
        bare = bare.substr(1, bare.size() - 2);
        if (IsPlainNumber(bare) && bare.front() != ' ' && bare.back() != ' ') {
          fixes.push_back(Replace(line, quoted, std::string(bare)));
        }
      }
      Report(FindingId::kQuotedNumberCell, ColumnOf(line, trimmed), trimmed.size(),
             {std::to_string(value)}, {}, std::move(fixes));
    }
    return;
  }
  if (Shown(kNotAnInteger)) {
    Report(FindingId::kNotAPlainInteger, ColumnOf(line, cell), cell.size(),
           {Quoted(cell), std::to_string(value)},
           {"write a whole number such as " + std::to_string(value)});
  }
}

bool FileLinter::TextCell(std::string_view line, size_t attribute, std::string_view cell,
                          CellForm form) {
  if (form == CellForm::kQuoted) return true;  // the quoted form: nothing to say
  const size_t first = cell.find('\'');
  if (form == CellForm::kUnquoted) {
    std::string_view trimmed = cell.substr(std::min(cell.find_first_not_of(' '), cell.size()));
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (StartsWithOtherQuote(trimmed)) {
      if (Shown(kDoubleQuotedText)) {
        std::vector<Fix> fixes;
        if (const std::optional<std::string_view> inner = InsideOtherQuotes(trimmed)) {
          fixes.push_back(Replace(line, trimmed, "'" + std::string(*inner) + "'"));
        }
        Report(FindingId::kOtherQuotesInCell, ColumnOf(line, cell), cell.size(),
               {std::string(trimmed)}, {}, std::move(fixes));
      }
    } else if (block_.typeFinding[attribute] != Finding::kRootCause && LooksLikeRow(trimmed)) {
      // A number in a column whose type looks numeric: the type is the slip, and its finding
      // counts these cells rather than one finding per row.
      ++block_.numbersAsText[attribute];
    } else if (Shown(kUnquotedText)) {
      std::vector<Fix> fixes;
      if (!trimmed.empty()) fixes.push_back(Replace(line, trimmed, Quoted(trimmed)));
      Report(FindingId::kUnquotedTextCell, ColumnOf(line, cell), cell.size(), {Quoted(cell)}, {},
             std::move(fixes));
    }
    return true;
  }
  const size_t last = cell.rfind('\'');
  const bool cellEndsAtComma = ColumnOf(line, cell) - 1 + cell.size() < line.size();
  if (form == CellForm::kOneQuote) {
    if (OnlySpaces(cell.substr(0, first)) && cellEndsAtComma) {
      if (Shown(kCommaInQuotes)) {
        Report(FindingId::kCommaInQuotes, ColumnOf(line, cell) + cell.size(), 1, {},
               {"a text cannot hold a comma"});
      }
      return false;
    }
    if (Shown(kLoneQuote)) {
      // A quote at one end of the text: the other one is missing there.
      std::string_view trimmed = cell.substr(first == 0 ? 0 : cell.find_first_not_of(' '));
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
      std::vector<Fix> fixes;
      std::vector<std::string> notes;
      if (trimmed.size() > 1 && trimmed.front() == '\'') {
        fixes.push_back(Replace(line, trimmed, std::string(trimmed) + "'"));
      } else if (trimmed.size() > 1 && trimmed.back() == '\'') {
        std::string opened(1, '\'');  // built by appending: g++ 12 misreads "'" + text
        opened.append(trimmed);
        fixes.push_back(Replace(line, trimmed, std::move(opened)));
      } else {
        notes.push_back("close the text with a second quote");
      }
      Report(FindingId::kLoneQuote, ColumnOf(line, cell) + first, 1,
             {cell.size() == first + 1 ? std::string("the empty text")
                                       : Quoted(cell.substr(first + 1))},
             std::move(notes), std::move(fixes));
    }
    return true;
  }
  if ((!OnlySpaces(cell.substr(0, first)) || !OnlySpaces(cell.substr(last + 1))) &&
      Shown(kTextOutsideQuotes)) {
    Report(FindingId::kTextOutsideQuotes, ColumnOf(line, cell), cell.size(),
           {Quoted(cell.substr(first + 1, last - first - 1))},
           {"put the whole text between the quotes"});
  }
  return true;
}

void FileLinter::EndBlock() {
  if (!inBlock_) return;
  inBlock_ = false;
  const size_t rowsCause = explainedBy_;
  explainedBy_ = Finding::kRootCause;
  for (Block::PendingType& pending : block_.pendingTypes) {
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
    size_t hidden = block_.counts[kind] > shownPerKind_ ? block_.counts[kind] - shownPerKind_ : 0;
    if (hidden == 0) continue;
    explainedBy_ = block_.firstHidden[kind] > lostRowsFrom_ ? rowsCause : Finding::kRootCause;
    ReportAt(FindingId::kMoreRowsOfKind, block_.firstHidden[kind], 1, 1,
             {std::to_string(hidden), hidden == 1 ? "row" : "rows", Quoted(block_.name),
              kProblemNames[kind], std::to_string(shownPerKind_)});
  }
  explainedBy_ = Finding::kRootCause;
}

}  // namespace

bool LooksNumericButIsNot(std::string_view declaration) {
  std::string lower;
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
  return std::make_unique<FileLinter>(findings, facts, tuning);
}

void LintFile(LineReader& reader, std::vector<Finding>& findings, FileFacts* facts,
              const CheckTuning& tuning) {
  FileLinter linter(findings, facts, tuning);
  ReadInput(reader, linter);
}
