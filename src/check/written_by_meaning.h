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
#include <functional>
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
// condition has none, or when it does not read as a whole by the rules above (a text that is
// not clearly a condition written by meaning gets no word). A condition longer than `longest`
// bytes was written by a program, not by hand, and one nested deeper than `deepest` is not a slip
// of notation: neither is read again, which would cost more than the whole check of it.
std::vector<NotationSlip> NotationSlips(std::string_view condition, size_t offset, size_t longest,
                                        int deepest);

// The comparison keyword that a keyword of another language, a sign or a relation written out in
// words means, compared without regard to case or to the "_" between words: GE, >= and ≥ for
// GTE, NOT_EQ, != and <> for NEQ, EQUALS, IS and == for EQ. Empty for every other word.
std::string_view ComparisonByMeaning(std::string_view keyword);

// What an operator name of relational algebra that is none of this language's six keywords
// means, compared without regard to case.
enum class OperatorMeaning : uint8_t {
  kNone,
  kSelect,     // sigma, σ
  kProject,    // pi, π
  kRename,     // rho, ρ
  kJoin,       // join, natural_join: natural join, or a theta join with a third argument
  kThetaJoin,  // theta_join: a join with a condition
  kIntersect,  // intersect, intersection, ∩
  kDivide,     // divide, division
  kProduct,    // cross, times, cartesian, ×: this language's product
  kMinus,      // difference, except, diff, subtract, −: this language's minus
  kUnion,      // ∪: this language's union
};
OperatorMeaning MeaningOfOperator(std::string_view name);

// What an operator name by meaning becomes in this language, for the application
// NAME(left, right) (`right` is everything after the first comma, a third argument included):
// notes that explain it, and a fix when one is certain: the name replaced by a keyword
// (sigma(R, C) is select(R, C); cross(R, S) is product(R, S)), or the whole application written
// anew:
//   join(Book, Loan)       select(product(Book, rename(Loan, Loan(Loan_isbn, reader, town))),
//                                 EQ(isbn,Loan_isbn))   (a natural join; product(R, S) when the
//                                 tables share no attribute name)
//   join(R, S, C)          select(product(R, S), C)   (also theta_join; R and S share no name)
//   intersect(R, S)        minus(R, minus(R, S))
//   σ(EQ(a,1), R)          select(R, EQ(a,1))
//   π(a, b, R)             project(R, a, b)
// A whole application is written anew only when its table arguments are names of tables that
// `table` finds, and its union, minus or condition would be evaluated without a failure
// (`compiles` tells whether a condition compiles against a header with no part that fails), or
// when the rewriting says that the caller must prove it by a run (`proveByRun`): the operands are
// queries, whose headers only an evaluation knows.
struct OperatorRewrite {
  std::vector<std::string> notes;
  enum class Replaces : uint8_t { kNothing, kName, kApplication } replaces = Replaces::kNothing;
  std::string replacement;
  bool proveByRun = false;
};
using TableHeaderLookup =
    std::function<const TableHeader*(std::string_view name)>;
using ConditionCompiles =
    std::function<bool(std::string_view condition, const TableHeader& header)>;
OperatorRewrite RewriteOperator(OperatorMeaning meaning, std::string_view left,
                                std::string_view right, const TableHeaderLookup& table,
                                const ConditionCompiles& compiles);

// A set operator or a join written between its operands, as on paper or in SQL:
// `project(A, x) ∪ project(B, x)`, `A UNION B`, `A − B`, `A - B`, `A × B`, `A ∩ B`, `A ÷ B`,
// `A ⋈ B`, `A JOIN B ON EQ(a,b)`. The text (the query line, or a table argument) is read as a
// chain of operands (a loaded table's name, or an application of an operator, balanced) with a
// sign between each two, from the left: `A ∪ B − C` is minus(union(A, B), C).
struct InfixOperation {
  TextSpan place;                  // the first sign as written
  TextSpan piece;                  // the chain, which `prefix` replaces
  std::string written;             // the first sign: "∪", "UNION", "JOIN"
  std::string form;                // how the first sign's operation is written: "union(A, B)"
  std::vector<std::string> notes;  // what relalg lacks, and how to write it
  std::string prefix;              // the chain in prefix form; empty when no form is certain
};
// Nothing when the line is not such a chain, or names a loaded table as a whole.
std::optional<InfixOperation> InfixOperationOf(std::string_view query,
                                               const TableHeaderLookup& table,
                                               const ConditionCompiles& compiles);

// A query written with the operators of textbook notation, their subscripts written after "_"
// (or a space): `π_title(σ_genre='scifi'(Film))`, `σ_year>1970(Film)`, `π city (Member)`,
// `ρ_Person(pid, pname)(Member)`, `π_name,rating(σ_mid=member(Member × Screening))`. The text is
// read whole: other names of operators and set operators between operands in it are read as
// InfixOperationOf and RewriteOperator read them, a selection's subscript as a condition written
// on paper (`a > 5`, `c1 ∧ c2`, as NotationSlips reads it). Nothing when the text holds no such
// operator, does not read as a whole, or is longer than `longest` bytes or nested deeper than
// `deepest`. Whether the query runs is for the caller to decide by evaluating it.
struct TextbookQuery {
  TextSpan place;           // the first operator with its subscript, as written: "π_title"
  std::string written;      // its text
  std::string form;         // how this language writes it: "project(TABLE, title)"
  std::string generalForm;  // and in general: "project(TABLE, NAMES)"
  TextSpan piece;           // the smallest piece that holds every operator to write anew
  std::string query;        // that piece in this language
  std::string uncertain;    // when not empty, why `query` is one reading of two, and no fix
};
std::optional<TextbookQuery> TextbookQueryOf(std::string_view text, const TableHeaderLookup& table,
                                             size_t longest, int deepest);
// The same reading, of a text with no subscript: other names of operators and set operators
// between operands, all of them written anew at once (`difference(A, intersect(B, A))`), where
// writing one alone leaves the query failing at another. Nothing when the text holds none.
std::optional<TextbookQuery> OtherNotationsOf(std::string_view text, const TableHeaderLookup& table,
                                              size_t longest, int deepest);
