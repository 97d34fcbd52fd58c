#include "check/near_values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "values/value.h"

namespace {

// The base letter, in lower case, of each code point from U+00C0 to U+017F, or '.' for one that
// is no accented Latin letter (Æ, ×, ß, Œ, ...), which then folds to nothing but itself.
constexpr std::string_view kLatinBase =
    "aaaaaa.ceeeeiiiidnooooo.ouuuuy.."       // U+00C0..U+00DF
    "aaaaaa.ceeeeiiiidnooooo.ouuuuy.y"       // U+00E0..U+00FF
    "aaaaaaccccccccddddeeeeeeeeeegggggggg"   // U+0100..U+0123
    "hhhhiiiiiiiiii..jjkk.llllllllllnnnnnn"  // U+0124..U+0148
    "...oooooo..rrrrrrsssssssstttttt"        // U+0149..U+0167
    "uuuuuuuuuuuuwwyyyzzzzzz.";              // U+0168..U+017F
static_assert(kLatinBase.size() == 0x180 - 0xC0);

// The folded unit of the text at `i`, advancing `i` past the bytes it took.
char NextUnit(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead >= 0xC3 && lead <= 0xC5 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((next & 0xC0) == 0x80) {
      const char base = kLatinBase[(lead - 0xC3) * 64u + (next - 0x80u)];
      if (base != '.') {
        i += 2;
        return base;
      }
    }
  }
  ++i;
  return lead >= 'A' && lead <= 'Z' ? static_cast<char>(lead - 'A' + 'a') : text[i - 1];
}

std::string_view WithoutEdgeSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsQuotedLiteral(std::string_view text) {
  return text.size() >= 2 && text.front() == '\'' && text.back() == '\'';
}

}  // namespace

std::string FoldedText(std::string_view text) {
  text = WithoutEdgeSpaces(text);
  std::string folded;
  for (size_t i = 0; i < text.size();) folded += NextUnit(text, i);
  return folded;
}

bool FoldsTo(std::string_view text, std::string_view folded) {
  text = WithoutEdgeSpaces(text);
  // A unit takes one or two bytes: a text shorter than the folded one cannot fold to it.
  if (text.size() < folded.size()) return false;
  size_t j = 0;
  for (size_t i = 0; i < text.size();) {
    if (j == folded.size() || NextUnit(text, i) != folded[j]) return false;
    ++j;
  }
  return j == folded.size();
}

void NearValues::Look(const QueryTree& tree, NodeId select, const Table& input,
                      const EvaluationTrace& trace) {
  const NodeId condition = tree.Node(select).second;
  tree.Walk(condition, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (step.leaving || scansLeft_ == 0) return true;
    const QueryNode& node = tree.Node(step.node);
    if (node.kind != NodeKind::kComparison || node.relation == Relation::kNone) return true;
    if (step.node >= trace.conditions.size() || step.node >= trace.decisions.size()) return true;
    const ConditionDecision& decision = trace.decisions[step.node];
    const ConditionCount& count = trace.conditions[step.node];
    if (decision.decided && decision.failure == FailureReason::kNone && decision.numeric) {
      LookForYears(tree, node, decision, input);
      return true;
    }
    if (node.relation != Relation::kEq && node.relation != Relation::kNeq) return true;
    if (!decision.decided || decision.failure != FailureReason::kNone || decision.numeric) {
      return true;
    }
    // One operand an attribute, the other a quoted literal.
    if ((decision.leftColumn >= 0) == (decision.rightColumn >= 0)) return true;
    const int column = std::max(decision.leftColumn, decision.rightColumn);
    const std::string_view literal = tree.Text(decision.leftColumn >= 0 ? node.right : node.left);
    if (!IsQuotedLiteral(literal)) return true;
    // Only where the literal matched no row that reached it: EQ held for none, NEQ for all.
    const bool matchedNone =
        node.relation == Relation::kEq ? count.held == 0 : count.held == count.reached;
    if (count.reached == 0 || !matchedNone) return true;
    --scansLeft_;
    NearValue near;
    // Every row reached the comparison and none equalled the literal: no row of the column holds
    // it, and the scan need not look for it.
    const bool exactAbsent = count.reached == input.RowCount();
    if (Scan(input, static_cast<size_t>(column), literal, exactAbsent, near) &&
        !near.values.empty()) {
      found_[step.node] = std::move(near);
    }
    return true;
  });
}

