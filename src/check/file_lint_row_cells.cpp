// The file's findings on a table's row lines and their cells: the count of cells (a cell left
// out, texts glued, semicolons between cells, a header line read as a row), and each cell's form
// against its attribute's kind (numbers quoted, out of range or not plain; texts unquoted, in
// other quotes, with a lone quote or bytes outside the quotes).
#include "check/file_linter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "values/value.h"

namespace file_lint {

void FileLinter::StartRow(std::string_view line) {
  const size_t rowsBefore = block_.rowLines++;
  const bool header = LooksLikeHeader(line);
  if (spacesLine_) {
    // The line of spaces ended the table where a header line follows it.
    EndSpacesLine(header, header ? line : std::string_view());
  }
  if (header) {
    if (Shown(kHeaderAsRow)) {
      // Its own slip, or the line of spaces before it that was meant to be empty.
      explainedBy_ = spacesFinding_;
      const size_t added = Report(FindingId::kHeaderReadAsRow, 1, line.size(),
                                  {Quoted(block_.name)}, {}, {Fix{lineNumber_, 1, 0, "\n"}});
      if (explainedBy_ == Finding::kRootCause) NoteCut(added, rowsBefore, line);
      // The rows after it are the next table's: what they say of this table follows from it.
      explainedBy_ = added;
      lostRowsFrom_ = lineNumber_;
    }
    spacesFinding_ = Finding::kRootCause;
    return;
  }
  spacesFinding_ = Finding::kRootCause;
  if (!line.empty() && line.front() == ' ' && OnlySpaces(line) && block_.attributes > 0) {
    spacesLine_ = SpacesLine{lineNumber_, line.size(), rowsBefore, explainedBy_};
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

bool FileLinter::FitsAttribute(size_t attribute, std::string_view cell) const {
  cell.remove_prefix(std::min(cell.find_first_not_of(' '), cell.size()));
  while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
  return block_.numeric[attribute] ? IsPlainNumber(cell)
                                   : cell.size() >= 2 && cell.front() == '\'' && cell.back() == '\'';
}

std::optional<size_t> FileLinter::LeftOutAttribute(std::string_view line) const {
  std::vector<std::string_view> cells;
  for (size_t at = 0; at <= line.size();) {
    const size_t comma = std::min(line.find(',', at), line.size());
    cells.push_back(line.substr(at, comma - at));
    at = comma + 1;
  }
  if (cells.size() + 1 != block_.attributes) return std::nullopt;
  std::optional<size_t> place;
  for (size_t missing = 0; missing < block_.attributes; ++missing) {
    bool fits = true;
    for (size_t i = 0; i < cells.size() && fits; ++i) {
      fits = FitsAttribute(i < missing ? i : i + 1, cells[i]);
    }
    if (!fits) continue;
    if (place) return std::nullopt;  // two readings: which cell is missing is in doubt
    place = missing;
  }
  return place;
}

bool FileLinter::PiecesAreRows(std::string_view line) const {
  for (size_t begin = 0; begin <= line.size();) {
    const size_t end = std::min(line.find('\r', begin), line.size());
    const std::string_view piece = line.substr(begin, end - begin);
    size_t attribute = 0;
    for (size_t at = 0; at <= piece.size(); ++attribute) {
      const size_t comma = std::min(piece.find(',', at), piece.size());
      std::string_view cell = piece.substr(at, comma - at);
      if (attribute >= block_.attributes) return false;
      if (!FitsAttribute(attribute, cell)) return false;
      at = comma + 1;
    }
    if (attribute != block_.attributes) return false;
    begin = end + 1;
  }
  return true;
}

void FileLinter::FinishRow() {
  if (!row_.open) return;
  const bool saysSomething = !row_.counted.empty() || row_.cells != block_.attributes ||
                             row_.surplus.data() != nullptr;
  // Rows joined by a CR alone have more cells than one row, unless the table has one attribute:
  // there the joined row ('x'\r'y') says nothing, and is searched when its pieces read as rows
  // each. A CR inside a text of its own is left alone, and other rows that say nothing cost no
  // search.
  if (saysSomething || (block_.attributes == 1 && row_.line.find('\r') != npos &&
                        PiecesAreRows(row_.line))) {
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
    // Which cell is missing may be clear; its value never is, so there is no fix.
    const std::optional<size_t> leftOut = LeftOutAttribute(line);
    std::string note =
        leftOut ? "the cell of " + Quoted(block_.attributeNames[*leftOut]) +
                      " seems left out: write its value " +
                      (*leftOut == 0 ? std::string("first") : "after the cell of " +
                                                                  Quoted(block_.attributeNames[*leftOut - 1]))
                : "a cell seems left out before the cells that do not fit their attributes; give "
                  "one cell per attribute";
    Finding cause = NewFinding(FindingId::kTooFewCells, {lineNumber_, line.size() + 1, 1},
                               {std::to_string(cells) + (cells == 1 ? " cell" : " cells"),
                                Quoted(block_.name), std::to_string(attributes)},
                               {std::move(note)});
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
          std::string requoted(1, '\'');  // built by appending: g++ 12 misreads "'" + text
          requoted.append(*inner).push_back('\'');
          fixes.push_back(Replace(line, trimmed, std::move(requoted)));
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

}  // namespace file_lint
