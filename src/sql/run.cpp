#include "sql/run.h"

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
#include <vector>

#include "eval/database.h"
#include "eval/driver.h"
#include "eval/evaluation.h"
#include "query/error.h"
#include "sql/translate.h"

namespace {

constexpr std::string_view kUsage =
    "usage: relalg-sql INPUT [--dialect=sqlite|postgres|duckdb|standard] [--output=FILE]\n";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct Arguments {
  std::string input;
  std::string output;  // empty: standard output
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
  EvaluationTrace trace;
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
  bool written;
  {
    Output out(sink);
    try {
      WriteSqlScript(database.Storage(), tree, trace, arguments.dialect, arguments.input, out,
                     true);
    } catch (const Untranslatable& untranslatable) {
      errors = "relalg-sql: " + untranslatable.reason() + "\n";
      return 3;
    }
    written = out.Flush();
  }
  if (output && std::fclose(output.release()) != 0) written = false;
  if (!written) {
    errors = "relalg-sql: cannot write " +
             (arguments.output.empty() ? std::string("standard output") : arguments.output) + "\n";
    return 1;
  }
  return 0;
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
