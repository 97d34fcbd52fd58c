#include "check/document_check.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "check/checker.h"

DocumentCheck CheckDocument(std::string_view text) {
  DocumentCheck document;
  CheckResult check;
  try {
    check = CheckInput(text, CheckRequest{.outline = true});
    document.findings = std::move(check.findings);
  } catch (const std::bad_alloc&) {
    document.findings.assign(1, OutOfMemoryFinding());
  } catch (const std::length_error&) {
    document.findings.assign(1, OutOfMemoryFinding());
  }
  try {
    document.assist.emplace(InputOutline{SummarizeTables(text), std::move(check.outline)});
  } catch (const std::bad_alloc&) {
    document.assist.reset();
  } catch (const std::length_error&) {
    document.assist.reset();
  }
  return document;
}
