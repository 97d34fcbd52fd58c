/*
 * Turns the argument vector into a CommandLine whose outcome tells the caller whether to check
 * inputs, print something or stop with a usage problem. One pass first looks up the output format,
 * so that a problem met later can still be reported in it. A second pass sorts arguments into
 * inputs and options and stops at the first option that settles the outcome. Only when that pass
 * reaches the end are the options judged together, since such conflicts do not depend on the order
 * they were given in.
 */
#include "check/run_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <system_error>

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be local to its file. The format names are spelled out again in ReadOption's
// message, so a change to them belongs in both places.
const std::string_view kCheckHelp =
    "usage: relalg-check [--tree] [--model MODEL | --expect REPORT] [--details] [--format=FORMAT]\n"
    "                    [--sql [--dialect=DIALECT]] [--timeout=SECONDS] [--help] [--version]\n"
    "                    [--] INPUT...\n"
    "       relalg-check --lsp [--max-message=SIZE]\n"
    "\n"
    "Reads each INPUT (\"-\" for standard input) exactly as relalg does and prints its findings:\n"
    "  NAME:LINE:COL: error: ...    a reason relalg fails on this input\n"
    "  NAME:LINE:COL: warning: ...  runs, but very likely does not mean what it looks like\n"
    "The first line ends with the finding's id in brackets ([space-in-literal]); then come\n"
    "the line, a caret under the piece, and notes: \"write ...\" is a fix that is certain.\n"
    "\n"
    "  --tree            print the query as a tree: each node's result header and row count,\n"
    "                    and for conditions how many rows reached each part and held\n"
    "  --model MODEL     compare the result with the result of MODEL, an input file (a query\n"
    "                    and its tables) that is evaluated here: rows as multisets, names and\n"
    "                    row order ignored\n"
    "  --expect REPORT   the same with the result at the end of REPORT, a report relalg wrote\n"
    "  --details         with several INPUTs, each one's first 5 missing and surplus rows\n"
    "                    under its summary line\n"
    "  --format=FORMAT   text (the default), json (one document, see README), sarif (SARIF\n"
    "                    2.1.0), junit (JUnit XML, a test case per INPUT; junit-ant in the\n"
    "                    layout of Ant's JUnitReport) or csv (a line per INPUT); the document\n"
    "                    alone goes to standard output\n"
    "  --sql             after the findings, the query in SQL as relalg-sql writes it (text\n"
    "                    format only); no SQL when relalg cannot evaluate the query\n"
    "  --dialect=DIALECT with --sql: sqlite, postgres, duckdb or standard (the default)\n"
    "  --timeout=SECONDS give up on a pipe or FIFO (INPUT, MODEL, REPORT or standard input)\n"
    "                    that sends nothing for SECONDS, with status 4; without it, a wait\n"
    "                    of more than 2 s is said on standard error\n"
    "  --lsp             speak the Language Server Protocol on standard input and output\n"
    "  --max-message=SIZE  with --lsp, the longest message body read (bytes, or with K, M\n"
    "                    or G; 256M by default): a longer one is answered with an error\n"
    "  --                every argument after it is an INPUT, also one that begins with -\n"
    "  --help            print this text\n"
    "  --version         print the version\n"
    "\n"
    "Exit status (with several INPUTs, the highest):\n"
    "  0  no finding (and the result matches the model answer)\n"
    "  1  warnings or notes only\n"
    "  2  at least one error\n"
    "  3  the result differs from the model answer, or there is none\n"
    "  4  a usage problem, a file that cannot be read, or a model answer without a result\n";

// The suffix picks a power of two and the rest must be decimal digits to the last byte: "256M"
// gives 256 * 1048576 = 268435456. A sign, a space or a lower-case suffix is refused, because
// from_chars stops before the end or reads nothing.
std::optional<size_t> ParseSize(std::string_view text) {
  size_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K': unit = size_t{1} << 10; break;
      case 'M': unit = size_t{1} << 20; break;
      case 'G': unit = size_t{1} << 30; break;
      default: break;
    }
  }
  if (unit != 1) text.remove_suffix(1);
  size_t value = 0;
  auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A suffix alone, as "K", leaves no digits and is refused here. Dividing the limit by the unit
  // tests the product before it is formed, so the multiplication below cannot wrap: with a 64-bit
  // size_t, 17179869183G passes and 17179869184G does not.
  if (text.empty() || error != std::errc() || last != text.data() + text.size() ||
      value > SIZE_MAX / unit) {
    return std::nullopt;
  }
  return value * unit;
}

namespace {

// Passes over everything but the format, so "--bogus --format=json" still yields json although
// ReadOption stops at the first argument. The last format given wins, and an unknown one resets
// the choice to text.
OutputFormat RequestedFormat(int argc, char** argv) {
  OutputFormat format = OutputFormat::kText;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    // The value is skipped as ReadOption would take it: in "--model --format=json" the second
    // argument is a file name, not a format.
    if ((arg == "--model" || arg == "--expect") && i + 1 < argc) {
      ++i;
    } else if (arg.starts_with("--format=") || (arg == "--format" && i + 1 < argc)) {
      std::string_view name = arg == "--format" ? std::string_view(argv[++i]) : arg.substr(9);
      format = ParseOutputFormat(name).value_or(OutputFormat::kText);
    }
  }
  return format;
}

