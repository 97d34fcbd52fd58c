// relalg-check's findings in the forms that tools other than a terminal read: one JSON document
// per run (its schema is schemas/relalg-check.schema.json), SARIF 2.1.0 for code-scanning tools
// and editors, JUnit XML for graders and CI systems (one test case per input, in Jenkins' layout
// or in Ant's) and CSV for a
// teacher's spreadsheet (one line per input).
//
// Everything an input gave is gathered in an InputReport first, so that every format, the text
// output among them (text_format.h), is written from the same facts.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/expect.h"
#include "check/finding.h"
#include "check/query_outline.h"

enum class OutputFormat { kText, kJson, kSarif, kJunit, kJunitAnt, kCsv };

// "text", "json", "sarif", "junit", "junit-ant" or "csv"; empty for any other word.
std::optional<OutputFormat> ParseOutputFormat(std::string_view name);

// The outcome of comparing an input's result with the model answer.
struct Verdict {
  bool failed = false;  // the query fails, so there is no result to compare
  bool matches = false;
  bool kindsDiffer = false;
  size_t rows = 0, expectedRows = 0;
  std::vector<std::string> missing, surplus;  // all of them; renderers show the first few
  std::string description;                    // as the text output says it, without its line end
  // What the text output prints: the description with the rows MakeVerdict was asked to show,
  // line ends included.
  std::string text;
  // The same rows with the columns in another order: for each expected column, the result's
  // column (from 0) that holds it, and the projection that would match (empty when the result's
  // names cannot be written in one).
  std::vector<size_t> columnOrder;
  std::string projection;
};

struct InputReport {
  std::string name;         // as given on the command line, "<stdin>" for "-"
  bool unreadable = false;  // the input could not be read: nothing else is set
  std::vector<Finding> findings;
  std::map<size_t, std::string> lines;  // the lines the findings point at
  int status = 0;                       // relalg-check's exit status for this input alone
  int relalgStatus = 0;                 // the exit status relalg gives on this input
  std::optional<QueryOutline> tree;     // with --tree, in a machine format
  std::string printedTree;              // with --tree, in the text output
  std::string sql;                      // with --sql, in the text output
  std::optional<Verdict> verdict;       // with --expect
  double seconds = 0;                   // how long checking it took
};

// A finding's id, "unclassified" for one without.
std::string_view RuleId(const Finding& finding);
// How many of `input`'s findings have `severity`.
size_t Count(const InputReport& input, Finding::Severity severity);

// The exit status relalg gives on an input with these findings: 1 when it fails (the checker's
// errors are exactly relalg's failures), otherwise 0.
int RelalgStatus(const std::vector<Finding>& findings);

// The lines of `input` that `findings` point at, by number.
std::map<size_t, std::string> FindingLinesIn(std::string_view input,
                                             const std::vector<Finding>& findings);

// The rows of each kind a verdict's description lists.
inline constexpr size_t kVerdictRows = 10;

// The comparison of `result` with `expected`; `text` shows the first `textRows` missing and
// surplus rows.
Verdict MakeVerdict(const ResultRows* expected, const std::optional<ResultRows>& result,
                    size_t textRows = kVerdictRows);

struct RunFacts {
  std::string toolVersion;
  int status = 0;         // the run's exit status
  bool compared = false;  // --expect or --model was given
  // Why nothing was checked (a model answer that cannot be used, a usage problem), as standard
  // error says it without "relalg-check: "; the document then holds this reason and no inputs.
  std::string problem;
  std::string problemFile;  // the file the problem is about, when there is one
  // For JUnit's test suite: when the run started (UTC, "2026-12-16T06:03:25"), on which host,
  // how long it took, and the model answer's option and file ("model" or "expect"), if any.
  std::string timestamp;
  std::string hostname;
  double seconds = 0;
  std::string modelOption, modelFile;
};

std::string RenderJson(const std::vector<InputReport>& inputs, const RunFacts& run);
std::string RenderSarif(const std::vector<InputReport>& inputs, const RunFacts& run);
std::string RenderJunit(const std::vector<InputReport>& inputs, const RunFacts& run);
// JUnit XML in the layout of Ant's JUnitReport (schemas/junit-ant.xsd): no counts on the root,
// the findings in the suite's system-out.
std::string RenderJunitAnt(const std::vector<InputReport>& inputs, const RunFacts& run);
std::string RenderCsv(const std::vector<InputReport>& inputs, const RunFacts& run);
std::string Render(OutputFormat format, const std::vector<InputReport>& inputs,
                   const RunFacts& run);

// The version of the JSON document's layout, its "version" field.
inline constexpr int kJsonFormatVersion = 1;
