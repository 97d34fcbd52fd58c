// relalg-check: names the slips of a relalg input file with their line and column, shows the
// query's tree, and compares the result with a model answer.
//
//   relalg-check [--tree] [--model MODEL | --expect REPORT] [--details] [--format=FORMAT]
//                [--help] [--version] [--] INPUT...
//   relalg-check --lsp
//
// The checking itself lives in the core library (checker.h); this file reads the command line and
// the files and prints. See README.md, "Checking a query".
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "check/checker.h"
#include "check/expect.h"
#include "check/finding_table.h"
#include "check/machine_formats.h"
#include "check/model_answer.h"
#include "check/sql_view.h"
#include "lsp/server.h"
#include "support/output.h"

#ifndef RELALG_VERSION
#define RELALG_VERSION "unknown"
#endif

namespace {

constexpr int kUsageStatus = 4;
constexpr int kDiffersStatus = 3;

constexpr std::string_view kHelp =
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

void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }
void Complain(std::string_view text, std::string_view more = {}) {
  std::fputs("relalg-check: ", stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fwrite(more.data(), 1, more.size(), stderr);
  std::fputc('\n', stderr);
}

// Said when the memory runs out; printed in pieces, since building one text could fail too.
constexpr std::string_view kNoMemory = ": not enough memory";

// The out-of-memory finding as FormatFindings would print it without its line.
void PrintOutOfMemoryFinding(std::string_view name) {
  Print(name);
  const FindingRule& rule = RuleOf(FindingId::kOutOfMemory);
  Print(":1:1: error: ");
  Print(rule.message);
  Print(" [");
  Print(rule.id);
  Print("]\n\n^\n");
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

// How long a stream (a pipe, a FIFO, standard input) may keep relalg-check waiting for its next
// bytes before it gives up (--timeout; 0: as long as it takes), and after how long it says that
// it is waiting.
int streamTimeoutSeconds = 0;
constexpr int kWaitNoticeMilliseconds = 2000;
constexpr std::string_view kTimedOut = ": nothing came in time (--timeout)";

// Waits until `fd` has bytes or its end; false when --timeout passed first. A wait longer than a
// moment is said on standard error, once per stream.
bool WaitForBytes(int fd, const std::string& name, bool& told) {
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    const long waited = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
    long slice = -1;  // milliseconds of this poll; -1: no end
    if (!told) slice = std::max(0L, kWaitNoticeMilliseconds - waited);
    if (streamTimeoutSeconds > 0) {
      const long left = std::max(0L, streamTimeoutSeconds * 1000L - waited);
      if (left == 0) return false;
      slice = slice < 0 ? left : std::min(slice, left);
    }
    pollfd wanted{fd, POLLIN, 0};
    const int ready = poll(&wanted, 1, static_cast<int>(std::min(slice, long{INT32_MAX})));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read that follows says what is wrong
    if (ready == 0 && !told && waited + slice >= kWaitNoticeMilliseconds) {
      told = true;
      Complain("waiting for " + name + " to be written",
               streamTimeoutSeconds > 0 ? std::string_view() : "; --timeout=SECONDS gives up");
    }
  }
}

std::optional<FileBytes> ReadAllUnguarded(const std::string& path, std::string_view& unreadable);

// The whole contents of `path` ("-" for standard input), read once; empty when it cannot be read,
// with `unreadable` saying why when the name alone does not (out of memory, standard input
// without end, say; a stream that kept silent past --timeout).
std::optional<FileBytes> ReadAll(const std::string& path, std::string_view& unreadable) {
  unreadable = {};
  try {
    return ReadAllUnguarded(path, unreadable);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  unreadable = kNoMemory;
  return std::nullopt;
}

std::optional<FileBytes> ReadAllUnguarded(const std::string& path, std::string_view& unreadable) {
  // A FIFO is opened without waiting for its writer, so that the wait below can be bounded.
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct FdCloser {
    int fd;
    bool owned;
    ~FdCloser() {
      if (owned) close(fd);
    }
  } closer{fd, !standardInput};
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  const bool stream = !S_ISREG(info.st_mode);
  const std::string name = standardInput ? "standard input" : path;
  size_t capacity = stream ? 0 : static_cast<size_t>(std::max<off_t>(info.st_size, 0));
  capacity = std::max<size_t>(capacity + 1, size_t{1} << 16);
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  size_t size = 0;
  bool told = false;
  while (true) {
    if (stream && !WaitForBytes(fd, name, told)) {
      unreadable = kTimedOut;
      return std::nullopt;
    }
    const ssize_t got = read(fd, data.get() + size, capacity - size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;  // the end
    size += static_cast<size_t>(got);
    if (size < capacity) continue;
    // A pipe, or a file that grew: double the room.
    auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
    std::copy(data.get(), data.get() + size, larger.get());
    data = std::move(larger);
    capacity *= 2;
  }
  return FileBytes(std::move(data), size);
}

struct Options {
  bool tree = false;
  bool details = false;  // with several INPUTs, their missing and surplus rows too
  SqlOption sql;
  OutputFormat format = OutputFormat::kText;
  std::optional<std::string> expect;  // a report
  std::optional<std::string> model;   // an input file
  std::vector<std::string> inputs;
};

// Rows of each kind listed under an input's summary line with --details.
constexpr size_t kDetailRows = 5;

struct Totals {
  size_t match = 0, differ = 0, failed = 0;
};

// Checks one input and prints what it found; returns its exit status. A regular file is read
// from the disk rather than held in memory (once to load and check it, and again up to the last
// line a finding shows); standard input is held.
int CheckOneUnguarded(const std::string& path, const Options& options, const ResultRows* expected,
                      bool summaryOnly, Totals& totals) {
  const std::string name = path == "-" ? "<stdin>" : path;
  std::optional<ResultRows> result;
  std::optional<ResultRows>* wantResult = expected != nullptr ? &result : nullptr;
  std::optional<CheckResult> checked;
  std::string formatted, sql;
  std::error_code error;
  std::string_view unreadable;  // why, when it says more than the name
  if (path != "-" && std::filesystem::is_regular_file(path, error)) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (file) checked = CheckFile(file.get(), options.tree, wantResult);
    if (checked)
      formatted =
          FormatFindings(name, FindingLines(file.get(), checked->findings), checked->findings);
    if (checked) sql = options.sql.ViewOfFile(file.get(), name);
  } else if (std::optional<FileBytes> bytes = ReadAll(path, unreadable)) {
    checked = CheckInput(bytes->View(), options.tree, wantResult);
    formatted = FormatFindings(name, bytes->View(), checked->findings);
    sql = options.sql.ViewOf(bytes->View(), name);
  }
  if (!checked) {
    Complain("cannot read " + name, unreadable);
    return kUsageStatus;
  }
  const CheckResult& check = *checked;
  Print(formatted);
  if (options.tree) Print(check.tree);
  Print(sql);
  int status = FindingsStatus(check.findings);
  if (expected == nullptr) return status;
  std::string verdict;
  if (!result) {
    ++totals.failed;
    verdict = "no result to compare: the query fails\n";
    status = kDiffersStatus;
  } else {
    Comparison comparison = CompareResults(*expected, *result);
    verdict = DescribeComparison(comparison, *expected, *result,
                                 summaryOnly ? kDetailRows : size_t{10});
    if (comparison.Matches()) {
      ++totals.match;
    } else {
      ++totals.differ;
      status = kDiffersStatus;
    }
  }
  if (summaryOnly) {
    if (!options.details) verdict.resize(verdict.find('\n') + 1);
    verdict = name + ": " + verdict;
  }
  Print(verdict);
  return status;
}

// Checks one input for a machine format: everything it gave, nothing printed.
InputReport ReportOneUnguarded(const std::string& path, const Options& options,
                               const ResultRows* expected) {
  InputReport report;
  report.name = path == "-" ? "<stdin>" : path;
  std::optional<ResultRows> result;
  std::optional<ResultRows>* wantResult = expected != nullptr ? &result : nullptr;
  std::optional<CheckResult> checked;
  std::error_code error;
  std::string_view unreadable;  // why, when it says more than the name
  if (path != "-" && std::filesystem::is_regular_file(path, error)) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (file) checked = CheckFile(file.get(), false, wantResult);
    if (checked) {
      report.lines = FindingLines(file.get(), checked->findings);
      if (options.tree) report.tree = OutlineQuery(file.get());
    }
  } else if (std::optional<FileBytes> bytes = ReadAll(path, unreadable)) {
    checked = CheckInput(bytes->View(), false, wantResult);
    report.lines = FindingLinesIn(bytes->View(), checked->findings);
    if (options.tree) report.tree = OutlineQuery(bytes->View());
  }
  if (!checked) {
    Complain("cannot read " + report.name, unreadable);
    report.unreadable = true;
    report.status = kUsageStatus;
    return report;
  }
  report.findings = std::move(checked->findings);
  report.status = FindingsStatus(report.findings);
  report.relalgStatus = RelalgStatus(report.findings);
  if (expected != nullptr) {
    report.verdict = MakeVerdict(expected, result);
    if (!report.verdict->matches) report.status = kDiffersStatus;
  }
  return report;
}

// ReportOneUnguarded, where running out of memory (the tree's outline, the lines, say) leaves the
// input with the out-of-memory finding alone and no result to compare.
InputReport ReportOne(const std::string& path, const Options& options, const ResultRows* expected) {
  try {
    return ReportOneUnguarded(path, options, expected);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  InputReport report;
  report.name = path == "-" ? "<stdin>" : path;
  report.findings.push_back(OutOfMemoryFinding());
  report.status = 2;
  report.relalgStatus = RelalgStatus(report.findings);
  if (expected != nullptr) {
    report.verdict = MakeVerdict(expected, std::nullopt);
    report.status = kDiffersStatus;
  }
  return report;
}

// What a machine format tells of the run besides its inputs: the tool, when and where it ran,
// and the model answer.
RunFacts StartRun(const Options& options) {
  RunFacts run;
  run.toolVersion = RELALG_VERSION;
  char text[32];
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) != nullptr &&
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc) > 0) {
    run.timestamp = text;
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) run.hostname = host;
  if (options.model || options.expect) {
    run.modelOption = options.model ? "model" : "expect";
    run.modelFile = options.model ? *options.model : *options.expect;
  }
  return run;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int ReportAll(const Options& options, const ResultRows* expected) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<InputReport> reports;
  RunFacts run = StartRun(options);
  run.compared = expected != nullptr;
  for (const std::string& path : options.inputs) {
    const auto inputStart = std::chrono::steady_clock::now();
    reports.push_back(ReportOne(path, options, expected));
    reports.back().seconds = SecondsSince(inputStart);
    run.status = std::max(run.status, reports.back().status);
  }
  run.seconds = SecondsSince(start);
  Print(Render(options.format, reports, run));
  std::fflush(stdout);
  return run.status;
}