bool NearValues::Scan(const Table& input, size_t column, std::string_view literal, bool exactAbsent,
                      NearValue& near) const {
  const std::string folded = FoldedText(literal.substr(1, literal.size() - 2));
  if (folded.empty()) return false;  // '' or '  ': nothing to be near
  // The first bytes a text folding to `folded` can start with: most values are turned away by
  // their first byte, without a call.
  std::array<bool, 256> mayStart{};
  const auto first = static_cast<unsigned char>(folded.front());
  mayStart[' '] = mayStart[first] = true;
  if (first >= 'a' && first <= 'z') {
    mayStart[first - 'a' + 'A'] = mayStart[0xC3] = mayStart[0xC4] = mayStart[0xC5] = true;
  }
  for (size_t row = 0; row < input.RowCount(); ++row) {
    const auto* value = static_cast<const String*>(input.RowAt(row)[column].get());
    const std::string_view quoted = value->GetValue();
    // The quoted form's second byte is the text's first (or its closing quote).
    if (!mayStart[static_cast<unsigned char>(quoted[1])]) continue;
    if (!exactAbsent && quoted == literal) return false;
    if (!FoldsTo(value->Text(), folded)) continue;
    if (std::find(near.values.begin(), near.values.end(), quoted) != near.values.end()) continue;
    if (near.values.size() == kept_) {
      near.more = true;
      continue;
    }
    near.values.emplace_back(quoted);
  }
  return true;
}

// '98: a quote and two digits, the way a year is written with its century left out.
std::optional<int> TwoDigitYear(std::string_view literal) {
  auto digit = [&](size_t at) { return std::isdigit(static_cast<unsigned char>(literal[at])); };
  if (literal.size() != 3 || literal[0] != '\'' || !digit(1) || !digit(2)) {
    return std::nullopt;
  }
  return (literal[1] - '0') * 10 + (literal[2] - '0');
}

void NearValues::LookForYears(const QueryTree& tree, const QueryNode& node,
                              const ConditionDecision& decision, const Table& input) {
  if ((decision.leftColumn >= 0) == (decision.rightColumn >= 0)) return;
  const TextSpan operand = decision.leftColumn >= 0 ? node.right : node.left;
  const std::string_view text = tree.Text(operand);
  const std::string_view literal = WithoutEdgeSpaces(text);
  const std::optional<int> year = TwoDigitYear(literal);
  if (!year) return;
  --scansLeft_;
  const size_t column = static_cast<size_t>(std::max(decision.leftColumn, decision.rightColumn));
  NearValue near;
  for (size_t row = 0; row < input.RowCount(); ++row) {
    const int32_t value = static_cast<const Number*>(input.RowAt(row)[column].get())->GetValue();
    if (value < 1000 || value > 9999 || value % 100 != *year) continue;
    const std::string written = std::to_string(value);
    if (std::find(near.values.begin(), near.values.end(), written) != near.values.end()) continue;
    if (near.values.size() == kept_) {
      near.more = true;
      break;
    }
    near.values.push_back(written);
  }
  if (!near.values.empty()) {
    years_[operand.begin + static_cast<size_t>(literal.data() - text.data())] = std::move(near);
  }
}

const NearValue* NearValues::YearsAt(size_t literal) const {
  auto it = years_.find(literal);
  return it == years_.end() ? nullptr : &it->second;
}

const NearValue* NearValues::Of(NodeId comparison) const {
  auto it = found_.find(comparison);
  return it == found_.end() ? nullptr : &it->second;
}
