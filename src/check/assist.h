// Completion and hover over an input file: what an editor offers at the cursor and shows under
// the mouse. The language server (relalg-check --lsp) and the playground page wrap the same
// functions, so both offer the same words and say the same things.
//
// Positions are byte offsets into the input. Only the query line (line 1) completes; hover also
// answers over a table's header line. The input may be half typed: an unclosed parenthesis, an
// operator without its arguments, a comma with nothing after it. The cursor's context is found by
// one scan of the query line up to the cursor (parentheses outside quotes open and close, commas
// separate arguments), not by reading the query, so a query that does not read yet still
// completes. Which table a condition or a name list reads is worked out from the headers alone,
// without evaluating anything.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/query_outline.h"

struct Completion {
  enum class Kind { kOperator, kConditionKeyword, kTable, kAttribute };
  Kind kind = Kind::kOperator;
  std::string label;     // what the list shows and filters by: "select", "EQ", "Student", "city"
  std::string insert;    // the text to insert; a snippet when `snippet` is set
  bool snippet = false;  // `insert` has fields ${1:TABLE} in the form editors share
  std::string detail;    // "select(TABLE, CONDITION)", "Student(id int, ...), 4 rows", "int"
  std::string documentation;  // a sentence on what it does, or empty
  size_t replaceBegin = 0;    // the bytes [replaceBegin, replaceEnd) the insertion replaces: the
  size_t replaceEnd = 0;      // part of a word already typed before the cursor
};

struct Hover {
  size_t begin = 0, end = 0;  // the bytes of the piece the text is about
  std::string text;           // plain text, lines separated by "\n"
};

// What an editor keeps between requests on one version of a document: the tables (cheap) and,
// when the query was evaluated, its outline. Build it once per version; completion and hover then
// cost a scan of the query line.
struct InputOutline {
  std::vector<TableSummary> tables;
  std::optional<QueryOutline> query;  // empty when not evaluated (or the tables do not fit)
};

// The tables, and with `evaluate` the query's outline (loading the tables the query can name).
InputOutline OutlineInput(std::string_view input, bool evaluate = true);

// The words that fit at `byteOffset` of `input`: at the start of a table expression the six
// operators (as snippets of their form) and the table names; in a condition the condition
// keywords and, in a comparison, the attributes of the table the selection reads; in a projection
// list the attributes of the projected table. Nothing inside a quoted literal or off the query
// line.
std::vector<Completion> CompleteAt(const InputOutline& outline, std::string_view input,
                                   size_t byteOffset);
std::vector<Completion> CompleteAt(std::string_view input, size_t byteOffset);

// What the piece at `byteOffset` is: over a table name its header and row count; over an operator
// its result's header and row count; over a condition part how many rows reached it and for how
// many it held. The counts come from `outline.query` when its query is the input's query line as
// it stands; otherwise only what the headers tell. Empty over anything else.
std::optional<Hover> HoverAt(const InputOutline& outline, std::string_view input,
                             size_t byteOffset);
std::optional<Hover> HoverAt(std::string_view input, size_t byteOffset);
