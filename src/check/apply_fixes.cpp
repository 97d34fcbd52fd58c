#include "check/apply_fixes.h"

#include <algorithm>
#include <cstddef>
#include <string>

std::string ApplyFixes(std::string_view input, std::vector<Fix> fixes) {
  // The byte where each line begins, up to the last line an edit is on: a fix of a line near the
  // top of a large input reads no further.
  size_t lastLine = 0;
  for (const Fix& fix : fixes) lastLine = std::max(lastLine, fix.line);
  std::vector<size_t> lineStarts = {0};
  for (size_t at = 0; lineStarts.size() < lastLine;) {
    const size_t end = input.find('\n', at);
    if (end == std::string_view::npos) break;
    lineStarts.push_back(end + 1);
    at = end + 1;
  }
  auto offsetOf = [&](const Fix& fix) {
    if (fix.line == 0 || fix.line > lineStarts.size()) return input.size();
    return std::min(lineStarts[fix.line - 1] + fix.column - 1, input.size());
  };
  std::stable_sort(fixes.begin(), fixes.end(),
                   [&](const Fix& a, const Fix& b) { return offsetOf(a) > offsetOf(b); });
  std::string text(input);
  size_t limit = text.size();  // edits apply from the end; one that overlaps a later one is left
  for (const Fix& fix : fixes) {
    size_t begin = offsetOf(fix);
    if (begin + fix.length > limit) continue;
    text.replace(begin, fix.length, fix.replacement);
    limit = begin;
  }
  return text;
}