// CheckOneUnguarded, where running out of memory (formatting the findings, say) ends the input
// with the out-of-memory finding, and with no result to compare.
int CheckOne(const std::string& path, const Options& options, const ResultRows* expected,
             bool summaryOnly, Totals& totals) {
  try {
    return CheckOneUnguarded(path, options, expected, summaryOnly, totals);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::string_view name = path == "-" ? std::string_view("<stdin>") : std::string_view(path);
  PrintOutOfMemoryFinding(name);
  if (expected == nullptr) return 2;
  ++totals.failed;
  if (summaryOnly) {
    Print(name);
    Print(": ");
  }
  Print("no result to compare: the query fails\n");
  return kDiffersStatus;
}

// The REPORT's result, or empty with `why` there is none. A file that is an input rather than a
// report (its last table is not what its query gives) is not taken for one.
std::optional<ResultRows> ReadExpected(const std::string& path, std::string& why) {
  std::string_view unreadable;  // why, when it says more than the name
  std::optional<FileBytes> report = ReadAll(path, unreadable);
  if (!report) {
    why = "cannot read " + path + std::string(unreadable);
    return std::nullopt;
  }
  try {
    std::string problem;
    std::optional<ResultRows> expected = ReadReportResult(report->View(), problem);
    if (expected) problem = ReportReadsAsInput(report->View(), *expected);
    if (problem.empty()) return expected;
    why = path + " " + problem + "; " + ModelHint(path, expected.has_value());
    return std::nullopt;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  why = "cannot read " + path + std::string(kNoMemory);
  return std::nullopt;
}

// The result of the model input file at `path`, evaluated as a submission is, or empty with `why`
// there is none (relalg fails on it, it cannot be read, memory runs out). Findings of its own are
// mentioned on standard error, since they show in every comparison.
std::optional<ResultRows> ReadModel(const std::string& path, std::string& why) {
  const std::string name = path == "-" ? "<stdin>" : path;
  std::optional<ResultRows> result;
  std::optional<CheckResult> checked;
  std::string_view unreadable;  // why, when it says more than the name
  try {
    std::error_code error;
    if (path != "-" && std::filesystem::is_regular_file(path, error)) {
      std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                           std::fclose);
      if (file) checked = CheckFile(file.get(), false, &result);
    } else if (std::optional<FileBytes> bytes = ReadAll(path, unreadable)) {
      checked = CheckInput(bytes->View(), false, &result);
    }
    if (!checked) {
      why = "cannot read " + name + std::string(unreadable);
      return std::nullopt;
    }
    if (!result) {
      why = "the model answer " + name + " " + ModelWithoutResult(checked->findings);
      return std::nullopt;
    }
    if (std::string remark = ModelRemark(name, checked->findings); !remark.empty()) {
      Complain("the model answer " + name + " ", remark);
    }
    return result;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  why = "the model answer " + name + " cannot be evaluated" + std::string(kNoMemory);
  return std::nullopt;
}

// A size in bytes, with K, M or G for binary multiples; empty when it is none or too large.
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
  if (text.empty() || error != std::errc() || last != text.data() + text.size() ||
      value > SIZE_MAX / unit) {
    return std::nullopt;
  }
  return value * unit;
}

// The format the command line asks for, looked up before the options are read so that a usage
// problem met on the way is written in it too; text when none or an unknown one is given.
OutputFormat RequestedFormat(int argc, char** argv) {
  OutputFormat format = OutputFormat::kText;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if ((arg == "--model" || arg == "--expect") && i + 1 < argc) {
      ++i;
    } else if (arg.starts_with("--format=") || (arg == "--format" && i + 1 < argc)) {
      std::string_view name = arg == "--format" ? std::string_view(argv[++i]) : arg.substr(9);
      format = ParseOutputFormat(name).value_or(OutputFormat::kText);
    }
  }
  return format;
}

