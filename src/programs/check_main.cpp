// relalg-check: names the slips of a relalg input file with their line and column, shows the
// query's tree, and compares the result with a model answer.
//
//   relalg-check [--tree] [--model MODEL | --expect REPORT] [--details] [--format=FORMAT]
//                [--help] [--version] [--] INPUT...
//   relalg-check --lsp
//
// The run lives in the core library (check/run.h) and the language server in lsp/server.h; this
// file hands the command line to one of them and says when the output cannot be written. See
// README.md, "Checking a query".
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "check/input_source.h"
#include "check/run.h"
#include "check/run_options.h"
#include "lsp/server.h"
#include "support/output.h"

#ifndef RELALG_VERSION
#define RELALG_VERSION "unknown"
#endif

namespace {

// With --lsp, the language server's run and its status: every other argument but --max-message is
// ignored, as clients add their own (VS Code's gives --stdio). Empty without --lsp.
std::optional<int> ServeLanguageIfAsked(int argc, char** argv) {
  bool lsp = false;
  size_t mostBody = MessageReader::kDefaultMostBody;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--lsp") lsp = true;
    if (!arg.starts_with("--max-message=")) continue;
    std::optional<size_t> bytes = ParseSize(arg.substr(14));
    if (!bytes || *bytes == 0) {
      ComplainOfCheck("--max-message takes a size such as 300000, 64K, 256M or 1G (try --help)");
      return kCheckUsageStatus;
    }
    mostBody = *bytes;
  }
  if (!lsp) return std::nullopt;
  return RunLanguageServer(stdin, stdout, mostBody);
}

int Run(int argc, char** argv) {
  if (std::optional<int> served = ServeLanguageIfAsked(argc, argv)) return *served;
  return RunCheckCommandLine(argc, argv, RELALG_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that leaves early (`relalg-check ... | head`), or a file-size limit, makes writes
  // fail, which is said below.
  KeepWriteFailuresAsErrors();
  int status;
  try {
    status = Run(argc, argv);
  } catch (const std::bad_alloc&) {
    ComplainOfCheck("out of memory");
    status = kCheckUsageStatus;
  } catch (const std::length_error&) {
    ComplainOfCheck("out of memory");
    status = kCheckUsageStatus;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    ComplainOfCheck("cannot write the output");
    return kCheckUsageStatus;
  }
  return status;
}
