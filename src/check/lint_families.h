// The families of the query's findings, each in a file of its own with its rules, all over the
// one context of a check (lint_context.h). query_lint.cpp hands each piece of the tree to its
// family; a family may ask another for a piece it holds (a comparison's literal operands).
#pragma once

#include "check/lint_context.h"

// The query's text before relalg's reading: quotes, parentheses, commas between arguments
// (lint_text_slips.cpp).
void LintTextSlips(QueryLint& lint);

// A piece that names no table, and an operator name that is no keyword (lint_table_names.cpp).
void LintNoTable(QueryLint& lint, const QueryNode& node);
void LintUnknownOperator(QueryLint& lint, const QueryNode& node);

// Union and minus of tables whose attributes differ (lint_shapes.cpp).
void LintShapes(QueryLint& lint, NodeId id);

// A projection's names (lint_projection.cpp).
void LintProjection(QueryLint& lint, NodeId id);

// A rename's target (lint_rename.cpp).
void LintRenaming(QueryLint& lint, NodeId id);

// A selection's condition, part by part (lint_comparisons.cpp).
void LintSelection(QueryLint& lint, NodeId id);

// A literal operand of a comparison whose kind is known, and a quoted literal near a value of its
// attribute (lint_literals.cpp). `attribute`: the attribute the other operand names, -1 when it
// names none.
void LintOperand(QueryLint& lint, const QueryNode& node, TextSpan span, const NodeOutcome& table,
                 bool numeric, int attribute);
void LintNearLiteral(QueryLint& lint, NodeId id, const NodeOutcome& table);
// The lone quote at `quote` of a year with its century left out ('98) compared with a numeric
// attribute: the year written whole when the attribute holds one value it can stand for
// (lint_literals.cpp).
Extra YearMeant(QueryLint& lint, size_t quote);

// Conditions and operators written by meaning (written_by_meaning.h), in the selection `select`
// (lint_notation.cpp); and, once every piece is seen, the findings that follow from a slip of
// notation (relalg's reading of the garbled text) folded under it.
void LintNotationSlips(QueryLint& lint, const QueryNode& select, const NodeOutcome* table);
void FoldUnderSlips(QueryLint& lint);

// A set operator or join written between its operands (written_by_meaning.h), over the piece
// `piece` of the query line (lint_notation.cpp): the whole line, or a table argument relalg cannot
// read; before the findings of relalg's reading of it, which fold under it.
void LintInfixOperations(QueryLint& lint, TextSpan piece);
// In a query that fails, the fix that writes every other name of an operator and every set
// operator between operands in `piece` anew at once, when it holds `slip` and the mended line
// runs; false when there is none.
bool OfferEveryNotationMended(QueryLint& lint, TextSpan piece, TextSpan slip, Extra& extra,
                              bool& provenOverHeaders);
// Operators of textbook notation with their subscripts (π_title(R)) in the piece of a query
// that fails, read whole with everything around and inside them.
void LintTextbookNotation(QueryLint& lint, TextSpan piece);

// A query written in SQL (sql_by_meaning.h), over the whole query line (lint_sql.cpp): before
// every other finding of the line, which relalg's reading of the SQL gives and which fold under
// it. False when the line is no SQL.
bool LintSqlQuery(QueryLint& lint);

// A rename or selection whose two arguments stand in the wrong order (lint_notation.cpp), seen
// before the findings relalg's reading of them gives, which fold under it.
void LintSwappedArguments(QueryLint& lint, NodeId id);

// Whether `text` reads as a table: a loaded table's name, or an application of one of the six
// operators (lint_notation.cpp).
bool ReadsAsTable(const QueryLint& lint, std::string_view text);

// A projection given its names before its table (lint_projection.cpp), seen before the findings
// relalg's reading of them gives, which fold under it.
void LintSwappedProjection(QueryLint& lint, NodeId id);
