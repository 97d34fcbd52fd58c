// Qualified names after a product: the rename that makes them unnecessary.
//
// The language has no qualified names: in select(product(Book, Loan), EQ(Book.isbn,Loan.isbn))
// both operands are literals, and writing isbn for each gives EQ(isbn,isbn), which compares the
// first isbn with itself. What the student meant is a rename of one side before the product, so
// that the shared names differ:
//
//   select(product(Book, rename(Loan, Loan(lisbn, reader, town))), EQ(isbn,lisbn))
//
// QualifiedRename works that rewriting out for a selection whose table is a product, from the
// headers of the product's two arguments as evaluation found them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "eval/evaluation.h"
#include "query/tree.h"

// How many attributes of `header` are named `name`: more than one where a product kept both
// sides' attribute of that name.
size_t CountNamed(const TableHeader& header, std::string_view name);

struct QualifiedRenaming {
  std::string selection;             // the whole selection, rewritten
  std::vector<std::string> renamed;  // "isbn as lisbn", for the note
  std::string left, right;           // the names of the product's sides; right is renamed
  std::vector<NodeId> comparisons;   // the comparisons it mends, in reading order
};

// For selection `select` of `tree`: when its table is product(L, R), some operand of its condition
// is written R.a or L.a for a name a that both L and R have, every qualified operand names an
// attribute of the side it names, and the rewritten selection compiles: the selection with R
// renamed (its shared names given new ones that clash with nothing) and every qualified operand
// written as the name it then has. Otherwise nothing. The renamed names must not be used above the
// selection, where the rename would change what they name, unless the condition equates the two
// sides' attribute of that name for every row it lets through (EQ(Film.title,Wishlist.title)
// alone or in an AND): then either one is the same value. A selection longer than
// `longestRewritten` bytes gets no rewriting rather than its cost.
std::optional<QualifiedRenaming> QualifiedRename(const QueryTree& tree, NodeId select,
                                                 const EvaluationTrace& trace,
                                                 size_t longestRewritten);

// A table's product with itself, product(Member, Member), whose condition compares an attribute
// with itself (EQ(city,city)): every name is shared, both operands take the first side's, and
// the student meant one side each. The rewriting renames the right side, each name with a 2
// (rename(Member, Member2(mid2, name2, ...)), a number more where that is taken), writes the
// second operand of each such comparison with its new name, and in a projection of the
// selection that lists a name twice (name, name), the second. A name used anywhere else above
// the selection would change what it stands for, unless the condition equates it with itself
// for every row it keeps (EQ(city,city) alone or in an AND): then there is no rewriting.
// How often each word (a run of letters, digits, '_' and the bytes of UTF-8) stands in a text:
// counted once for the query, so that asking whether a name is used outside a piece costs the
// piece, not the query.
using WordCounts = std::unordered_map<std::string_view, size_t>;
WordCounts CountWords(std::string_view text);

struct SelfRenaming {
  TextSpan span;            // what it replaces: the selection, or the projection of it
  std::string replacement;  // that text, rewritten
  std::string target;       // "Member2(mid2, name2, city2, born2)", for the note
};
// `words` are the query's (CountWords).
std::optional<SelfRenaming> SelfProductRename(const QueryTree& tree, NodeId select,
                                              const EvaluationTrace& trace, const WordCounts& words,
                                              size_t longestRewritten);
