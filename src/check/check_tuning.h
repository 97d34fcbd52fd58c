// How much the checker does for one input: how many fixes it tries with a run, how many findings
// it lists, how long a text it reads again or rewrites. Every limit is here, passed down as a
// const value from the check's entry, so that the costs of a hostile input are bounded in one
// place; the defaults keep a check of a million broken pieces linear, and say in the output
// where a limit was met (a count of findings left out, a line shown as a window).
#pragma once

#include <cstddef>

struct CheckTuning {
  // Fixes tried before they are offered (fix_trials.cpp): of the query line alone, each evaluated
  // over the tables already loaded; of the file's lines, each with a whole run.
  size_t queryFixTrials = 16;
  size_t lineFixRuns = 4;
  // A guessed name that needs a table the query did not load is tried with a whole run only for
  // an input of at most this many bytes; in a larger one it stays a note, so that a misspelt name
  // does not cost a load of tables that relalg never reads.
  size_t largestGuessRun = size_t{1} << 20;
  // Findings listed: of the query, beyond which the rest are counted in one note; of the file, of
  // each kind of row, beyond which the rest are counted; quotes inside texts named.
  size_t mostQueryFindings = 50;
  size_t rowsShownPerKind = 3;
  size_t mostQuotesInside = 16;
  // Edits of one fix that mends a file's line ends (a CR alone) or its cells' separators (";").
  size_t mostLineEndEdits = 10000;
  // The costly guesses of the query's findings, each for the first pieces that ask: the nearest
  // names, the rename that qualified names call for, and conditions compiled again for a fix.
  size_t mostSuggestions = 100;
  // Text lengths: a condition or selection longer than this gets no fix or rewriting rather
  // than a cost, and the query's text no search for the one edit that mends it.
  size_t longestRewritten = 4096;
  // A condition read again as written on paper: the longest read, the deepest nesting.
  size_t longestReadByMeaning = size_t{1} << 16;
  int deepestNestingByMeaning = 100;
  // A message's list of a table's attributes, and the widest line shown whole under a finding.
  size_t listedAttributes = 20;
  size_t widestShownLine = 160;
  // Near values kept for one comparison, and the columns read for them in one check.
  size_t nearValuesKept = 3;
  size_t nearValueScans = 16;
  // The tree of --tree: a piece wider than this is shortened with "...", a node deeper than this
  // says its depth instead of indenting more, and a tree longer than this ends with a count.
  size_t widestTreePiece = 60;
  size_t deepestTreeIndent = 32;
  size_t mostTreeLines = 10000;
  // The nodes of the outline given to the machine formats, the editor and the page.
  size_t mostOutlineNodes = 10000;
  // A comparison with the expected result: the longest query a projection that reorders its
  // columns is written around, the column orders checked row by row, and the missing and
  // surplus rows listed in JSON.
  size_t longestReorderedQuery = 50;
  size_t columnOrdersTried = 16;
  size_t listedRows = 100;
};

// The settings the programs use.
inline constexpr CheckTuning kDefaultCheckTuning{};