// Takes the line by value and hands it back with the options read so far intact, so callers move
// their line in and assign or return the result.
CommandLine Ended(CommandLine line, CommandLine::Outcome outcome, std::string problem = {}) {
  line.outcome = outcome;
  line.problem = std::move(problem);
  return line;
}

// Reads one option at argv[i] (moving i past its value); false when it is none relalg-check
// takes, or its value is wrong, with `line` saying so.
bool ReadOption(int argc, char** argv, int& i, CommandLine& line) {
  std::string_view arg = argv[i];
  CheckOptions& options = line.options;
  if (arg == "--help" || arg == "-h") {
    line = Ended(std::move(line), CommandLine::Outcome::kHelp);
  } else if (arg == "--version") {
    line = Ended(std::move(line), CommandLine::Outcome::kVersion);
  } else if (arg.starts_with("--timeout=")) {
    std::optional<size_t> seconds = ParseSize(arg.substr(10));
    // ParseSize accepts a suffix, which seconds must not have: "1K" would come out as 1024, within
    // the range, so the last character must be a digit. The upper bound also keeps the cast to int
    // below lossless.
    if (!seconds || *seconds == 0 || *seconds > 86400 || !std::isdigit(arg.back())) {
      line = Ended(std::move(line), CommandLine::Outcome::kRefuse,
                   "--timeout takes a number of seconds from 1 to 86400 (try --help)");
    } else {
      options.wait.timeoutSeconds = static_cast<int>(*seconds);
    }
  } else if (arg.starts_with("--format=") || (arg == "--format" && i + 1 < argc)) {
    std::string_view name = arg == "--format" ? std::string_view(argv[++i]) : arg.substr(9);
    std::optional<OutputFormat> format = ParseOutputFormat(name);
    if (!format) {
      line = Ended(std::move(line), CommandLine::Outcome::kComplain,
                   "unknown format " + std::string(name) +
                       " (text, json, sarif, junit, junit-ant or csv)");
    } else {
      options.format = *format;
    }
  } else if (std::string why; options.sql.Read(arg, why)) {
    if (!why.empty()) line = Ended(std::move(line), CommandLine::Outcome::kRefuse, why);
  } else if (arg == "--tree") {
    options.tree = true;
  } else if (arg == "--details") {
    // An option that needs a separate value is matched only when another argument follows. As the
    // last argument, "--model" falls through to the unknown option at the end.
    options.details = true;
  } else if (arg == "--model" && i + 1 < argc) {
    options.model = argv[++i];
  } else if (arg.starts_with("--model=")) {
    options.model = std::string(arg.substr(8));
  } else if (arg == "--expect" && i + 1 < argc) {
    options.expect = argv[++i];
  } else if (arg.starts_with("--expect=")) {
    options.expect = std::string(arg.substr(9));
  } else {
    line = Ended(std::move(line), CommandLine::Outcome::kRefuse,
                 "unknown option " + std::string(arg) + " (try --help)");
  }
  // Help and version end the reading just as a problem does, so whichever comes first decides and
  // later arguments are not looked at.
  return line.outcome == CommandLine::Outcome::kRun;
}

// What is wrong with options that were each read well, or empty.
std::string ProblemOf(const CheckOptions& options) {
  if (options.inputs.empty()) return "no INPUT given (try --help)";
  if (std::string why = options.sql.Problem(options.format == OutputFormat::kText); !why.empty())
    return why;
  if (options.expect && options.model) {
    return "give one model answer: --model MODEL or --expect REPORT (try --help)";
  }
  if (options.details && !options.expect && !options.model) {
    return "--details lists rows against a model answer: give --model MODEL (try --help)";
  }
  // An unset model compares unequal to "-", so no separate test for its presence is needed.
  if (options.model == "-" &&
      std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end()) {
    return "standard input can be read once: give the model answer or the INPUT as a file";
  }
  return {};
}

}  // namespace

// A line ended inside the loop is returned before ProblemOf runs, which lets "--help" work without
// an INPUT.
CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  line.requested = RequestedFormat(argc, argv);
  bool onlyInputs = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" counts as an input although it begins like an option. After "--" the test for a
    // dash no longer applies, so "-- --tree" checks a file named "--tree".
    if (onlyInputs || arg == "-" || !arg.starts_with("-")) {
      line.options.inputs.emplace_back(arg);
    } else if (arg == "--") {
      onlyInputs = true;
    } else if (!ReadOption(argc, argv, i, line)) {
      return line;
    }
  }
  std::string problem = ProblemOf(line.options);
  if (!problem.empty()) return Ended(std::move(line), CommandLine::Outcome::kRefuse, problem);
  return line;
}
