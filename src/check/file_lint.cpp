#include "check/file_lint.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <unordered_map>

#include "support/line_reader.h"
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
constexpr size_t kShownPerKind = 3;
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

// Typographic quotes in UTF-8: ‘ ’ “ ”.
bool StartsWithOtherQuote(std::string_view text) {
  return text.starts_with("\"") || text.starts_with("\xE2\x80\x98") ||
         text.starts_with("\xE2\x80\x99") || text.starts_with("\xE2\x80\x9C") ||
         text.starts_with("\xE2\x80\x9D");
}

// Where `part`, a view into `line`, begins, as a 1-based column.
size_t ColumnOf(std::string_view line, std::string_view part) {
  return static_cast<size_t>(part.data() - line.data()) + 1;
}

// A type that its author very likely meant as a number but that reads as text.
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

class FileLinter {
 public:
  FileLinter(std::vector<Finding>& findings, std::vector<std::string>* tableNames)
      : findings_(findings), tableNames_(tableNames) {}

  void Run(LineReader& reader);

 private:
  struct Block {
    std::string name;
    std::vector<bool> numeric;
    std::array<size_t, kRowProblemCount> counts{};
    std::array<size_t, kRowProblemCount> firstHidden{};  // line of the first finding left out
  };

  void Add(Finding::Severity severity, size_t line, size_t column, size_t length,
           std::string message, std::vector<std::string> notes = {}) {
    findings_.push_back(Finding{severity, line, column, std::max<size_t>(length, 1),
                                std::move(message), std::move(notes)});
  }
  void Warn(size_t line, size_t column, size_t length, std::string message,
            std::vector<std::string> notes = {}) {
    Add(Finding::Severity::kWarning, line, column, length, std::move(message), std::move(notes));
  }
  // Whether the next per-row finding of `kind` in the current block is shown; counts it.
  bool Shown(RowProblem kind) {
    size_t count = block_.counts[kind]++;
    if (count == kShownPerKind) block_.firstHidden[kind] = lineNumber_;
    return count < kShownPerKind;
  }

  void FirstLines(std::string_view query, bool haveSecond, std::string_view second);
  void HeaderLineFound(std::string_view line, bool afterEmptyLine);
  void RowLine(std::string_view line);
  // Returns false when the rest of the row is not worth checking.
  bool Cell(std::string_view line, size_t attribute, std::string_view cell);
  void NumericCell(std::string_view line, std::string_view cell);
  bool TextCell(std::string_view line, std::string_view cell);
  void EndBlock();

  std::vector<Finding>& findings_;
  size_t lineNumber_ = 0;
  bool inBlock_ = false;
  Block block_;
  size_t emptyLineBefore_ = 0;  // the last empty line seen, 0 for none
  std::unordered_map<std::string, size_t> firstTableLine_;
  std::vector<std::string>* tableNames_;
};

void FileLinter::Run(LineReader& reader) {
  std::string_view line;
  std::string query;
  if (reader.Next(line)) query = std::string(line);
  std::string_view second;
  bool haveSecond = reader.Next(second);
  lineNumber_ = haveSecond ? 2 : 1;
  FirstLines(query, haveSecond, second);
  bool afterEmptyLine = false;
  while (haveSecond && reader.Next(line)) {
    ++lineNumber_;
    if (line.empty()) {
      EndBlock();
      emptyLineBefore_ = lineNumber_;
      afterEmptyLine = true;
    } else if (!inBlock_) {
      HeaderLineFound(line, afterEmptyLine);
      afterEmptyLine = false;
    } else {
      RowLine(line);
    }
  }
  EndBlock();
}

void FileLinter::FirstLines(std::string_view query, bool haveSecond, std::string_view second) {
  if (!haveSecond || OnlySpaces(second)) return;  // an empty or blank separator is harmless
  std::string secondCopy(second);
  if (query.empty() || IsLineComment(query)) {
    Warn(1, 1, query.size(),
         std::string("line 1 is the query, and it is ") + (query.empty() ? "empty" : "a comment") +
             "; line 2 is skipped whatever it holds",
         {"write the query on line 1 and leave line 2 empty"});
    return;
  }
  std::string message = "line 2 is skipped whatever it holds";
  std::vector<std::string> notes;
  if (LooksLikeHeader(second)) {
    message += ": the table declared here is lost";
    notes.push_back("leave line 2 empty and start the table on line 3");
  } else if (std::count(query.begin(), query.end(), '(') >
             std::count(query.begin(), query.end(), ')')) {
    message += ": a query cannot continue on it";
    notes.push_back("write the whole query on line 1");
  } else {
    notes.push_back("leave line 2 empty");
  }
  Warn(2, 1, second.size(), message, notes);
}

