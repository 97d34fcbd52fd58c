// How the lines and cells of a database file read: see file_line_shapes.h.
#include "check/file_line_shapes.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "query/operators.h"
#include "tables/loader.h"

namespace file_lint {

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
  // Every row line is asked: the last byte decides most of them before a search for a quote.
  if (line.empty() || line.back() != ')' || line.find('\'') != npos) return false;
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

std::optional<MissingParentheses> DeclarationsWithoutParentheses(std::string_view line) {
  if (line.find('\'') != npos) return std::nullopt;
  const size_t nameEnd = line.find(' ');
  if (nameEnd == npos || !IsNameWord(line.substr(0, nameEnd))) return std::nullopt;
  const size_t bodyBegin = line.find_first_not_of(' ', nameEnd);
  if (bodyBegin == npos || line[bodyBegin] == '(') return std::nullopt;
  std::string_view body = line.substr(bodyBegin);
  while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
  const auto opens = std::count(body.begin(), body.end(), '(');
  const auto closes = std::count(body.begin(), body.end(), ')');
  MissingParentheses missing{nameEnd, bodyBegin, bodyBegin + body.size(), true};
  if (closes == opens + 1 && body.back() == ')') {
    missing.needsClose = false;  // the line's own ")" is there already
    body.remove_suffix(1);
  } else if (closes != opens) {
    return std::nullopt;
  }
  // Every piece between commas declares a name and a type: nothing else reads this way.
  for (size_t at = 0; at <= body.size();) {
    const size_t end = std::min(body.find(',', at), body.size());
    const std::vector<std::string_view> words = WordsOf(body.substr(at, end - at));
    if (words.size() < 2 || !IsNameWord(words[0]) || !IsTypeWord(words[1])) return std::nullopt;
    at = end + 1;
  }
  return missing;
}

bool LooksLikeQuery(std::string_view line) {
  const size_t open = line.find('(');
  if (open == npos) return false;
  std::string_view keyword = line.substr(0, open);
  keyword.remove_prefix(std::min(keyword.find_first_not_of(' '), keyword.size()));
  while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
  const size_t last = line.find_last_not_of(' ');
  return FindOperator(keyword) != nullptr && line[last] == ')';
}

}  // namespace file_lint
