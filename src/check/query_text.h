// The query's text as a student reads it: quotes in pairs around a text, parentheses in pairs,
// each operator with its arguments. Read before anything else is judged, so that a missing or
// extra quote or ")" is named where the text stops making sense, with the one edit that mends
// it, and what relalg then makes of the garbled text can be folded under it.
//
// relalg itself reads quotes differently (every "'" flips a flag, see query/argument_split.h):
// this reading is the writer's intent, and a slip is the place where the two part. An apostrophe
// between two letters ('O'Brien') belongs to its text here; a quote with a letter before it and
// none after it closes a text; any other quote opens one.
//
// A fix is offered only when it is certain: the edits tried are every single removal of a ")",
// every single insertion of one before a "," or ")" or at the end, and of a "," between a ")" and
// a word after it; exactly one of them must give a query that reads well (pairs matched, each
// operator with as many arguments as it takes, each argument of the kind its operator takes).
// Several ")" astray are mended only where no other place is possible: all of them missing after
// the query's last byte, or all of them too many after its last ")".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/text_span.h"

enum class TextSlipKind {
  kLoneQuote,          // a quote with no partner
  kUnmatchedClose,     // a ")" that closes nothing
  kEarlyClose,         // a ")" that closes an application before its last argument
  kUnclosedOpen,       // a "(" never closed
  kUnclosedOpens,      // several "(" never closed, whose ")" all belong at the end
  kUnmatchedCloses,    // a run of ")" at the end that close nothing
  kMissingFinalClose,  // only the query's last ")" is missing (tolerated by relalg)
  kTextAfterQuery,     // text after the query's last ")" (ignored by relalg)
  kArgumentCount,      // an operator given too few or too many arguments
  kMissingComma,       // no comma between an application and the argument after it
};

struct TextSlip {
  TextSlipKind kind;
  TextSpan at;  // where the finding points
  // The edit that mends it, when certain: `edit` replaced by `replacement`.
  bool hasFix = false;
  TextSpan edit = {};
  std::string replacement = {};
  // What relalg's reading garbles because of it: a finding whose piece holds `at.begin`, or that
  // lies within `region`, follows from it. Empty for slips relalg tolerates.
  bool garbles = true;
  TextSpan region = {};
  // kEarlyClose, kArgumentCount: the operator; kArgumentCount: its form and the count given;
  // kUnclosedOpens, kUnmatchedCloses: how many parentheses.
  std::string operatorName = {};
  std::string form = {};
  size_t count = 0;
  // kUnclosedOpen with a fix: the argument the ")" added follows; kMissingComma: the word after
  // the comma added.
  std::string after = {};
};

// The slips of `query`, in the order of the text. `application`: relalg reads the whole query as
// an operator application (so a missing last ")" is tolerated). Linear in the query's length,
// plus a search for a certain fix over queries of at most `longest` bytes: a longer query gets
// the slips of the scan without that search, which tries an edit per parenthesis and comma and
// reads the query again for each.
std::vector<TextSlip> ReadQueryText(std::string_view query, bool application, size_t longest);

// The quotes inside texts (the apostrophe of 'O'Brien'), of a query whose quotes pair: relalg
// counts them as any other quote when it cuts the query at its commas. At most `most`.
std::vector<size_t> QuotesInsideTexts(std::string_view query, size_t most);

// Whether `query` reads well as a student reads it: quotes and parentheses paired, nothing after
// the last ")", each known operator with its arguments.
bool QueryReadsWell(std::string_view query);
