// How the lines and cells of a database file read, before any finding: a comment, a header line
// or a row line by its look, plain numbers and quotes of other kinds, the words of a declaration
// and whether they name types, and the separators of a line outside its texts. No state: the
// file's findings (file_linter.h) ask these of each line they are told.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace file_lint {

inline constexpr size_t npos = std::string_view::npos;

bool IsLineComment(std::string_view line);
bool OnlySpaces(std::string_view text);
// Whether a cell reads as a plain number: optional spaces, a sign, digits, optional spaces.
bool IsPlainNumber(std::string_view cell);
// Typographic quotes in UTF-8: ‘ ’ “ ”, or a double quote.
bool StartsWithOtherQuote(std::string_view text);
// `text` without the quote mark it starts with and the one it ends with, when it has both: the
// quotes the writer meant as the cell's own ("Kiss "Bogi" Anna" is Kiss "Bogi" Anna).
std::optional<std::string_view> InsideOtherQuotes(std::string_view text);
// Where `part`, a view into `line`, begins, as a 1-based column.
size_t ColumnOf(std::string_view line, std::string_view part);
// A line that reads as a header line declaring attributes with types, such as R(a int, b char(5)).
bool LooksLikeHeader(std::string_view line);
// A line that reads as a row line: it starts with a quote, a digit or a sign.
bool LooksLikeRow(std::string_view line);
// Whether `word`, lower-cased, is a type a student writes in a header: a type word of SQL, or a
// name with a length in parentheses such as char(30).
bool IsTypeWord(std::string_view word);
// Whether `word` can be an attribute's name: letters, digits and underscores.
bool IsNameWord(std::string_view word);
// The words of `text` separated by spaces, as views into it.
std::vector<std::string_view> WordsOf(std::string_view text);

// A header line whose declarations follow the table's name with no "(" between, as in
// "Film id int, title char(40)": where the "(" belongs (the spaces after the name, replaced) and
// where the ")" does, unless the line already ends with one that nothing opened.
struct MissingParentheses {
  size_t nameEnd;      // the name is line[0, nameEnd)
  size_t spacesEnd;    // the spaces after it end here, where the first declaration starts
  size_t closeAt;      // where ")" is inserted
  bool needsClose;
};
std::optional<MissingParentheses> DeclarationsWithoutParentheses(std::string_view line);
// Whether `line` reads as a query: an operator's keyword, its "(" and a closing ")".
bool LooksLikeQuery(std::string_view line);

// The positions of the semicolons of a line outside single quotes, and its commas there.
struct Separators {
  std::vector<size_t> semicolons;
  size_t commas = 0;
};
Separators SeparatorsOutsideQuotes(std::string_view line);

}  // namespace file_lint