void FileLinter::HeaderLineFound(std::string_view line, bool afterEmptyLine) {
  HeaderLine header = ReadHeaderLine(line);
  inBlock_ = true;
  block_ = Block();
  block_.name = std::string(header.name);
  for (const DeclaredAttribute& attribute : header.attributes) {
    block_.numeric.push_back(attribute.type == "int");
  }
  if (OnlySpaces(line)) {
    Warn(lineNumber_, 1, line.size(),
         "a line of spaces is not empty: it declares a table named " + Quoted(line) +
             " without attributes",
         {"make the line empty"});
  } else if (afterEmptyLine && LooksLikeRow(line) && !LooksLikeHeader(line)) {
    Warn(lineNumber_, 1, line.size(),
         "an empty line ends a table block: this row line is read as the header line of a new "
         "table named " +
             Quoted(header.name),
         {"remove the empty line " + std::to_string(emptyLineBefore_) + " above it"});
  } else if (!header.hasOpen) {
    Warn(lineNumber_, 1, line.size(),
         "a header line without \"(\" declares a table named " + Quoted(header.name) +
             " without attributes",
         {"declare the attributes: Name(a int, b char(10))"});
  }
  auto [first, inserted] = firstTableLine_.try_emplace(block_.name, lineNumber_);
  if (inserted && tableNames_ != nullptr) tableNames_->push_back(block_.name);
  if (!inserted) {
    Warn(lineNumber_, 1, std::max<size_t>(header.name.size(), 1),
         "a second table named " + Quoted(header.name) +
             " can never be queried: a query uses the first, on line " +
             std::to_string(first->second),
         {"rename one of the two tables"});
  }
  const std::vector<DeclaredAttribute>& attributes = header.attributes;
  const size_t findingsBefore = findings_.size();
  for (size_t i = 0; i < attributes.size(); ++i) {
    if (findings_.size() - findingsBefore == kShownPerKind * 3) {
      Add(Finding::Severity::kNote, lineNumber_, 1, 1,
          "more attributes of " + Quoted(block_.name) +
              " have types that look numeric; only the first are shown");
      break;
    }
    const DeclaredAttribute& attribute = attributes[i];
    std::string_view declaration = attribute.declaration;
    bool cutType =
        declaration.find('(') != npos && declaration.find(')') == npos && i + 1 < attributes.size();
    if (cutType) {
      std::string_view next = attributes[i + 1].piece;
      size_t comma = ColumnOf(line, next) - 1;
      Warn(lineNumber_, comma, 1,
           "a comma always cuts the attributes, even inside a type's parentheses: " +
               Quoted(attributes[i + 1].name) + " becomes an attribute of its own",
           {"write a type without a comma, such as int or char(12)"});
      ++i;  // the piece after the cut is part of this finding
      continue;
    }
    if (attribute.type != "int" && !declaration.empty() && LooksNumericButIsNot(declaration)) {
      Warn(lineNumber_, ColumnOf(line, declaration),
           std::min(declaration.size(), declaration.find_first_of(" )") == npos
                                            ? declaration.size()
                                            : std::max<size_t>(declaration.find_first_of(" )"), 1)),
           "the type " + Quoted(attribute.type) + " makes " + Quoted(attribute.name) +
               " textual: only a lower-case \"int\" inside a type makes a number",
           {"write " + std::string(attribute.name) + " int"});
    }
  }
}

void FileLinter::RowLine(std::string_view line) {
  if (LooksLikeHeader(line)) {
    if (Shown(kHeaderAsRow)) {
      Warn(lineNumber_, 1, line.size(),
           "no empty line stands before this header line: it is read as a row of " +
               Quoted(block_.name),
           {"put an empty line before it"});
    }
    return;
  }
  const size_t attributes = block_.numeric.size();
  if (attributes == 0) {
    if (Shown(kCellCount)) {
      Warn(lineNumber_, 1, line.size(),
           "table " + Quoted(block_.name) + " has no attributes: this row holds no value",
           {"declare the attributes in the header line"});
    }
    return;
  }
  bool checkRest = true;
  size_t cells = 0;
  size_t next = ForEachCell(line, attributes, [&](size_t i, std::string_view cell) {
    if (cell.data() == nullptr) return;  // the line ran out
    ++cells;
    if (checkRest) checkRest = Cell(line, i, cell);
  });
  if (!checkRest) return;  // the cells after a cut are shifted: counting them says nothing new
  if (cells < attributes && Shown(kCellCount)) {
    Warn(lineNumber_, line.size() + 1, 1,
         "the row has " + std::to_string(cells) + (cells == 1 ? " cell" : " cells") + " but " +
             Quoted(block_.name) + " has " + std::to_string(attributes) +
             " attributes: the missing ones read as 0 or the empty text",
         {"give one cell per attribute"});
  } else if (next < line.size() && Shown(kCellCount)) {
    Warn(lineNumber_, next + 1, line.size() - next,
         "the row has more cells than " + Quoted(block_.name) + " has attributes (" +
             std::to_string(attributes) + "): the rest is ignored",
         {"give one cell per attribute"});
  }
}

