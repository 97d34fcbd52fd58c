#include "eval/driver.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "eval/database.h"
#include "query/error.h"

namespace {

constexpr std::string_view kTooFewArguments = "Nincs eleg parameter!";
constexpr std::string_view kInputError = "Hiba az inputfajllal!\n";
constexpr std::string_view kOutputError = "Hiba az outputfajllal!\n";
constexpr std::string_view kQueryError = "Hiba a lekerdezesben: ";

constexpr std::string_view kSuccess = "Sikeres vegrehajtas.";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Loads the input, writes the report and says how the run ended. Write errors are left for the
// caller to find in `out`.
int Evaluate(LineReader& input, Output& out, std::string& console, const WorkTuning& tuning) {
  try {
    DataBase database(input, &out, {.tuning = tuning});
    if (input.Failed()) {
      console = kInputError;
      return 2;
    }
    database.WriteResult(out);
  } catch (const QueryError& error) {
    if (!out.Flush()) return 1;  // the caller reports the output error
    if (error.kind() == QueryError::Kind::kUndefined) {
      console = kQueryError;
      console += error.text();
      console += '\n';
    }
    return 1;
  } catch (const std::bad_alloc&) {
    // A table or result larger than the memory the system grants (a product of two huge tables,
    // say). The report keeps what was written before.
    out.Flush();
    console = std::string(kOutOfMemoryMessage) + '\n';
    return 1;
  } catch (const std::length_error&) {
    out.Flush();
    console = std::string(kOutOfMemoryMessage) + '\n';
    return 1;
  }
  console = kSuccess;
  return 0;
}

bool SameFile(const char* input, const char* output) {
  std::error_code error;
  return std::filesystem::equivalent(input, output, error) && !error;
}

int RunCommandLineUnguarded(int argc, const char* const* argv, std::string& console,
                            const WorkTuning& tuning);
int RunInMemoryUnguarded(std::string_view input, std::string& report, std::string& console,
                         const WorkTuning& tuning);

// Runs `run`; memory that runs out outside the evaluation (the reader's and the report's buffers,
// say) ends the run as it does inside it.
template <typename Run>
int GuardMemory(std::string& console, Run run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  console = std::string(kOutOfMemoryMessage) + '\n';
  return 1;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::string& console,
                   const WorkTuning& tuning) {
  return GuardMemory(console, [&] { return RunCommandLineUnguarded(argc, argv, console, tuning); });
}

int RunInMemory(std::string_view input, std::string& report, std::string& console,
                const WorkTuning& tuning) {
  return GuardMemory(console, [&] { return RunInMemoryUnguarded(input, report, console, tuning); });
}

namespace {

int RunCommandLineUnguarded(int argc, const char* const* argv, std::string& console,
                            const WorkTuning& tuning) {
  if (argc < 3) {
    console = kTooFewArguments;
    return 1;
  }
  const char* inputPath = argv[1];
  const char* outputPath = argv[2];
  File input(std::fopen(inputPath, "rb"));
  std::error_code error;
  if (!input || std::filesystem::is_directory(inputPath, error)) {
    console = kInputError;
    return 2;
  }
  // Opening the output truncates it, which would destroy an input that is the same file.
  if (SameFile(inputPath, outputPath)) {
    console = kOutputError;
    return 1;
  }
  File output(std::fopen(outputPath, "wb"));
  if (!output) {
    console = kOutputError;
    return 1;
  }
  LineReader reader(input.get(), tuning);
  int status;
  bool written;
  {
    Output out(output.get());
    status = Evaluate(reader, out, console, tuning);
    written = out.Flush();
  }
  if (std::fclose(output.release()) != 0) written = false;
  if (!written && status != 2) {
    console = kOutputError;
    return 1;
  }
  return status;
}

int RunInMemoryUnguarded(std::string_view input, std::string& report, std::string& console,
                         const WorkTuning& tuning) {
  LineReader reader(input, tuning);
  Output out(&report);
  int status = Evaluate(reader, out, console, tuning);
  out.Flush();
  return status;
}

}  // namespace
