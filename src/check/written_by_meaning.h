// Conditions and operators written by their meaning, in another notation than this language's:
// conditions as on paper (`year > 1980 OR genre = 'horror'`), comparison keywords of other
// languages (GE, LEQ, NE), operators of relational algebra that this language spells otherwise or
// lacks (join, intersect, divide, sigma, pi, rho and their Greek letters).
//
// relalg reads such text by its own cutting rules, quietly and very differently from what was
// meant: `GT(year,1980) OR EQ(genre,'horror')` is one comparison whose second operand runs on to
// the last ")" and reads as the number 1980. The checker reads the text again as a student writes
// it, names the slip and offers the text in this language's prefix form. The functions here only
// read and write text; whether a rewritten condition or query runs is for the caller to decide
// against the tables' headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/text_span.h"
#include "tables/table.h"

// One slip of notation in a condition, read as a student writes conditions: infix AND, OR and
// NOT with their usual precedence, parentheses for grouping, comparisons with =, ==, <>, !=, <,
// <=, >, >= (and the signs ≠ ≤ ≥), and this language's own prefix forms.
struct NotationSlip {
  enum class Kind : uint8_t {
    kInfixLogic,       // `c1 OR c2`, `c1 AND c2`, `NOT c`: the connective between or before
    kInfixComparison,  // `town > 'Szeged'`: a sign between two operands
    kSignForComma,     // `EQ(a='x')`: a sign where the comma goes
  };
  Kind kind;
  TextSpan place;        // the connective or sign as written
  TextSpan piece;        // the text that the prefix form replaces
  std::string written;   // the connective or sign as written: "OR", "||", ">", "="
  std::string meant;     // the keyword it stands for: "OR", "GT", "EQ"
  std::string prefix;    // the piece in prefix form; empty when that is not certain
  bool andOrMixed = false;  // AND and OR side by side without parentheses: no certain nesting
};

// The slips of notation in `condition`, whose first byte stands at `offset` of the query line
// (spans are in the query line's offsets), in reading order and not overlapping. Empty when the
// condition has none, or when it does not read as a whole by the rules above: a text that is
// not clearly a condition written by meaning gets no word.
std::vector<NotationSlip> NotationSlips(std::string_view condition, size_t offset);

// The comparison keyword that a keyword of another language means, compared without regard to
// case: GE and GEQ for GTE, LE and LEQ for LTE, NE for NEQ. Empty for every other word.
std::string_view ComparisonByMeaning(std::string_view keyword);

// What an operator name of relational algebra that is none of this language's six keywords
// means, compared without regard to case.
enum class OperatorMeaning : uint8_t {
  kNone,
  kSelect,       // sigma, σ
  kProject,      // pi, π
  kRename,       // rho, ρ
  kJoin,         // join, natural_join: natural join, or a theta join with a third argument
  kThetaJoin,    // theta_join: a join with a condition
  kIntersect,    // intersect, intersection
  kDivide,       // divide, division
};
OperatorMeaning MeaningOfOperator(std::string_view name);

// The natural join of the tables named `left` and `right` written in this language:
// product(left, right) when they share no attribute name; otherwise the product with `right`
// renamed so that every name is distinct, selected where the shared attributes are equal:
//   select(product(Book, rename(Loan, Loan(Loan_isbn, reader, town))), EQ(isbn,Loan_isbn))
// `condition` and `header` receive the selection's condition (empty for a bare product) and the
// product's header, for the caller to check that it compiles. Empty when names cannot be written
// in a rename target (a name with a space at its edge, a comma or a parenthesis, an empty name) or
// a table has two attributes of one name.
struct WrittenJoin {
  std::string query;
  std::string condition;
  std::vector<Table::attrData> header;
};
std::optional<WrittenJoin> NaturalJoin(std::string_view left, const std::vector<Table::attrData>& leftHeader,
                                       std::string_view right,
                                       const std::vector<Table::attrData>& rightHeader);

// `text` split at its first comma outside quotes and parentheses, both sides without the spaces
// at their edges; empty when it has no such comma.
std::optional<std::pair<std::string_view, std::string_view>> SplitAtTopComma(std::string_view text);
