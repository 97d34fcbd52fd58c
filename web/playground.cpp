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
#include <emscripten/bind.h>
#include <emscripten/val.h>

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

val Run(const std::string& input) {
  std::string report;
  std::string console;
  const int status = RunInMemory(input, report, console);
  val result = val::object();
  result.set("report", Bytes(report));
  result.set("console", Bytes(console));
  result.set("status", status);
  return result;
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

val Check(const std::string& input) {
  const CheckResult checked = CheckInput(input, /*wantTree=*/true);
  val findings = val::array();
  for (const Finding& finding : checked.findings)
    findings.call<void>("push", FindingObject(finding));
  val result = val::object();
  result.set("findings", findings);
  result.set("tree", Bytes(checked.tree));
  return result;
}

}  // namespace

EMSCRIPTEN_BINDINGS(relalg_playground) {
  emscripten::function("run", &Run);
  emscripten::function("check", &Check);
}
