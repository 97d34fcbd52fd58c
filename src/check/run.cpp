#include "check/run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/checker.h"
#include "check/expect.h"
#include "check/input_source.h"
#include "check/machine_formats.h"
#include "check/model_answer.h"
#include "check/run_options.h"
#include "check/text_format.h"
#include "support/out_of_memory.h"

namespace {

constexpr int kDiffersStatus = 3;

void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::string DisplayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a machine format tells of the run besides its inputs: the tool, when and where it ran,
// and the model answer.
RunFacts StartRun(const CheckOptions& options, std::string_view version) {
  RunFacts run;
  run.toolVersion = version;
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

// Ends a run that checks nothing: says `why` on standard error and, in a machine format, writes
// the one document of the run with the reason in it, so that a reader always gets a document.
int Refuse(const CheckOptions& options, std::string_view version, OutputFormat format,
           const std::string& why, const std::string& file = {}, bool compared = false) {
  ComplainOfCheck(why);
  if (format != OutputFormat::kText) {
    RunFacts run = StartRun(options, version);
    run.status = kCheckUsageStatus;
    run.compared = compared;
    run.problem = why;
    run.problemFile = file;
    Print(Render(format, {}, run));
  }
  return kCheckUsageStatus;
}

// The REPORT's result, or empty with `why` there is none. A file that is an input rather than a
// report (its last table is not what its query gives) is not taken for one.
std::optional<ResultRows> ReadExpected(const std::string& path, StreamWait wait,
                                       std::string& why) {
  std::string_view unreadable;  // why, when it says more than the name
  std::optional<FileBytes> report = ReadAll(path, wait, unreadable);
  if (!report) {
    why = "cannot read " + path + std::string(unreadable);
    return std::nullopt;
  }
  std::optional<ResultRows> expected;
  if (!RanOutOfMemory([&] {
        std::string problem;
        expected = ReadReportResult(report->View(), problem);
        if (expected) problem = ReportReadsAsInput(report->View(), *expected);
        if (problem.empty()) return;
        why = path + " " + problem + "; " + ModelHint(path, expected.has_value());
        expected.reset();
      })) {
    return expected;
  }
  why = "cannot read " + path + std::string(kNoMemory);
  return std::nullopt;
}

// The result of the model input file at `path`, evaluated as a submission is, or empty with `why`
// there is none (relalg fails on it, it cannot be read, memory runs out). Findings of its own are
// mentioned on standard error, since they show in every comparison.
std::optional<ResultRows> ReadModel(const std::string& path, StreamWait wait, std::string& why) {
  const std::string name = DisplayName(path);
  std::optional<ResultRows> result;
  std::string_view unreadable;  // why, when it says more than the name
  if (!RanOutOfMemory([&] {
        InputSource source;
        std::optional<CheckResult> checked;
        if (source.Open(path, wait, unreadable)) checked = source.Check({.result = &result});
        if (!checked) {
          why = "cannot read " + name + std::string(unreadable);
          result.reset();
          return;
        }
        if (!result) {
          why = "the model answer " + name + " " + ModelWithoutResult(checked->findings);
          return;
        }
        if (std::string remark = ModelRemark(name, checked->findings); !remark.empty()) {
          ComplainOfCheck("the model answer " + name + " ", remark);
        }
      })) {
    return result;
  }
  why = "the model answer " + name + " cannot be evaluated" + std::string(kNoMemory);
  return std::nullopt;
}

// What the run asks of each input, and with what it compares the results.
struct InputTask {
  const CheckOptions& options;
  const ResultRows* expected;  // the model answer's result, or nullptr
  bool summaryOnly;            // several inputs against a model answer: a summary line each
};

// Checks one input: everything it gave, nothing printed but a file that cannot be read. A
// regular file is read from the disk rather than held in memory (once to load and check it, and
// again up to the last line a finding shows); standard input is held.
InputReport ReportOneUnguarded(const std::string& path, const InputTask& task) {
  const bool text = task.options.format == OutputFormat::kText;
  InputReport report;
  report.name = DisplayName(path);
  std::optional<ResultRows> result;
  // The tree comes from the evaluation that the findings come from.
  const CheckRequest request{.tree = text && task.options.tree,
                             .outline = !text && task.options.tree,
                             .result = task.expected != nullptr ? &result : nullptr};
  InputSource source;
  std::optional<CheckResult> checked;
  std::string_view unreadable;  // why, when it says more than the name
  if (source.Open(path, task.options.wait, unreadable)) checked = source.Check(request);
  if (!checked) {
    ComplainOfCheck("cannot read " + report.name, unreadable);
    report.unreadable = true;
    report.status = kCheckUsageStatus;
    return report;
  }
  report.lines =
      text ? source.FindingLines(checked->findings) : source.ReportLines(checked->findings);
  report.findings = std::move(checked->findings);
  report.tree = std::move(checked->outline);
  report.printedTree = std::move(checked->tree);
  if (text) report.sql = source.SqlText(task.options.sql, report.name);
  report.status = FindingsStatus(report.findings);
  report.relalgStatus = RelalgStatus(report.findings);
  if (task.expected != nullptr) {
    report.verdict = MakeVerdict(task.expected, result,
                                 task.summaryOnly ? kDetailRows : kVerdictRows);
    if (!report.verdict->matches) report.status = kDiffersStatus;
  }
  return report;
}

// ReportOneUnguarded, where running out of memory (the tree's outline, the lines, say) leaves the
// input with the out-of-memory finding alone and no result to compare.
InputReport ReportOne(const std::string& path, const InputTask& task) {
  std::optional<InputReport> guarded;
  if (!RanOutOfMemory([&] { guarded = ReportOneUnguarded(path, task); })) {
    return std::move(*guarded);
  }
  InputReport report;
  report.name = DisplayName(path);
  report.findings.push_back(OutOfMemoryFinding());
  report.status = 2;
  report.relalgStatus = RelalgStatus(report.findings);
  if (task.expected != nullptr) {
    report.verdict = MakeVerdict(task.expected, std::nullopt);
    report.status = kDiffersStatus;
  }
  return report;
}

// Where the inputs' reports go: the text output prints each as it comes, a machine format
// writes one document once every input is checked.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Takes one input's report; returns the exit status it counts for.
  virtual int Input(InputReport report, const InputTask& task) = 0;
  virtual void End(RunFacts run, size_t inputs) = 0;
};

class TextRenderer : public Renderer {
 public:
  int Input(InputReport report, const InputTask& task) override {
    if (report.unreadable) return report.status;
    if (RanOutOfMemory(
            [&] { Print(RenderTextInput(report, task.summaryOnly, task.options.details)); })) {
      return PrintedOutOfMemory(report, task);
    }
    if (report.verdict) {
      ++(report.verdict->failed ? failed_ : report.verdict->matches ? match_ : differ_);
    }
    return report.status;
  }
  void End(RunFacts run, size_t inputs) override {
    if (run.compared && inputs > 1) Print(RenderTextTotals(inputs, match_, differ_, failed_));
  }

