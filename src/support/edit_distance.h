// Edit distance and the nearest names: how the checker guesses what a misspelt word meant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The number of single-byte insertions, deletions, substitutions and swaps of two neighbouring
// bytes that turn `a` into `b`.
// Costs O(|a| |b|); callers keep the texts short.
size_t EditDistance(std::string_view a, std::string_view b);

// The candidates nearest to `word` by edit distance, best first, at most `limit` of them, ties
// in the candidates' order. A candidate counts only when it is close enough to be a plausible
// slip, judged by the edits relative to the length: a name of up to 3 bytes only when it is equal
// to `word` without case and spaces (in so short a name one edit makes another word), one edit
// for up to 5 bytes, otherwise two, or a third of the longer text's length when that is more.
// Texts longer than 64 bytes are never candidates.
std::vector<std::string> NearestNames(std::string_view word,
                                      const std::vector<std::string>& candidates, size_t limit = 3);
