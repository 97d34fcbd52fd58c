// Literals near the data: a text literal that equals no value of the attribute it is compared
// with, but equals one when case, the accents of Latin letters and the spaces around the text are
// not looked at ('szeged' where the column holds 'Szeged').
//
// relalg compares texts byte for byte, so such a literal quietly selects nothing. The checker
// looks for it while the query is evaluated (EvaluationTrace::selected), because only then are the
// rows a selection read still there. It costs nothing for a comparison that held as expected: a
// column is read only for an equality (EQ, NEQ) of a text attribute with a quoted literal that
// held for no row it reached (NEQ: for every row), once, comparing folded texts in place without
// copying a value. A year written '98 in a numeric comparison (a quoted text that reads as 0
// there) gets the same look: the column's four-digit values that end in 98.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/check_tuning.h"
#include "eval/evaluation.h"
#include "query/tree.h"
#include "tables/table.h"

// `text` with its letters folded: ASCII letters in lower case, the UTF-8 Latin letters of
// U+00C0..U+017F (á, É, ő, ü, ł, ...) as their base letter in lower case, the spaces before and
// after it left out. Other bytes stay as they are.
std::string FoldedText(std::string_view text);
// Whether FoldedText(text) == folded, without building it.
bool FoldsTo(std::string_view text, std::string_view folded);

// What the column of one comparison holds near its literal.
struct NearValue {
  std::vector<std::string> values;  // the distinct values equal to it up to folding (quoted form)
  bool more = false;                // further distinct ones were left out
};

class NearValues {
 public:
  explicit NearValues(const CheckTuning& tuning = kDefaultCheckTuning)
      : kept_(tuning.nearValuesKept), scansLeft_(tuning.nearValueScans) {}
  // Looks at the comparisons of the condition of selection `select` of `tree`, whose rows were
  // `input` and whose counts and decisions are in `trace`.
  void Look(const QueryTree& tree, NodeId select, const Table& input, const EvaluationTrace& trace);
  // What was found for comparison `comparison`, or nullptr.
  const NearValue* Of(NodeId comparison) const;
  // The four-digit values of a numeric column that a literal '98 (a year with its century left
  // out) compared with it can stand for, by where the literal begins in the query; nullptr for
  // none.
  const NearValue* YearsAt(size_t literal) const;

 private:
  // A comparison's column read for values near `literal`; false when a value equals it exactly
  // (which `exactAbsent` says no value does).
  bool Scan(const Table& input, size_t column, std::string_view literal, bool exactAbsent,
            NearValue& near) const;

  // A numeric comparison with a literal '98: the column's values that end in 98.
  void LookForYears(const QueryTree& tree, const QueryNode& node,
                    const ConditionDecision& decision, const Table& input);

  std::unordered_map<NodeId, NearValue> found_;
  std::unordered_map<size_t, NearValue> years_;
  size_t kept_;       // near values kept for one comparison
  size_t scansLeft_;  // a condition of many such comparisons costs at most this many passes
};
