// The context every family of the query's findings shares, and the small text helpers they use.
#include "check/lint_context.h"

#include <cctype>

#include "query/condition.h"

bool IsSpaceLike(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimSpaceLike(std::string_view text) {
  while (!text.empty() && IsSpaceLike(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceLike(text.back())) text.remove_suffix(1);
  return text;
}

bool HasOtherWhiteSpace(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsSpaceLike(c) && c != ' '; });
}

bool HasEdgeSpaceLike(std::string_view text) {
  return !text.empty() && (IsSpaceLike(text.front()) || IsSpaceLike(text.back()));
}

std::string Joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text += separator;
    text += names[i];
  }
  return text;
}

std::string NamesInWords(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text += i + 1 == names.size() ? " and " : ", ";
    text += Quoted(names[i]);
  }
  return text;
}

std::string ListInWords(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i != 0) text += i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  for (const std::string& name : names) quoted.push_back(Quoted(name));
  return Joined(quoted, " or ");
}

std::vector<std::string> AttributeNames(const TableHeader& header) {
  std::vector<std::string> names;
  for (const Table::attrData& attribute : header) names.push_back(attribute.name);
  return names;
}

std::string AttributeList(const TableHeader& header, size_t listed) {
  if (header.empty()) return "no attributes";
  std::vector<std::string> names;
  for (size_t i = 0; i < header.size() && i < listed; ++i) {
    names.push_back(header[i].name);
  }
  std::string text = "attributes " + Joined(names, ", ");
  if (header.size() > listed) text += ", ...";
  return text;
}

size_t CountNamed(const TableHeader& header, std::string_view name) {
  return static_cast<size_t>(std::count_if(
      header.begin(), header.end(), [&](const Table::attrData& a) { return a.name == name; }));
}

bool IsNumberLiteral(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i > digits && TrimSpaceLike(text.substr(i)).empty();
}

bool IsSingleQuoted(std::string_view text) {
  return text.size() >= 2 && text.front() == '\'' && text.back() == '\'';
}

bool StartsWithOtherQuote(std::string_view text) {
  return std::any_of(std::begin(kOtherQuotes), std::end(kOtherQuotes),
                     [&](std::string_view quote) { return text.starts_with(quote); });
}

bool ParenthesisOutsideQuotes(std::string_view text) {
  bool quoted = false;
  for (char c : text) {
    if (c == '\'') quoted = !quoted;
    if (!quoted && (c == '(' || c == ')')) return true;
  }
  return false;
}

bool WritableNames(const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty() || HasEdgeSpaceLike(name) || name.find_first_of(",()'") != std::string::npos ||
        std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), name) !=
            names.begin() + static_cast<std::ptrdiff_t>(i)) {
      return false;
    }
  }
  return !names.empty();
}

Fix QueryFix(TextSpan span, std::string replacement) {
  return Fix{1, span.begin + 1, span.size(), std::move(replacement)};
}

bool SameIgnoringCase(std::string_view word, std::string_view keyword) {
  return word.size() == keyword.size() &&
         std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

std::string OnlyCaseMatch(std::string_view word, const std::vector<std::string>& names) {
  std::string match;
  for (const std::string& name : names) {
    if (name == word || !SameIgnoringCase(word, name)) continue;
    if (!match.empty()) return {};
    match = name;
  }
  return match;
}

std::string ShownOperand(std::string_view operand) {
  return IsSingleQuoted(operand) ? std::string(operand) : Quoted(operand);
}

QueryLint::QueryLint(const QueryTree& tree, const EvaluationTrace& trace, const NearValues& near,
                     const FileFacts& file, const CheckTuning& tuning,
                     std::vector<Finding>& findings)
    : tree(tree),
      trace(trace),
      near(near),
      tuning(tuning),
      findings(findings),
      tableNames(file.tableNames),
      tableHeaders(file.tableHeaders),
      typeCauses(file.typeCauses),
      renamingsLeft(tuning.mostSuggestions),
      suggestionsLeft(tuning.mostSuggestions),
      conditionsLeft(tuning.mostSuggestions),
      queryRunsLeft(tuning.queryFixTrials) {
  if (tree.Text().size() <= TextIndex::kMaxLength) index.emplace(tree.Text());
}

size_t QueryLint::Report(FindingId name, TextSpan span, std::vector<std::string> args, Extra extra,
                         AtPiece at, bool atFailure) {
  if (added >= tuning.mostQueryFindings && !atFailure) {
    ++leftOut;
    return Finding::kRootCause;
  }
  if (!atFailure) ++added;
  findings.push_back(NewFinding(name, {1, span.begin + 1, span.size()}, args,
                                std::move(extra.notes), std::move(extra.fixes), at));
  findings.back().followsFrom = SlipBehind(name, span);
  return findings.size() - 1;
}

size_t QueryLint::SlipBehind(FindingId name, TextSpan span) const {
  if (!Holds(RuleOf(name).groups, FindingGroup::kFollowsASlip)) return Finding::kRootCause;
  for (const QueryLint::SlipCause& cause : causes) {
    // A piece that holds the slip, or ends right before it (the ")" relalg cut it at).
    const bool holds = span.begin <= cause.at.begin && cause.at.begin <= span.end;
    const bool within =
        cause.region.size() > 1 && cause.region.begin <= span.begin && span.end <= cause.region.end;
    if (holds || within) return cause.finding;
  }
  return Finding::kRootCause;
}

size_t QueryLint::SlipInOperands(const QueryNode& node, const TableHeader& header) const {
  for (const QueryLint::SlipCause& cause : causes) {
    for (TextSpan operand : {node.left, node.right}) {
      if (cause.at.begin < operand.begin || cause.at.begin >= operand.end) continue;
      std::string_view text = Text(operand);
      std::string stripped;
      for (char c : TrimSpaceLike(text)) {
        if (c != '\'' && c != '(' && c != ')') stripped += c;
      }
      if (CountNamed(header, stripped) > 0 || ParenthesisOutsideQuotes(text)) return cause.finding;
    }
  }
  return Finding::kRootCause;
}

bool QueryLint::CompilesAgainst(std::string_view condition, const TableHeader& header) {
  if (condition.size() > tuning.longestRewritten || conditionsLeft == 0) return false;
  --conditionsLeft;
  const QueryTree tree = QueryTree::Condition(condition);
  std::vector<ConditionDecision> decisions(tree.NodeCount());
  Condition(tree, tree.Root(), header, nullptr, &decisions);
  return std::none_of(decisions.begin(), decisions.end(), [](const ConditionDecision& decision) {
    return decision.failure != FailureReason::kNone;
  });
}
