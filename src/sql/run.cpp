#include "sql/run.h"

#ifdef __linux__
#include <sched.h>
#endif
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "eval/database.h"
#include "eval/driver.h"
#include "eval/evaluation.h"
#include "eval/operator_kernels.h"
#include "query/error.h"
#include "sql/spill_file.h"
#include "sql/translate.h"

namespace {

constexpr std::string_view kUsage =
    "usage: relalg-sql INPUT [--dialect=sqlite|postgres|duckdb|standard] [--output=FILE] "
    "[--csv-dir=DIR]\n";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct Arguments {
  std::string input;
  std::string output;  // empty: standard output
  std::string csvDir;  // empty: the rows as INSERT statements
  SqlDialect dialect = SqlDialect::kStandard;
};

std::optional<Arguments> ReadArguments(int argc, const char* const* argv, std::string& errors) {
  Arguments arguments;
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--dialect=")) {
      const auto dialect = DialectNamed(argument.substr(10));
      if (!dialect) {
        errors = "relalg-sql: unknown dialect '" + std::string(argument.substr(10)) + "'\n";
        errors += kUsage;
        return std::nullopt;
      }
      arguments.dialect = *dialect;
    } else if (argument.starts_with("--output=")) {
      arguments.output = argument.substr(9);
    } else if (argument.starts_with("--csv-dir=") && argument.size() > 10) {
      arguments.csvDir = argument.substr(10);
    } else if (argument == "-o" && i + 1 < argc) {
      arguments.output = argv[++i];
    } else if (!haveInput && !argument.starts_with("-")) {
      arguments.input = argument;
      haveInput = true;
    } else {
      errors = kUsage;
      return std::nullopt;
    }
  }
  if (!haveInput) {
    errors = kUsage;
    return std::nullopt;
  }
  if (!arguments.csvDir.empty()) {
    if (auto refused = CsvFolderRefused(arguments.dialect, arguments.csvDir)) {
      errors = "relalg-sql: " + *refused + "\n";
      return std::nullopt;
    }
  }
  return arguments;
}

// Runs `work` on a thread of its own, or at once when the system grants none. Wait(), or the
// destructor, waits until it has ended.
class Beside {
 public:
  explicit Beside(std::function<void()> work) {
    try {
      thread_ = std::thread(work);
    } catch (const std::system_error&) {
      work();
    }
  }
  Beside(const Beside&) = delete;
  Beside& operator=(const Beside&) = delete;
  ~Beside() { Wait(); }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// True when every byte of the file at `path` is ASCII and none is NUL, so that no text of its
// tables needs a closer look. Reading the file again from the page cache costs less than
// visiting every text cell of a large table.
bool FileIsPlainAscii(const std::string& path) {
  // A pipe or a device cannot be read twice: its texts get the closer look.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::vector<unsigned char> block(size_t{1} << 20);
  for (size_t got; (got = std::fread(block.data(), 1, block.size(), file.get())) > 0;) {
    unsigned char unusual = 0;
    for (size_t i = 0; i < got; ++i) {
      unusual |= static_cast<unsigned char>((block[i] - 1u) >= 0x7Fu);
    }
    if (unusual != 0) return false;
  }
  return !std::ferror(file.get());
}

// The processors this process may run on (a taskset or a container's share can be fewer than
// the machine has), or the machine's count where that cannot be asked.
unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

// Threads of their own that format the tables written ahead: the cores the evaluation leaves
// (it uses two), one at least, three at most.
size_t FormattingThreads() {
  const unsigned cores = UsableCores();
  return cores <= 3 ? 1 : std::min<size_t>(3, cores - 2);
}

// The result's table name and header as the evaluation will give them, worked out from the
// tables' headers alone, or nothing when they do not tell it. Only a guess of the heading's
// length rests on it: what the heading says comes from the evaluation.
std::optional<std::pair<std::string, TableHeader>> ResultFromHeaders(const Database& database,
                                                                     const QueryTree& tree) {
  std::vector<std::optional<TableHeader>> headers(tree.NodeCount());
  std::vector<std::string> names(tree.NodeCount());
  tree.PostOrder(tree.Root(), QueryTree::Order::kEvaluation, [&](const QueryTree::Step& step) {
    const QueryNode& node = tree.Node(step.node);
    if (node.kind == NodeKind::kTable) {
      const Table& table = database.At(static_cast<size_t>(node.table));
      headers[step.node] = table.Header();
      names[step.node] = table.Name();
      return;
    }
    if (node.first == kNoNode || !headers[node.first]) return;
    const bool secondTable = node.kind == NodeKind::kUnion || node.kind == NodeKind::kMinus ||
                             node.kind == NodeKind::kProduct;
    const TableHeader* second = secondTable && headers[node.second] ? &*headers[node.second]
                                                                     : nullptr;
    headers[step.node] = ResultHeader(tree, step.node, *headers[node.first], second);
    names[step.node] = node.kind == NodeKind::kRename
                           ? std::string(tree.Text(tree.Node(node.second).name))
                           : names[node.first];
  });
  if (!headers[tree.Root()]) return std::nullopt;
  return std::make_pair(names[tree.Root()], *headers[tree.Root()]);
}

// The tables' part of the script, which depends on the tables alone, written into a spill file
// while the query is evaluated. Where the output is a file that the spill file may become, the
// part is written after room for the heading, as long as the guessed heading; when the heading
// fits the room, the spill file becomes the output whole. Otherwise the part is copied behind
// the heading. Work begun for a query that gets no script is stopped and goes with the file.
class TablesAhead {
 public:
  TablesAhead(const SqlScript& script, const std::string& output, std::optional<size_t> room)
      : script_(script), spill_(output) {
    if (!spill_.Ok()) return;
    if (room && spill_.CanBecomeOutput() &&
        std::fseek(spill_.Get(), static_cast<long>(*room), SEEK_SET) == 0) {
      room_ = *room;
    }
    writer_.emplace([this] {
      try {
        Output out(spill_.Get());
        script_.WriteTables(out, {&stop_, FormattingThreads()});
        ready_ = out.Flush() && !stop_;
      } catch (const std::exception&) {
        // Out of memory or space: the part is written in place instead.
      }
    });
  }
  TablesAhead(const TablesAhead&) = delete;
  TablesAhead& operator=(const TablesAhead&) = delete;
  ~TablesAhead() {
    stop_ = true;
    writer_.reset();
  }

