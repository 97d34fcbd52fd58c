// Arbitrary bytes as the input file, run through the whole program in memory.
//
// Whatever the bytes, the run must end with one of the documented outcomes and never a crash,
// a sanitizer report or a hang, and the streamed report (which keeps only the tables the query
// can name) must equal the report written from a database that keeps every table. Inputs are capped
// at 16 KiB: the loader and the evaluator are linear or n log n in their input, so longer inputs
// only slow the search down. A query may use "product" at most once, because nested products of
// fuzzer-made tables ask for billions of rows, a cost the user asked for rather than a fault.
//
// Inputs this small never reach the sizes from which loading, echo, printing and sorting split
// their work between two threads, so every input also runs with the work cut as small as it goes
// (cut points chosen by the input's bytes), and that run must give the one-thread run's report,
// console text and status byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "eval/database.h"
#include "eval/driver.h"
#include "query/error.h"
#include "support/two_cores.h"

namespace {

// The report of the same input when every table is kept and the report is written after
// loading: it must equal the streamed report, whatever the query.
std::string ReportKeepingEveryTable(std::string_view input, int& status) {
  std::string report;
  LineReader reader(input);
  DataBase database(reader);
  Output out(&report);
  status = 0;
  try {
    database.WriteResult(out);
  } catch (const QueryError&) {
    status = 1;
  }
  out.Flush();
  return report;
}

// The run of `input` with every piece of work split between the two threads: rows read `block`
// bytes at a time, every table and sort split however small, rows printed a few at a time.
int RunSplit(std::string_view input, size_t block, std::string& report, std::string& console) {
  WorkTuning tuning;
  tuning.readBlock = block;
  tuning.parallelMinimum = 1;
  tuning.printRows = 1 + block % 3;
  return RunInMemory(input, report, console, tuning);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return -1;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view query = input.substr(0, input.find('\n'));
  if (query.size() < input.size() && !query.empty() && query.back() == '\r') query.remove_suffix(1);
  size_t first = query.find("product");
  if (first != std::string_view::npos &&
      query.find("product", first + 1) != std::string_view::npos) {
    return -1;
  }
  std::string report, console;
  int status = RunInMemory(input, report, console);
  const bool known = (status == 0 && console == "Sikeres vegrehajtas.") ||
                     (status == 1 && console.empty()) ||
                     (status == 1 && console.rfind("Hiba a lekerdezesben: ", 0) == 0);
  if (!known) std::abort();
  // The report always starts with the query line.
  if (report.compare(0, query.size(), query) != 0) std::abort();
  std::string splitReport, splitConsole;
  const size_t block = 1 + (size == 0 ? 0 : data[size / 2] % 64);
  const int splitStatus = RunSplit(input, block, splitReport, splitConsole);
  if (splitReport != report || splitConsole != console || splitStatus != status) std::abort();
  int fullStatus;
  if (ReportKeepingEveryTable(input, fullStatus) != report || fullStatus != status) std::abort();
  return 0;
}
