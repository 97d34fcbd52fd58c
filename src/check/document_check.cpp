/*
 * Checks the text, then summarizes its tables, each step guarded on its own so that running out of
 * memory in the second keeps the first's findings.
 */
#include "check/document_check.h"

#include <utility>

#include "check/checker.h"
#include "support/out_of_memory.h"

DocumentCheck CheckDocument(std::string_view text) {
  DocumentCheck document;
  CheckResult check;
  if (RanOutOfMemory([&] {
        check = CheckInput(text, CheckRequest{.outline = true});
        document.findings = std::move(check.findings);
      })) {
    document.findings.assign(1, OutOfMemoryFinding());
  }
  // Runs even when the check above ran out of memory, so the tables can still be summarized
  // without its outline.
  if (RanOutOfMemory([&] {
        document.assist.emplace(InputOutline{SummarizeTables(text), std::move(check.outline)});
      })) {
    document.assist.reset();
  }
  return document;
}
