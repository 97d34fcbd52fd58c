/*
 * Ranks candidate names by how closely they are spelled to a word. NearestNames scores each
 * candidate with EditDistance, unless Folded makes both texts equal, which counts as distance 0.
 * Candidates identical to the word are left out.
 */
#include "edit_distance.h"

#include <algorithm>
#include <cctype>

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value at j - 1, which row[j - 1] has already overwritten.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

namespace {

std::string Folded(std::string_view text) {
  std::string folded;
  for (char c : text) {
    // Without the unsigned cast, a negative char would be undefined behaviour in tolower.
    if (c != ' ') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

}  // namespace

std::vector<std::string> NearestNames(std::string_view word,
                                      const std::vector<std::string>& candidates, size_t limit) {
  constexpr size_t kLongest = 64;
  std::vector<std::pair<size_t, size_t>> scored;  // (distance, candidate position)
  if (word.size() > kLongest) return {};
  const std::string foldedWord = Folded(word);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::string& candidate = candidates[i];
    if (candidate.size() > kLongest || candidate == word) continue;
    size_t distance = Folded(candidate) == foldedWord ? 0 : EditDistance(word, candidate);
    // A third of the longer length, at least 1: 10 characters allow 3 edits, 2 allow 1.
    size_t allowed = std::max<size_t>(1, std::max(word.size(), candidate.size()) / 3);
    if (distance <= allowed) scored.emplace_back(distance, i);
  }
  // Pairs compare by distance, then position, so ties keep the candidates' order.
  std::stable_sort(scored.begin(), scored.end());
  std::vector<std::string> nearest;
  for (const auto& [distance, position] : scored) {
    const std::string& name = candidates[position];
    // A repeated candidate must not use up the limit.
    if (std::find(nearest.begin(), nearest.end(), name) != nearest.end()) continue;
    nearest.push_back(name);
    if (nearest.size() == limit) break;
  }
  return nearest;
}
