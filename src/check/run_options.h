// relalg-check's command line read into options, before anything is checked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/input_source.h"
#include "check/machine_formats.h"
#include "check/sql_view.h"

// relalg-check --help.
extern const std::string_view kCheckHelp;

struct CheckOptions {
  bool tree = false;
  bool details = false;  // with several INPUTs, their missing and surplus rows too
  SqlOption sql;  // --sql and --dialect
  OutputFormat format = OutputFormat::kText;
  std::optional<std::string> expect;  // a report
  std::optional<std::string> model;   // an input file
  std::vector<std::string> inputs;
  StreamWait wait;  // --timeout
};

struct CommandLine {
  enum class Outcome {
    kRun,       // check `options.inputs`
    kHelp,      // print kCheckHelp
    kVersion,   // print the version
    kRefuse,    // a usage problem, said as `problem`, in a document when a format asks for one
    kComplain,  // a usage problem said on standard error alone (an unknown format)
  };
  Outcome outcome = Outcome::kRun;
  CheckOptions options;  // as far as they were read
  std::string problem;
  // The format the command line asks for, looked up before the options are read so that a
  // usage problem met on the way is written in it too; text when none or an unknown one is given.
  OutputFormat requested = OutputFormat::kText;
};

// Reads the arguments after the program's name (the language server's are read apart).
CommandLine ReadCommandLine(int argc, char** argv);

// A size in bytes, with K, M or G for binary multiples; empty when it is none or too large.
std::optional<size_t> ParseSize(std::string_view text);
