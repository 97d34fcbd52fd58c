// The checker's fixes on arbitrary inputs: every fix it offers must work when applied.
//
// For every finding that carries fixes, its fixes alone are applied (ApplyFixes) and the mended
// input is checked and run again: no crash, the finding is gone from the place the fix wrote, no
// error appears that the input did not already have, and a run of relalg that succeeded still
// succeeds. A fix the checker is not sure of must not be offered at all.
//
// The first byte picks the input's form: arbitrary bytes as the whole file; a query built from
// the bytes (as fuzz_query builds them) over fixed tables; or a built query over the same tables
// written with the slips students make in files (types such as INT or float, numbers in quotes,
// texts without quotes), so that the file's fixes meet queries that read the columns they change.
// Inputs are capped at 16 KiB and queries may use "product" at most once, for the reasons
// fuzz_input gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/checker.h"
#include "eval/driver.h"
#include "fuzz_gen.h"

namespace {

// FuzzDatabase's tables, with each type and cell written in one of the ways students write them.
std::string SlippedDatabase(ByteChoices& in) {
  static const char* const kNumberTypes[] = {"int", "int", "INT", "Int", "integer", "float",
                                             "number", "decimal(5)"};
  static const char* const kTextTypes[] = {"char(3)", "char(3)", "varchar(5)", "text"};
  auto number = [&](const char* cell) -> std::string {
    static const char* const kForms[] = {"", "", "", "'", " ", "q"};
    std::string form = in.Pick(kForms);
    if (form == "'") return "'" + std::string(cell) + "'";
    if (form == "q") return std::string(cell) + "x";
    return form + cell;
  };
  auto text = [&](const char* cell) -> std::string {
    static const char* const kForms[] = {"'", "'", "'", "", "\"", " '"};
    std::string quote = in.Pick(kForms);
    if (quote == " '") return " '" + std::string(cell) + "'";
    return quote + cell + quote;
  };
  std::string r = "R(a " + std::string(in.Pick(kNumberTypes)) + ", b " + in.Pick(kTextTypes) +
                  ")\n";
  for (auto [a, b] : {std::pair{"3", "x"}, {"1", "y"}, {"3", "x"}, {"-2", "ab"}, {"0", ""}}) {
    r += number(a) + "," + text(b) + "\n";
  }
  std::string s = "S(a " + std::string(in.Pick(kNumberTypes)) + ", d " + in.Pick(kTextTypes) +
                  ")\n";
  for (auto [a, d] : {std::pair{"1", "y"}, {"5", "x"}, {"3", "x"}}) {
    s += number(a) + "," + text(d) + "\n";
  }
  std::string t = "T(d " + std::string(in.Pick(kTextTypes)) + ", c " + in.Pick(kNumberTypes) +
                  ")\n";
  for (auto [d, c] : {std::pair{"x", "2"}, {"y", "1"}}) t += text(d) + "," + number(c) + "\n";
  return r + "\n" + s + "\n" + t + "\nE(a int, b char(3))\n";
}

// Whether `f` points at nothing but text that one of `fixes` wrote (in the mended input's
// columns, taken for each edit as if it were the only one on its line).
bool InWrittenText(const Finding& f, const std::vector<Fix>& fixes) {
  for (const Fix& fix : fixes) {
    const size_t end = fix.column + std::max<size_t>(fix.replacement.size(), 1);
    if (f.line == fix.line && f.column >= fix.column && f.column + f.length <= end) return true;
  }
  return false;
}

// Whether the piece `f` points at in `fixed` stands in `input` as well: a fix that nests or
// reorders the pieces of a query (product(R,S,T) -> product(product(R,S),T)) writes them again,
// and a piece that failed before may fail again, folded under another finding then.
bool CarriedOver(const Finding& f, const std::string& fixed, const std::string& input) {
  size_t lineStart = 0;
  for (size_t line = 1; line < f.line && lineStart != std::string::npos; ++line) {
    lineStart = fixed.find('\n', lineStart);
    if (lineStart != std::string::npos) ++lineStart;
  }
  if (lineStart == std::string::npos || f.column == 0) return false;
  const size_t begin = lineStart + f.column - 1;
  if (begin >= fixed.size() || f.length == 0) return false;
  const std::string_view piece = std::string_view(fixed).substr(begin, f.length);
  return input.find(piece) != std::string::npos;
}

void PrintFinding(const char* what, const Finding& finding) {
  std::fprintf(stderr, "%s: %zu:%zu [%.*s] %s\n", what, finding.line, finding.column,
               static_cast<int>(finding.id.size()), finding.id.data(), finding.message.c_str());
}

// `what` of the fix of `finding`, and the finding of the mended input that shows it, if one does.
[[noreturn]] void Fail(const char* what, const std::string& input, const Finding& finding,
                       const std::string& fixed, const Finding* shown = nullptr) {
  PrintFinding(what, finding);
  if (shown != nullptr) PrintFinding("shown by", *shown);
  std::fprintf(stderr, "input:\n%s\nmended input:\n%s\n", input.c_str(), fixed.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<std::string> built =
      FuzzInput(data, size, 3, [](unsigned form, ByteChoices& in) {
        return form == 1 ? std::string(FuzzDatabase()) : SlippedDatabase(in);
      });
  if (!built) return -1;
  const std::string& input = *built;
  std::string report, console;
  const bool ranBefore = RunInMemory(input, report, console) == 0;
  const std::vector<Finding> before = CheckInput(input, false).findings;
  std::set<std::string_view> errorsBefore;
  for (const Finding& f : before) {
    if (f.severity == Finding::Severity::kError) errorsBefore.insert(f.id);
  }
  for (const Finding& finding : before) {
    if (finding.fixes.empty()) continue;
    const std::string fixed = ApplyFixes(input, finding.fixes);
    // A fix that writes a second "product" makes a query this target does not run.
    if (QueryHasTwoProducts(fixed)) continue;
    const std::vector<Finding> after = CheckInput(fixed, false).findings;
    if (!Mended(finding, after)) Fail("the fix does not mend its finding", input, finding, fixed);
    // On an input that fails, mending its first failure lets the evaluation go on to pieces it
    // never reached, whose own slips may then show; what the fix wrote must not be one of them.
    for (const Finding& f : after) {
      if (f.severity == Finding::Severity::kError && !errorsBefore.contains(f.id) &&
          InWrittenText(f, finding.fixes) && !CarriedOver(f, fixed, input)) {
        Fail("the fix brings a new error", input, finding, fixed, &f);
      }
    }
    if (ranBefore && RunInMemory(fixed, report, console) != 0) {
      Fail("the fix makes a run that succeeded fail", input, finding, fixed);
    }
  }
  return 0;
}
