// The file's findings on a table's header line: separators a declaration lacks or has of another
// kind, a type cut by a comma, a type that looks numeric but reads as text, a table named twice,
// and a header that is a line of spaces, a row, or has no parentheses.
#include "check/file_linter.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "check/file_lint.h"
#include "tables/table.h"

namespace file_lint {
namespace {

// Whether a declaration's only numeric-looking word is one a column of texts may well have, such
// as "year" ('2003/04'): it is a slip only where the column holds numbers written without quotes.
bool NumericOnlyByData(std::string_view declaration) {
  std::string lower;
  for (char c : declaration) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("year") != npos && !LooksNumericButIsNot(lower.substr(0, lower.find("year"))) &&
         !LooksNumericButIsNot(lower.substr(lower.find("year") + 4));
}

}  // namespace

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

void FileLinter::StartBlock(const HeaderLine& header) {
  inBlock_ = true;
  block_ = Block();
  explainedBy_ = Finding::kRootCause;
  block_.name = std::string(header.name);
  block_.headerLine = lineNumber_;
  block_.attributes = header.attributes.size();
  block_.typeFinding.assign(header.attributes.size(), Finding::kRootCause);
  block_.numbersAsText.assign(header.attributes.size(), 0);
  for (const DeclaredAttribute& attribute : header.attributes) {
    block_.numeric.push_back(attribute.type == "int");
    block_.attributeNames.emplace_back(attribute.name);
  }
}

size_t FileLinter::RowAfterEmptyLine(std::string_view line, const HeaderLine& header) {
  if (blankEndedATable_) {
    // The empty line takes this row, and each row after it the line above (MoveRowUp).
    const size_t added = Report(FindingId::kRowAfterEmptyLine, 1, line.size(),
                                {Quoted(header.name), std::to_string(emptyLineBefore_)}, {},
                                {Fix{emptyLineBefore_, 1, 0, std::string(line)}});
    rowsMovedUp_ = RowsMovedUp{added, lineNumber_, line.size()};
    return added;
  }
  // More than one empty line, or none after a table: moving the rows up mends nothing.
  return Report(FindingId::kRowAfterEmptyLine, 1, line.size(),
                {Quoted(header.name), std::to_string(emptyLineBefore_)},
                {"remove the empty line " + std::to_string(emptyLineBefore_) + " above it"});
}

size_t FileLinter::HeaderShapeSlip(std::string_view line, const HeaderLine& header,
                                   bool afterEmptyLine, size_t headerSlip) {
  if (OnlySpaces(line)) {
    Report(FindingId::kLineOfSpaces, 1, line.size(), {Quoted(line)}, {}, {Replace(line, line, "")});
    return headerSlip;
  }
  if (afterEmptyLine && LooksLikeRow(line) && !LooksLikeHeader(line)) {
    return RowAfterEmptyLine(line, header);
  }
  if (const std::optional<MissingParentheses> missing = DeclarationsWithoutParentheses(line)) {
    // What the rows say of a table named by the whole line follows from it.
    std::vector<Fix> fixes = {
        Fix{lineNumber_, missing->nameEnd + 1, missing->spacesEnd - missing->nameEnd, "("}};
    if (missing->needsClose) fixes.push_back(Fix{lineNumber_, missing->closeAt + 1, 0, ")"});
    return Report(FindingId::kAttributesWithoutParentheses, 1, missing->nameEnd,
                  {Quoted(line.substr(0, missing->nameEnd))}, {}, std::move(fixes));
  }
  if (!header.hasOpen) {
    Report(FindingId::kHeaderWithoutParenthesis, 1, line.size(), {Quoted(header.name)},
           {"declare the attributes: Name(a int, b char(10))"});
  }
  return headerSlip;
}

void FileLinter::NoteTableName(std::string_view line, const HeaderLine& header,
                               size_t headerFindingsBegin) {
  auto [first, inserted] =
      firstOfName_.try_emplace(block_.name, FirstOfName{lineNumber_, firstOfName_.size()});
  if (facts_ != nullptr) {
    if (inserted) {
      facts_->tableNames.push_back(block_.name);
      facts_->tableHeaders.push_back(Table(header).Header());
      facts_->tableLines.push_back(lineNumber_);
      facts_->tableRepeated.push_back(false);
    } else {
      facts_->tableRepeated[first->second.index] = true;
    }
    // The fixes that mend this header line: those of the findings said on it so far.
    for (size_t i = headerFindingsBegin; i < findings_.size(); ++i) {
      if (!findings_[i].fixes.empty()) {
        facts_->headerFixes.push_back(HeaderLineFix{i, lineNumber_, std::string(line)});
      }
    }
  }
  if (!inserted) {
    Report(FindingId::kDuplicateTable, 1, header.name.size(),
           {Quoted(header.name), std::to_string(first->second.line)},
           {"rename one of the two tables"});
  }
}

void FileLinter::NumericLookingType(std::string_view line, size_t index,
                                    const DeclaredAttribute& attribute) {
  std::string_view declaration = attribute.declaration;
  // The type's first word becomes "int"; what follows it ("(10)", "NOT NULL") stays.
  std::string_view word = declaration.substr(0, declaration.find_first_of(" ()"));
  std::vector<Fix> fixes;
  if (!word.empty()) fixes.push_back(Replace(line, word, "int"));
  const size_t length =
      std::min(declaration.size(), declaration.find_first_of(" )") == npos
                                       ? declaration.size()
                                       : std::max<size_t>(declaration.find_first_of(" )"), 1));
  if (NumericOnlyByData(declaration)) {
    // Said or not once the column's cells are read.
    block_.typeFinding[index] = kPendingType;
    block_.pendingTypes.push_back({index, lineNumber_, ColumnOf(line, declaration), length,
                                   std::string(attribute.name), attribute.type,
                                   std::move(fixes)});
    return;
  }
  size_t added = Report(
      FindingId::kNumericLookingType, ColumnOf(line, declaration), length,
      {Quoted(attribute.type), Quoted(attribute.name), std::string(attribute.name)}, {},
      std::move(fixes));
  block_.typeFinding[index] = added;
  if (facts_ != nullptr) {
    facts_->typeCauses.push_back(TypeCause{std::string(attribute.name), attribute.type, added});
  }
}

void FileLinter::DeclaredTypes(std::string_view line, const HeaderLine& header) {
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
      NumericLookingType(line, i, attribute);
    }
  }
}

void FileLinter::HeaderLineFound(std::string_view line, const HeaderLine& header,
                                 bool afterEmptyLine) {
  StartBlock(header);
  const size_t headerFindingsBegin = findings_.size();
  const size_t headerSlip =
      HeaderShapeSlip(line, header, afterEmptyLine, HeaderSeparators(line, header));
  NoteTableName(line, header, headerFindingsBegin);
  DeclaredTypes(line, header);
  explainedBy_ = headerSlip;
  lostRowsFrom_ = lineNumber_;
}

}  // namespace file_lint