bool FileLinter::Cell(std::string_view line, size_t attribute, std::string_view cell) {
  if (block_.numeric[attribute]) {
    NumericCell(line, cell);
    return true;
  }
  return TextCell(line, cell);
}

void FileLinter::NumericCell(std::string_view line, std::string_view cell) {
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
        Warn(lineNumber_, ColumnOf(line, cell), cell.size(),
             "the number is outside the 32-bit range: it reads as " + std::to_string(value),
             {"numbers run from -2147483648 to 2147483647"});
      }
    }
    return;
  }
  std::string_view trimmed = cell.substr(std::min(cell.find_first_not_of(' '), cell.size()));
  if (trimmed.starts_with("'") || StartsWithOtherQuote(trimmed)) {
    if (Shown(kQuotedNumber)) {
      std::string bare(trimmed.substr(trimmed.starts_with("'") ? 1 : 0));
      while (!bare.empty() && (bare.back() == '\'' || bare.back() == '"')) bare.pop_back();
      Warn(lineNumber_, ColumnOf(line, trimmed), trimmed.size(),
           "a numeric cell in quotes reads as " + std::to_string(value) +
               ": numbers are written without quotes",
           {"write " + bare});
    }
    return;
  }
  if (Shown(kNotAnInteger)) {
    Warn(lineNumber_, ColumnOf(line, cell), cell.size(),
         Quoted(cell) +
             " is not a plain integer: a numeric cell reads up to its first byte that "
             "is not a digit, so it reads as " +
             std::to_string(value),
         {"write a whole number such as " + std::to_string(value)});
  }
}

bool FileLinter::TextCell(std::string_view line, std::string_view cell) {
  size_t first = cell.find('\'');
  if (first == npos) {
    std::string_view trimmed = cell.substr(std::min(cell.find_first_not_of(' '), cell.size()));
    if (StartsWithOtherQuote(trimmed)) {
      if (Shown(kDoubleQuotedText)) {
        Warn(lineNumber_, ColumnOf(line, cell), cell.size(),
             "only single quotes enclose a text: these quotes are part of the text " + Quoted(cell),
             {"write texts between single quotes: 'text'"});
      }
    } else if (Shown(kUnquotedText)) {
      Warn(lineNumber_, ColumnOf(line, cell), cell.size(),
           "a text cell without single quotes is read whole, spaces included: the text is " +
               Quoted(cell),
           {"write " + Quoted(trimmed)});
    }
    return true;
  }
  size_t last = cell.rfind('\'');
  const bool cellEndsAtComma = ColumnOf(line, cell) - 1 + cell.size() < line.size();
  if (first == last) {
    if (OnlySpaces(cell.substr(0, first)) && cellEndsAtComma) {
      if (Shown(kCommaInQuotes)) {
        Warn(lineNumber_, ColumnOf(line, cell) + cell.size(), 1,
             "a comma always ends a cell, even inside quotes: the text is cut here",
             {"a text cannot hold a comma"});
      }
      return false;
    }
    if (Shown(kLoneQuote)) {
      Warn(lineNumber_, ColumnOf(line, cell) + first, 1,
           "a text cell with one single quote is the text after it: " +
               Quoted(cell.substr(first + 1)),
           {"close the text with a second quote"});
    }
    return true;
  }
  if ((!OnlySpaces(cell.substr(0, first)) || !OnlySpaces(cell.substr(last + 1))) &&
      Shown(kTextOutsideQuotes)) {
    Warn(lineNumber_, ColumnOf(line, cell), cell.size(),
         "the bytes outside the quotes are dropped: the text is " +
             Quoted(cell.substr(first + 1, last - first - 1)),
         {"put the whole text between the quotes"});
  }
  return true;
}

void FileLinter::EndBlock() {
  if (!inBlock_) return;
  inBlock_ = false;
  for (size_t kind = 0; kind < kRowProblemCount; ++kind) {
    size_t hidden = block_.counts[kind] > kShownPerKind ? block_.counts[kind] - kShownPerKind : 0;
    if (hidden == 0) continue;
    Add(Finding::Severity::kNote, block_.firstHidden[kind], 1, 1,
        std::to_string(hidden) + " more " + (hidden == 1 ? "row" : "rows") + " of " +
            Quoted(block_.name) + " from here on have " + kProblemNames[kind] +
            "; only the first " + std::to_string(kShownPerKind) + " are shown");
  }
}

}  // namespace

void LintFile(std::string_view input, std::vector<Finding>& findings,
              std::vector<std::string>* tableNames) {
  LineReader reader(input);
  FileLinter(findings, tableNames).Run(reader);
}

void LintFile(LineReader& reader, std::vector<Finding>& findings,
              std::vector<std::string>* tableNames) {
  FileLinter(findings, tableNames).Run(reader);
}