// Ends a run that checks nothing: says `why` on standard error and, in a machine format, writes
// the one document of the run with the reason in it, so that a reader always gets a document.
int Refuse(const Options& options, OutputFormat format, const std::string& why,
           const std::string& file = {}, bool compared = false) {
  Complain(why);
  if (format != OutputFormat::kText) {
    RunFacts run = StartRun(options);
    run.status = kUsageStatus;
    run.compared = compared;
    run.problem = why;
    run.problemFile = file;
    Print(Render(format, {}, run));
  }
  return kUsageStatus;
}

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
      Complain("--max-message takes a size such as 300000, 64K, 256M or 1G (try --help)");
      return kUsageStatus;
    }
    mostBody = *bytes;
  }
  if (!lsp) return std::nullopt;
  return RunLanguageServer(stdin, stdout, mostBody);
}

int Run(int argc, char** argv) {
  Options options;
  const OutputFormat requested = RequestedFormat(argc, argv);
  bool onlyInputs = false;
  if (std::optional<int> served = ServeLanguageIfAsked(argc, argv)) return *served;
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
    } else if (arg.starts_with("--timeout=")) {
      std::optional<size_t> seconds = ParseSize(arg.substr(10));
      if (!seconds || *seconds == 0 || *seconds > 86400 || !std::isdigit(arg.back())) {
        return Refuse(options, requested,
                      "--timeout takes a number of seconds from 1 to 86400 (try --help)");
      }
      streamTimeoutSeconds = static_cast<int>(*seconds);
    } else if (arg.starts_with("--format=") || (arg == "--format" && i + 1 < argc)) {
      std::string_view name = arg == "--format" ? std::string_view(argv[++i]) : arg.substr(9);
      std::optional<OutputFormat> format = ParseOutputFormat(name);
      if (!format) {
        Complain("unknown format " + std::string(name) +
                 " (text, json, sarif, junit, junit-ant or csv)");
        return kUsageStatus;
      }
      options.format = *format;
    } else if (std::string why; options.sql.Read(arg, why)) {
      if (!why.empty()) return Refuse(options, requested, why);
    } else if (arg == "--tree") {
      options.tree = true;
    } else if (arg == "--details") {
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
      return Refuse(options, requested, "unknown option " + std::string(arg) + " (try --help)");
    }
  }
  if (options.inputs.empty()) {
    return Refuse(options, requested, "no INPUT given (try --help)");
  }
  if (std::string why = options.sql.Problem(options.format == OutputFormat::kText); !why.empty())
    return Refuse(options, requested, why);
  if (options.expect && options.model) {
    return Refuse(options, requested,
                  "give one model answer: --model MODEL or --expect REPORT (try --help)");
  }
  if (options.details && !options.expect && !options.model) {
    return Refuse(options, requested,
                  "--details lists rows against a model answer: give --model MODEL (try --help)");
  }
  if (options.model == "-" &&
      std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end()) {
    return Refuse(options, requested,
                  "standard input can be read once: give the model answer or the INPUT as a file");
  }
  std::optional<ResultRows> expected;
  if (options.expect || options.model) {
    std::string why;
    const std::string& model = options.model ? *options.model : *options.expect;
    expected = options.model ? ReadModel(model, why) : ReadExpected(model, why);
    if (!expected)
      return Refuse(options, options.format, why, model == "-" ? "<stdin>" : model, true);
  }
  if (options.format != OutputFormat::kText) {
    return ReportAll(options, expected ? &*expected : nullptr);
  }
  const bool several = options.inputs.size() > 1;
  Totals totals;
  int status = 0;
  for (const std::string& path : options.inputs) {
    status =
        std::max(status, CheckOne(path, options, expected ? &*expected : nullptr, several, totals));
  }
  if (expected && several) {  // the totals, after every input's summary
    Print(std::to_string(options.inputs.size()) + " inputs: " + std::to_string(totals.match) +
          " match, " + std::to_string(totals.differ) + " differ, " + std::to_string(totals.failed) +
          " fail\n");
  }
  return status;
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
    Complain("out of memory");
    status = kUsageStatus;
  } catch (const std::length_error&) {
    Complain("out of memory");
    status = kUsageStatus;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Complain("cannot write the output");
    return kUsageStatus;
  }
  return status;
}
