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
// selection, where the rename would change what they name. A selection longer than
// `longestRewritten` bytes gets no rewriting rather than its cost.
std::optional<QualifiedRenaming> QualifiedRename(const QueryTree& tree, NodeId select,
                                                 const EvaluationTrace& trace,
                                                 size_t longestRewritten);