 private:
  int PrintedOutOfMemory(const InputReport& report, const InputTask& task) {
    PrintTextOutOfMemory(report.name, task.expected != nullptr, task.summaryOnly);
    if (task.expected == nullptr) return 2;
    ++failed_;
    return kDiffersStatus;
  }
  size_t match_ = 0, differ_ = 0, failed_ = 0;
};

class DocumentRenderer : public Renderer {
 public:
  explicit DocumentRenderer(OutputFormat format) : format_(format) {}
  int Input(InputReport report, const InputTask&) override {
    reports_.push_back(std::move(report));
    return reports_.back().status;
  }
  void End(RunFacts run, size_t) override {
    Print(Render(format_, reports_, run));
    std::fflush(stdout);
  }

 private:
  OutputFormat format_;
  std::vector<InputReport> reports_;
};

int CheckInputs(const CheckOptions& options, const ResultRows* expected,
                std::string_view version) {
  const auto start = std::chrono::steady_clock::now();
  RunFacts run = StartRun(options, version);
  run.compared = expected != nullptr;
  const InputTask task{options, expected, expected != nullptr && options.inputs.size() > 1};
  std::unique_ptr<Renderer> renderer;
  if (options.format == OutputFormat::kText) {
    renderer = std::make_unique<TextRenderer>();
  } else {
    renderer = std::make_unique<DocumentRenderer>(options.format);
  }
  for (const std::string& path : options.inputs) {
    const auto inputStart = std::chrono::steady_clock::now();
    InputReport report = ReportOne(path, task);
    report.seconds = SecondsSince(inputStart);
    run.status = std::max(run.status, renderer->Input(std::move(report), task));
  }
  run.seconds = SecondsSince(start);
  renderer->End(std::move(run), options.inputs.size());
  return run.status;
}

}  // namespace

int RunCheckCommandLine(int argc, char** argv, std::string_view version) {
  const CommandLine line = ReadCommandLine(argc, argv);
  const CheckOptions& options = line.options;
  switch (line.outcome) {
    case CommandLine::Outcome::kRun:
      break;
    case CommandLine::Outcome::kHelp:
      Print(kCheckHelp);
      return 0;
    case CommandLine::Outcome::kVersion:
      Print("relalg-check ");
      Print(version);
      Print("\n");
      return 0;
    case CommandLine::Outcome::kRefuse:
      return Refuse(options, version, line.requested, line.problem);
    case CommandLine::Outcome::kComplain:
      ComplainOfCheck(line.problem);
      return kCheckUsageStatus;
  }
  std::optional<ResultRows> expected;
  if (options.expect || options.model) {
    std::string why;
    const std::string& model = options.model ? *options.model : *options.expect;
    expected = options.model ? ReadModel(model, options.wait, why)
                             : ReadExpected(model, options.wait, why);
    if (!expected) return Refuse(options, version, options.format, why, DisplayName(model), true);
  }
  return CheckInputs(options, expected ? &*expected : nullptr, version);
}