  enum class Placed { kNo, kWhole, kInSpill };
  // With the heading fitting the room: writes the heading and the query around the tables' part
  // and makes the spill file the output (kWhole), or leaves the whole script in it for a copy
  // when it cannot become the output (kInSpill). kNo: nothing was done.
  Placed Place(const std::string& heading, const std::string& query) {
    if (writer_) writer_->Wait();
    if (!ready_ || room_ == 0 || heading.size() != room_) return Placed::kNo;
    std::FILE* file = spill_.Get();
    const bool written = std::fseek(file, 0, SEEK_SET) == 0 &&
                         std::fwrite(heading.data(), 1, heading.size(), file) == heading.size() &&
                         std::fseek(file, 0, SEEK_END) == 0 &&
                         std::fwrite(query.data(), 1, query.size(), file) == query.size() &&
                         std::fflush(file) == 0;
    if (!written) {
      ready_ = false;  // what the spill file holds is in doubt: the part is written in place
      return Placed::kNo;
    }
    room_ = 0;  // the spill file now holds the whole script, from its start
    return spill_.ReplaceOutput() ? Placed::kWhole : Placed::kInSpill;
  }

  // Writes the tables' part to `out`, whose bytes go to `sink`: copied from the spill file when
  // it was written whole, written in place otherwise. False when the copy failed.
  bool WriteTo(Output& out, std::FILE* sink) {
    if (writer_) writer_->Wait();
    if (!ready_) {
      script_.WriteTables(out);
      return true;
    }
    return out.Flush() && spill_.CopyTo(sink, room_);
  }
  // Copies the whole script that Place left in the spill file to `sink`.
  bool CopyWholeTo(std::FILE* sink) { return spill_.CopyTo(sink, 0); }

