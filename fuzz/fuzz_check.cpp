// The checker on arbitrary inputs: no crash, no sanitizer report, and its errors agree with
// relalg's outcome on every input (an error exactly when the run fails).
//
// The first byte picks the input's form: arbitrary bytes as the whole file, or a query built from
// the bytes (as fuzz_query builds them) over fixed tables, so that both the file findings and the
// query findings are explored. Inputs are capped at 16 KiB and queries may use "product" at most
// once, for the reasons fuzz_input gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "check/checker.h"
#include "eval/driver.h"
#include "fuzz_gen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<std::string> built =
      FuzzInput(data, size, 2, [](unsigned, ByteChoices&) { return std::string(FuzzDatabase()); });
  if (!built) return -1;
  const std::string& input = *built;
  std::string report, console;
  const bool fails = RunInMemory(input, report, console) != 0;
  std::optional<ResultRows> result;
  CheckResult check = CheckInput(input, true, &result);
  const bool hasError = FindingsStatus(check.findings) == 2;
  if (fails != hasError || fails == result.has_value()) std::abort();
  for (const Finding& finding : check.findings) {
    if (finding.line == 0 || finding.column == 0 || finding.length == 0) std::abort();
  }
  // Formatting must cope with every finding, whatever the bytes around it.
  if (!check.findings.empty() && FormatFindings("input", input, check.findings).empty()) {
    std::abort();
  }
  return 0;
}
