#include "support/edit_distance.h"

#include <algorithm>
#include <cctype>

size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the table: two letters swapped count as one slip.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, row);
  }
  return previous[b.size()];
}

namespace {

std::string Folded(std::string_view text) {
  std::string folded;
  for (char c : text) {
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
    size_t longer = std::max(word.size(), candidate.size());
    const size_t allowed = longer <= 3 ? 0 : longer <= 5 ? 1 : std::max<size_t>(2, longer / 3);
    size_t lengthGap = longer - std::min(word.size(), candidate.size());
    // The gap in length is a lower bound of the distance, and cheap: most names of a large file
    // stop here. (Folding drops spaces, so a gap made of spaces still gets its chance.)
    if (lengthGap > allowed && candidate.find(' ') == std::string::npos &&
        word.find(' ') == std::string_view::npos) {
      continue;
    }
    size_t distance = Folded(candidate) == foldedWord ? 0 : EditDistance(word, candidate);
    if (distance <= allowed) scored.emplace_back(distance, i);
  }
  std::stable_sort(scored.begin(), scored.end());
  std::vector<std::string> nearest;
  for (const auto& [distance, position] : scored) {
    const std::string& name = candidates[position];
    if (std::find(nearest.begin(), nearest.end(), name) != nearest.end()) continue;
    nearest.push_back(name);
    if (nearest.size() == limit) break;
  }
  return nearest;
}