 private:
  const SqlScript& script_;
  SpillFile spill_;
  std::atomic<bool> stop_{false};
  bool ready_ = false;
  size_t room_ = 0;  // the bytes before the tables' part in the spill file
  std::optional<Beside> writer_;
};

std::string CannotWriteMessage(const Arguments& arguments) {
  return "relalg-sql: cannot write " +
         (arguments.output.empty() ? std::string("standard output") : arguments.output) + "\n";
}

// Writes the CSV files, first, so that one that cannot be written leaves no script; `tables`
// receives the statements that load them. False, with the message, when a file fails.
bool WriteCsvTables(const Arguments& arguments, const SqlScript& script, std::string& tables,
                    std::string& errors) {
  std::error_code ignored;
  std::filesystem::create_directories(arguments.csvDir, ignored);
  try {
    Output out(&tables);
    script.WriteTables(out);
    out.Flush();
  } catch (const CannotWrite& failure) {
    errors = "relalg-sql: cannot write " + failure.path() + "\n";
    return false;
  }
  return true;
}

// The script, once the evaluation has succeeded and the texts have passed: the output is opened
// only now, so a query that gets no script leaves no file behind.
int WriteScript(const Arguments& arguments, SqlScript& script, const EvaluationTrace& trace,
                TablesAhead* ahead, std::optional<std::string> refusal, std::string& errors) {
  std::string csvTables;
  if (!arguments.csvDir.empty() && !refusal &&
      !WriteCsvTables(arguments, script, csvTables, errors)) {
    return 1;
  }
  if (!refusal) {
    try {
      script.PrepareQuery(trace);
    } catch (const Untranslatable& refused) {
      refusal = refused.reason();
    }
  }
  TablesAhead::Placed placed = TablesAhead::Placed::kNo;
  if (!refusal && ahead != nullptr) {
    std::string heading, query;
    Output headingOut(&heading), queryOut(&query);
    script.WriteHeading(arguments.input, headingOut);
    script.WriteQuery(queryOut);
    headingOut.Flush();
    queryOut.Flush();
    placed = ahead->Place(heading, query);
    if (placed == TablesAhead::Placed::kWhole) return 0;
  }
  File output;
  std::FILE* sink = stdout;
  if (!arguments.output.empty()) {
    output.reset(std::fopen(arguments.output.c_str(), "wb"));
    if (!output) {
      errors = "relalg-sql: cannot write " + arguments.output + "\n";
      return 1;
    }
    sink = output.get();
  }
  if (refusal) {
    errors = "relalg-sql: " + *refusal + "\n";
    return 3;
  }
  bool written = true;
  if (placed == TablesAhead::Placed::kInSpill) {
    written = ahead->CopyWholeTo(sink);
  } else {
    Output out(sink);
    script.WriteHeading(arguments.input, out);
    if (!arguments.csvDir.empty()) {
      out.Write(csvTables);
    } else if (ahead != nullptr) {
      written = ahead->WriteTo(out, sink);
    } else {
      script.WriteTables(out);
    }
    script.WriteQuery(out);
    written = out.Flush() && written;
  }
  if (output && std::fclose(output.release()) != 0) written = false;
  if (!written) {
    errors = CannotWriteMessage(arguments);
    return 1;
  }
  return 0;
}

// relalg's evaluation of the input, then the script; the outcomes are relalg's until the
// evaluation has succeeded.
int Translate(const Arguments& arguments, std::string& console, std::string& errors) {
  File input(std::fopen(arguments.input.c_str(), "rb"));
  std::error_code error;
  if (!input || std::filesystem::is_directory(arguments.input, error)) {
    console = "Hiba az inputfajllal!\n";
    return 2;
  }
  // The texts go into the script, so they are checked, while the work that has to be done
  // anyway goes on: the file is scanned for bytes that are not plain ASCII while it loads, and
  // only when it has some are the tables' texts looked at, while the query is evaluated.
  bool plainAscii = false;
  bool checkRanOut = false;
  Beside scan([&] {
    try {
      plainAscii = FileIsPlainAscii(arguments.input);
    } catch (const std::bad_alloc&) {
      checkRanOut = true;
    }
  });
  LineReader reader(input.get());
  DataBase database(reader, nullptr, {.onlyNameable = true});
  if (reader.Failed()) {
    console = "Hiba az inputfajllal!\n";
    return 2;
  }
  const QueryTree tree(database.Query(),
                       [&](std::string_view name) { return database.GetTable(name); });
  scan.Wait();
  std::optional<std::string> textFault;
  Beside cellCheck([&] {
    if (plainAscii) return;
    try {
      textFault = CheckTableTexts(database.Storage(), tree, arguments.dialect);
    } catch (const std::bad_alloc&) {
      checkRanOut = true;
    }
  });
  SqlScript script(database.Storage(), tree, arguments.dialect, arguments.csvDir);
  std::optional<std::string> untranslatable;
  try {
    script.PrepareTables();
  } catch (const Untranslatable& refused) {
    untranslatable = refused.reason();
  }
  // CSV files are written only for a query that gets a script, so that none is left otherwise.
  std::optional<TablesAhead> ahead;
  if (!untranslatable && arguments.csvDir.empty()) {
    std::optional<size_t> room;
    if (const auto result = ResultFromHeaders(database.Storage(), tree)) {
      room = script.Heading(arguments.input, result->first, result->second).size();
    }
    ahead.emplace(script, arguments.output, room);
  }
  EvaluationTrace trace;
  trace.rootHeaderOnly = true;  // the engine computes the rows
  try {
    database.Evaluate(tree, &trace);
  } catch (const QueryError& failure) {
    if (failure.kind() == QueryError::Kind::kUndefined) {
      console = "Hiba a lekerdezesben: " + failure.text() + "\n";
    }
    return 1;
  }
  cellCheck.Wait();
  if (checkRanOut) throw std::bad_alloc();
  if (textFault) {
    errors = "relalg-sql: " + *textFault + "\n";
    return 3;
  }
  return WriteScript(arguments, script, trace, ahead ? &*ahead : nullptr, untranslatable, errors);
}

}  // namespace

int RunSqlCommandLine(int argc, const char* const* argv, std::string& console,
                      std::string& errors) {
  const std::optional<Arguments> arguments = ReadArguments(argc, argv, errors);
  if (!arguments) return 1;
  try {
    return Translate(*arguments, console, errors);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  console = std::string(kOutOfMemoryMessage) + '\n';
  return 1;
}
