// The bridge between the playground page and the core, compiled to WebAssembly and run inside the
// page's Web Worker. It exports to JavaScript:
//
//   run(input)      -> {report: Uint8Array, console: Uint8Array, status: number}
//   check(input)    -> {findings: [{line, col, length, severity, message, notes}],
//                       tree: Uint8Array}
//
// `input` is the editor's text, which reaches the core as its UTF-8 bytes. The report and the
// console text go back as bytes, exactly as `relalg` writes them; the page decodes them for display
// and keeps the bytes for the download.
//
// Running out of memory (a query of tens of megabytes, say) never escapes to the page: run gives
// relalg's "Nincs eleg memoria!\n" and status 1, check the one out-of-memory finding. The input
// arrives as a JavaScript value and is copied into the module inside that guard, since the copy
// of a large text can be what does not fit.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <new>
#include <stdexcept>
#include <string>

#include "check/checker.h"
#include "eval/driver.h"

namespace {

using emscripten::val;

// A JavaScript copy of `bytes`: a view into the module's memory would dangle once they are freed.
val Bytes(const std::string& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), data));
}

val RunResult(const std::string& report, const std::string& console, int status) {
  val result = val::object();
  result.set("report", Bytes(report));
  result.set("console", Bytes(console));
  result.set("status", status);
  return result;
}

val Run(const val& text) {
  try {
    const std::string input = text.as<std::string>();
    std::string report;
    std::string console;
    const int status = RunInMemory(input, report, console);
    return RunResult(report, console, status);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return RunResult("", "Nincs eleg memoria!\n", 1);
}

val FindingObject(const Finding& finding) {
  val notes = val::array();
  for (const std::string& note : finding.notes) notes.call<void>("push", Bytes(note));
  val object = val::object();
  object.set("line", static_cast<double>(finding.line));
  object.set("col", static_cast<double>(finding.column));
  object.set("length", static_cast<double>(finding.length));
  object.set("severity", std::string(SeverityName(finding.severity)));
  object.set("message", Bytes(finding.message));
  object.set("notes", notes);
  return object;
}

val CheckResultObject(const CheckResult& checked) {
  val findings = val::array();
  for (const Finding& finding : checked.findings)
    findings.call<void>("push", FindingObject(finding));
  val result = val::object();
  result.set("findings", findings);
  result.set("tree", Bytes(checked.tree));
  return result;
}

val Check(const val& text) {
  try {
    const std::string input = text.as<std::string>();
    return CheckResultObject(CheckInput(input, /*wantTree=*/true));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  CheckResult outOfMemory;
  outOfMemory.findings.push_back(OutOfMemoryFinding());
  return CheckResultObject(outOfMemory);
}

}  // namespace

EMSCRIPTEN_BINDINGS(relalg_playground) {
  emscripten::function("run", &Run);
  emscripten::function("check", &Check);
}
