/*
 * Builds the text for one input as a single string, in the order findings, tree, SQL, verdict;
 * only the out-of-memory report goes straight to stdout.
 */
#include "check/text_format.h"

#include <cstdio>

#include "check/checker.h"
#include "check/finding_table.h"

namespace {

void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

std::string RenderTextInput(const InputReport& input, bool summaryOnly, bool details) {
  std::string text = FormatFindings(input.name, input.lines, input.findings);
  text += input.printedTree;
  text += input.sql;
  if (!input.verdict) return text;
  std::string verdict = input.verdict->text;
  if (summaryOnly) {
    // Keeps the first line with its newline. The verdict must contain one: without it, npos + 1
    // wraps to 0 and the text becomes empty.
    if (!details) verdict.resize(verdict.find('\n') + 1);
    text += input.name;
    text += ": ";
  }
  text += verdict;
  return text;
}

void PrintTextOutOfMemory(std::string_view name, bool compared, bool summaryOnly) {
  const FindingRule& rule = RuleOf(FindingId::kOutOfMemory);
  Print(name);
  Print(":1:1: error: ");
  Print(rule.message);
  Print(" [");
  Print(rule.id);
  // An empty source line, then the caret under column 1, matching the position 1:1.
  Print("]\n\n^\n");
  if (!compared) return;
  if (summaryOnly) {
    Print(name);
    Print(": ");
  }
  Print("no result to compare: the query fails\n");
}

// The four counts are printed as given; the caller keeps the sum consistent.
std::string RenderTextTotals(size_t inputs, size_t match, size_t differ, size_t failed) {
  return std::to_string(inputs) + " inputs: " + std::to_string(match) + " match, " +
         std::to_string(differ) + " differ, " + std::to_string(failed) + " fail\n";
}
