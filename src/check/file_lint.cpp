#include "check/file_lint.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <unordered_map>

#include "check/finding_table.h"
#include "support/line_reader.h"
#include "tables/loader.h"
#include "tables/row_line.h"
#include "tables/table.h"
#include "values/value.h"

namespace {

constexpr size_t npos = std::string_view::npos;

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

// The file's findings, from what the loader reads: its events for the first two lines, each
// block's header line, each row line and each of its cells (with the kind its attribute gives it
// and the form it is written in), and the empty lines.
class FileLinter : public InputEvents {
 public:
  FileLinter(std::vector<Finding>& findings, FileFacts* facts, const CheckTuning& tuning)
      : findings_(findings), facts_(facts), shownPerKind_(tuning.rowsShownPerKind) {}

  Detail RowDetail() const override { return Detail::kCells; }
  void QueryLine(std::string_view line) override { query_ = std::string(line); }
  void SeparatorLine(std::string_view line) override {
    lineNumber_ = 2;
    FirstLines(query_, line);
  }
  void BlockStart(std::string_view line, const HeaderLine& header, size_t lineNumber,
                  const InputPlace& /*place*/) override {
    lineNumber_ = lineNumber;
    HeaderLineFound(line, header, afterEmptyLine_);
    afterEmptyLine_ = false;
  }
  void RowLine(std::string_view line, size_t lineNumber) override {
    lineNumber_ = lineNumber;
    StartRow(line);
  }
  void Cell(size_t attribute, std::string_view cell, bool numeric, CellForm form) override;
  void SurplusCells(std::string_view rest) override { row_.surplus = rest; }
  // The row's line is a view into the reader's bytes, valid only until here.
  void RowEnd() override { FinishRow(); }
  void BlankLine(size_t lineNumber) override {
    lineNumber_ = lineNumber;
    EndBlock();
    emptyLineBefore_ = lineNumber_;
    afterEmptyLine_ = true;
  }
  void End() override { EndBlock(); }

 private:
  struct Block {
    std::string name;
    size_t attributes = 0;
    std::array<size_t, kRowProblemCount> counts{};
    std::array<size_t, kRowProblemCount> firstHidden{};  // line of the first finding left out
    // Per attribute: the index of the finding on its numeric-looking type, or kRootCause.
    std::vector<size_t> typeFinding;
    std::vector<size_t> numbersAsText;  // per attribute: its plain numbers read as texts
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
    return findings_.size() - 1;
  }
  // The edit that replaces `part`, a view into the current `line`, by `replacement`.
  Fix Replace(std::string_view line, std::string_view part, std::string replacement) const {
    return Fix{lineNumber_, ColumnOf(line, part), part.size(), std::move(replacement)};
  }
  // Whether the next per-row finding of `kind` in the current block is shown; counts it.
  bool Shown(RowProblem kind) {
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
    size_t firstFinding = 0;        // the first finding of its cells
  };

  void FirstLines(std::string_view query, std::string_view second);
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
  FileFacts* facts_;
  const size_t shownPerKind_;  // rows of one kind shown in a block, before the rest are counted
};

void FileLinter::FirstLines(std::string_view query, std::string_view second) {
  if (OnlySpaces(second)) return;  // an empty or blank separator is harmless
  if (query.empty() || IsLineComment(query)) {
    ReportAt(FindingId::kQueryNotOnLineOne, 1, 1, query.size(),
             {query.empty() ? "empty" : "a comment"},
             {"write the query on line 1 and leave line 2 empty"});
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

void FileLinter::HeaderLineFound(std::string_view line, const HeaderLine& header,
                                 bool afterEmptyLine) {
  inBlock_ = true;
  block_ = Block();
  block_.name = std::string(header.name);
  block_.attributes = header.attributes.size();
  block_.typeFinding.assign(header.attributes.size(), Finding::kRootCause);
  block_.numbersAsText.assign(header.attributes.size(), 0);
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
      size_t added = Report(
          FindingId::kNumericLookingType, ColumnOf(line, declaration),
          std::min(declaration.size(), declaration.find_first_of(" )") == npos
                                           ? declaration.size()
                                           : std::max<size_t>(declaration.find_first_of(" )"), 1)),
          {Quoted(attribute.type), Quoted(attribute.name), std::string(attribute.name)}, {},
          std::move(fixes));
      block_.typeFinding[i] = added;
      if (facts_ != nullptr) {
        facts_->typeCauses.push_back(TypeCause{std::string(attribute.name), attribute.type, added});
      }
    }
  }
}

void FileLinter::StartRow(std::string_view line) {
  if (LooksLikeHeader(line)) {
    if (Shown(kHeaderAsRow)) {
      Report(FindingId::kHeaderReadAsRow, 1, line.size(), {Quoted(block_.name)}, {},
             {Fix{lineNumber_, 1, 0, "\n"}});
    }
    return;
  }
  if (block_.attributes == 0) {
    if (Shown(kCellCount)) {
      Report(FindingId::kRowWithoutAttributes, 1, line.size(), {Quoted(block_.name)},
             {"declare the attributes in the header line"});
    }
    return;
  }
  row_ = Row{line, true};
  row_.firstFinding = findings_.size();
}

void FileLinter::Cell(size_t attribute, std::string_view cell, bool numeric, CellForm form) {
  if (!row_.open || cell.data() == nullptr) return;  // a line not read by cells, or ran out
  ++row_.cells;
  if (!row_.checkRest) return;
  if (numeric) {
    NumericCell(row_.line, cell, form);
  } else {
    row_.checkRest = TextCell(row_.line, attribute, cell, form);
  }
}

void FileLinter::FinishRow() {
  if (!row_.open) return;
  const Row row = row_;
  row_ = Row{};
  // The cells after a cut are shifted: counting them says nothing new.
  if (!row.checkRest) return;
  const std::string_view line = row.line;
  const size_t attributes = block_.attributes;
  const size_t cells = row.cells;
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
  } else if (cells < attributes && Shown(kCellCount)) {
    Report(FindingId::kTooFewCells, line.size() + 1, 1,
           {std::to_string(cells) + (cells == 1 ? " cell" : " cells"), Quoted(block_.name),
            std::to_string(attributes)},
           {"give one cell per attribute"});
  } else if (next < line.size() && Shown(kCellCount)) {
    Report(FindingId::kTooManyCells, next + 1, line.size() - next,
           {Quoted(block_.name), std::to_string(attributes)}, {"give one cell per attribute"});
  }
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
    ReportAt(FindingId::kMoreRowsOfKind, block_.firstHidden[kind], 1, 1,
             {std::to_string(hidden), hidden == 1 ? "row" : "rows", Quoted(block_.name),
              kProblemNames[kind], std::to_string(shownPerKind_)});
  }
}

}  // namespace

bool LooksNumericButIsNot(std::string_view declaration) {
  std::string lower;
  for (char c : declaration)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::string_view kNumericWords[] = {"int",     "float",   "double", "real",
                                                       "decimal", "numeric", "number"};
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
