// relalg-check: names the slips of a relalg input file with their line and column, shows the
// query's tree, and compares the result with a model answer.
//
//   relalg-check [--tree] [--expect REPORT] [--help] [--version] INPUT...
//
// The checking itself lives in the core library (checker.h); this file reads the command line and
// the files and prints. See README.md, "Checking a query".
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/checker.h"
#include "check/expect.h"

#ifndef RELALG_VERSION
#define RELALG_VERSION "unknown"
#endif

namespace {

constexpr int kUsageStatus = 4;
constexpr int kDiffersStatus = 3;

constexpr std::string_view kHelp =
    "usage: relalg-check [--tree] [--expect REPORT] [--help] [--version] INPUT...\n"
    "\n"
    "Reads each INPUT (\"-\" for standard input) exactly as relalg does and prints its findings:\n"
    "  NAME:LINE:COL: error: ...    a reason relalg fails on this input\n"
    "  NAME:LINE:COL: warning: ...  runs, but very likely does not mean what it looks like\n"
    "The first line ends with the finding's id in brackets ([space-in-literal]); then come\n"
    "the line, a caret under the piece, and notes: \"write ...\" is a fix that is certain.\n"
    "\n"
    "  --tree            print the query as a tree: each node's result header and row count,\n"
    "                    and for conditions how many rows reached each part and held\n"
    "  --expect REPORT   compare the result with the result at the end of REPORT (a report\n"
    "                    relalg wrote): rows as multisets, names and row order ignored\n"
    "  --help            print this text\n"
    "  --version         print the version\n"
    "\n"
    "Exit status (with several INPUTs, the highest):\n"
    "  0  no finding (and the result matches REPORT)\n"
    "  1  warnings or notes only\n"
    "  2  at least one error\n"
    "  3  the result differs from REPORT, or there is none\n"
    "  4  a usage problem, or a file that cannot be read\n";

void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }
void Complain(std::string_view text) {
  std::fputs("relalg-check: ", stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

// The bytes of a file, held without copies: a large input is read once into memory that is not
// cleared first.
class FileBytes {
 public:
  FileBytes(std::unique_ptr<char[]> data, size_t size) : data_(std::move(data)), size_(size) {}
  std::string_view View() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_;
};

// The whole contents of `path` ("-" for standard input).
std::optional<FileBytes> ReadAll(const std::string& path) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::error_code error;
  if (file != stdin && std::filesystem::is_directory(path, error)) {
    std::fclose(file);
    return std::nullopt;
  }
  size_t capacity = file == stdin ? 0 : std::filesystem::file_size(path, error);
  if (error) capacity = 0;
  capacity = std::max<size_t>(capacity + 1, size_t{1} << 16);
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  size_t size = 0;
  while (true) {
    size += std::fread(data.get() + size, 1, capacity - size, file);
    if (size < capacity) break;  // the end, or an error
    // A pipe, or a file that grew: double the room.
    auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
    std::copy(data.get(), data.get() + size, larger.get());
    data = std::move(larger);
    capacity *= 2;
  }
  bool failed = std::ferror(file) != 0;
  if (file != stdin) std::fclose(file);
  if (failed) return std::nullopt;
  return FileBytes(std::move(data), size);
}

struct Options {
  bool tree = false;
  std::optional<std::string> expect;
  std::vector<std::string> inputs;
};

struct Totals {
  size_t match = 0, differ = 0, failed = 0;
};

// Checks one input and prints what it found; returns its exit status. A regular file is read
// from the disk rather than held in memory (once to load and check it, and again up to the last
// line a finding shows); standard input is held.
int CheckOne(const std::string& path, const Options& options, const ResultRows* expected,
             bool summaryOnly, Totals& totals) {
  const std::string name = path == "-" ? "<stdin>" : path;
  std::optional<ResultRows> result;
  std::optional<ResultRows>* wantResult = expected != nullptr ? &result : nullptr;
  std::optional<CheckResult> checked;
  std::string formatted;
  std::error_code error;
  if (path != "-" && std::filesystem::is_regular_file(path, error)) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (file) checked = CheckFile(file.get(), options.tree, wantResult);
    if (checked)
      formatted =
          FormatFindings(name, FindingLines(file.get(), checked->findings), checked->findings);
  } else if (std::optional<FileBytes> bytes = ReadAll(path)) {
    checked = CheckInput(bytes->View(), options.tree, wantResult);
    formatted = FormatFindings(name, bytes->View(), checked->findings);
  }
  if (!checked) {
    Complain("cannot read " + name);
    return kUsageStatus;
  }
  const CheckResult& check = *checked;
  Print(formatted);
  if (options.tree) Print(check.tree);
  int status = FindingsStatus(check.findings);
  if (expected == nullptr) return status;
  std::string verdict;
  if (!result) {
    ++totals.failed;
    verdict = "no result to compare: the query fails\n";
    status = kDiffersStatus;
  } else {
    Comparison comparison = CompareResults(*expected, *result);
    verdict = DescribeComparison(comparison, *expected, *result);
    if (comparison.Matches()) {
      ++totals.match;
    } else {
      ++totals.differ;
      status = kDiffersStatus;
    }
  }
  if (summaryOnly) verdict = name + ": " + verdict.substr(0, verdict.find('\n') + 1);
  Print(verdict);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool onlyInputs = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (onlyInputs || arg == "-" || !arg.starts_with("-")) {
      options.inputs.emplace_back(arg);
    } else if (arg == "--") {
      onlyInputs = true;
    } else if (arg == "--help" || arg == "-h") {
      Print(kHelp);
      return 0;
    } else if (arg == "--version") {
      Print("relalg-check " RELALG_VERSION "\n");
      return 0;
    } else if (arg == "--tree") {
      options.tree = true;
    } else if (arg == "--expect" && i + 1 < argc) {
      options.expect = argv[++i];
    } else if (arg.starts_with("--expect=")) {
      options.expect = std::string(arg.substr(9));
    } else {
      Complain("unknown option " + std::string(arg) + " (try --help)");
      return kUsageStatus;
    }
  }
  if (options.inputs.empty()) {
    Complain("no INPUT given (try --help)");
    return kUsageStatus;
  }
  std::optional<ResultRows> expected;
  if (options.expect) {
    std::optional<FileBytes> report = ReadAll(*options.expect);
    if (!report) {
      Complain("cannot read " + *options.expect);
      return kUsageStatus;
    }
    std::string problem;
    expected = ReadReportResult(report->View(), problem);
    if (!expected) {
      Complain(*options.expect + " " + problem);
      return kUsageStatus;
    }
  }
  const bool several = options.inputs.size() > 1;
  Totals totals;
  int status = 0;
  for (const std::string& path : options.inputs) {
    status =
        std::max(status, CheckOne(path, options, expected ? &*expected : nullptr, several, totals));
  }
  if (expected && several) {
    Print(std::to_string(options.inputs.size()) + " inputs: " + std::to_string(totals.match) +
          " match, " + std::to_string(totals.differ) + " differ, " + std::to_string(totals.failed) +
          " fail\n");
  }
  std::fflush(stdout);
  return status;
}
