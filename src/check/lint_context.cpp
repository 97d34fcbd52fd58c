// The context every family of the query's findings shares, and the small text helpers they use.
#include "check/lint_context.h"

#include <cctype>

#include "query/condition.h"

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

std::vector<std::string> AttributesOfKind(const TableHeader& header, bool numeric, int other) {
  std::vector<std::string> names;
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].IsNumeric() == numeric && static_cast<int>(i) != other) {
      names.push_back(header[i].name);
    }
  }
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
      tokens(tree.Text()),
      trace(trace),
      near(near),
      tuning(tuning),
      findings(findings),
      tableNames(file.tableNames),
      tableHeaders(file.tableHeaders),
      typeCauses(file.typeCauses),
      renamingsLeft(tuning.mostSuggestions),
      suggestionsLeft(tuning.mostSuggestions),
      qualifiedReadingsLeft(tuning.mostSuggestions),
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
  if (!findings.back().fixes.empty()) findings.back().unprovenNote = std::move(extra.unprovenNote);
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

namespace {

// `text` without any of its quotes and parentheses: "('title" is "title". A text's body holds no
// quote as relalg reads quotes, so that its own parentheses are tokens of the body read alone.
std::string WithoutQuotesAndParentheses(std::string_view text) {
  std::string kept;
  auto keepUnquoted = [&](std::string_view body) {
    QueryLexer(body, QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
      if (token.kind != TokenKind::kOpen && token.kind != TokenKind::kClose) {
        kept += body.substr(token.span.begin, token.span.size());
      }
      return true;
    });
  };
  QueryLexer(text, QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    const std::string_view bytes = text.substr(token.span.begin, token.span.size());
    if (token.kind == TokenKind::kLiteral) {
      keepUnquoted(bytes.substr(1, bytes.size() - 2));
    } else if (token.kind == TokenKind::kUnclosedLiteral) {
      keepUnquoted(bytes.substr(1));
    } else if (token.kind != TokenKind::kOpen && token.kind != TokenKind::kClose) {
      kept += bytes;
    }
    return true;
  });
  return kept;
}

}  // namespace

size_t QueryLint::SlipInOperands(const QueryNode& node, const TableHeader& header) const {
  for (const QueryLint::SlipCause& cause : causes) {
    for (TextSpan operand : {node.left, node.right}) {
      if (cause.at.begin < operand.begin || cause.at.begin >= operand.end) continue;
      const std::string stripped = WithoutQuotesAndParentheses(TrimSpaceLike(Text(operand)));
      if (CountNamed(header, stripped) > 0 ||
          ParenthesisOutsideQuotes(tokens.Of(operand, QuoteReading::kRelalg))) {
        return cause.finding;
      }
    }
  }
  return Finding::kRootCause;
}

NameReading QueryLint::ReadName(std::string_view word, const std::vector<std::string>& names,
                                size_t limit) {
  NameReading reading;
  // "(title" or "year]": a bracket is notation, not a slip of the name's letters, and reading the
  // name without it would mend one piece of a list and leave the rest as it is.
  if (suggestionsLeft == 0 || word.empty() ||
      word.find_first_of("()[]{}") != std::string_view::npos) {
    return reading;
  }
  --suggestionsLeft;
  // 'Title' for 'title', 'Eotvos' for 'Eötvös': the same name to a reader, one for the student.
  const std::string folded = FoldedText(word);
  for (const std::string& name : names) {
    if (reading.candidates.size() == limit) break;
    if (name != word && FoldsTo(name, folded) &&
        std::find(reading.candidates.begin(), reading.candidates.end(), name) ==
            reading.candidates.end()) {
      reading.candidates.push_back(name);
    }
  }
  reading.sameButForCase = !reading.candidates.empty();
  if (!reading.sameButForCase) reading.candidates = NearestNames(word, names, limit);
  return reading;
}

namespace {

// Words that name the same attribute in homework tables, folded (FoldedText), by group: a name of
// a group that no attribute has reads as the one attribute named by another word of its group.
// Few and common on purpose: each is a guess a run has to prove, and a wider list would read
// more names that were meant as something else.
struct SameMeaning {
  std::string_view word;
  int group;
};
constexpr SameMeaning kSameMeaning[] = {
    {"city", 0}, {"town", 0},       {"born", 1},   {"birth", 1}, {"birthyear", 1},
    {"year", 1}, {"birth_year", 1}, {"rating", 2}, {"score", 2}, {"stars", 2},
};

int MeaningGroup(std::string_view folded) {
  for (const SameMeaning& entry : kSameMeaning) {
    if (entry.word == folded) return entry.group;
  }
  return -1;
}

// The one name of `names` that `word` is the start or the end of, with at most this many bytes
// more, and fewer than the word has: "id" for "mid", "member" for "member_id", but not "me" for
// "name", where the word is too little of the name to stand for it.
constexpr size_t kMostAffixBytes = 3;

std::string OnlyAffixReading(std::string_view word, const std::vector<std::string>& names) {
  std::string match;
  if (word.size() < 2) return match;  // one letter is the start or end of too many names
  for (const std::string& name : names) {
    if (name.size() <= word.size() || name.size() - word.size() > kMostAffixBytes ||
        name.size() - word.size() >= word.size() ||
        (!name.starts_with(word) && !name.ends_with(word)) || name == match) {
      continue;
    }
    if (!match.empty()) return {};
    match = name;
  }
  return match;
}

std::string OnlyReadingByMeaning(std::string_view word, const std::vector<std::string>& names) {
  const std::string folded = FoldedText(word);
  const int group = MeaningGroup(folded);
  std::string match;
  if (group < 0) return match;
  for (const std::string& name : names) {
    const std::string other = FoldedText(name);
    if (other == folded || MeaningGroup(other) != group || name == match) continue;
    if (!match.empty()) return {};
    match = name;
  }
  return match;
}

}  // namespace

NameReading QueryLint::ReadAttribute(std::string_view word, const std::vector<std::string>& names,
                                     size_t limit) {
  if (suggestionsLeft == 0) return {};
  NameReading reading = ReadName(word, names, limit);
  if (!reading.candidates.empty() || word.find_first_of("()[]{}") != std::string_view::npos) {
    return reading;
  }
  std::string other = OnlyAffixReading(word, names);
  if (other.empty()) other = OnlyReadingByMeaning(word, names);
  if (!other.empty()) {
    reading.candidates.push_back(std::move(other));
    reading.otherWord = true;
  }
  return reading;
}

std::string QueryLint::QualifiedMeaning(NodeId under, std::string_view qualified,
                                        const TableHeader& header, bool* guessed) {
  const size_t dot = qualified.rfind('.');
  if (under == kNoNode || dot == std::string_view::npos || qualifiedReadingsLeft == 0) return {};
  --qualifiedReadingsLeft;
  const std::string_view qualifier = qualified.substr(0, dot);
  const std::string_view attribute = qualified.substr(dot + 1);
  // The tables `under` reads: each loaded table outside a rename, and each rename's target with
  // the header of what it renames (and that table's name, when it is a loaded table).
  struct Source {
    std::string_view name;
    const TableHeader* names;
    const TableHeader* renamed = nullptr;
    std::string_view renamedTable = {};
  };
  std::vector<Source> sources;
  bool unknown = false;  // a piece evaluation did not get to: its names are not known
  tree.Walk(under, QueryTree::Order::kTables, [&](const QueryTree::Step& step) {
    if (step.leaving || unknown) return false;
    const QueryNode& node = tree.Node(step.node);
    if (node.kind == NodeKind::kTable) {
      const TableHeader* loaded = LoadedTable(Text(node.span));
      if (loaded == nullptr) unknown = true;
      sources.push_back({Text(node.span), loaded});
    } else if (node.kind == NodeKind::kRename && node.second != kNoNode) {
      const NodeOutcome* renamed = Outcome(node.first);
      const NodeOutcome* result = Outcome(step.node);
      if (renamed == nullptr || result == nullptr) {
        unknown = true;
        return false;
      }
      const QueryNode& input = tree.Node(node.first);
      sources.push_back({Text(tree.Node(node.second).name), &result->header, &renamed->header,
                         input.kind == NodeKind::kTable ? Text(input.span) : std::string_view()});
      return false;  // what it renames is no longer read by its own names
    }
    return true;
  });
  if (unknown) return {};
  // The name the position of `attribute` in a renamed table has after the rename.
  auto byPosition = [&](const Source& source) -> std::string {
    if (source.renamed == nullptr || CountNamed(*source.renamed, attribute) != 1) return {};
    for (size_t i = 0; i < source.renamed->size() && i < source.names->size(); ++i) {
      if ((*source.renamed)[i].name == attribute) return (*source.names)[i].name;
    }
    return {};
  };
  const Source* named = nullptr;
  size_t namedCount = 0, renamedCount = 0;
  const Source* renamedFrom = nullptr;
  for (const Source& source : sources) {
    if (source.name == qualifier) named = &source, ++namedCount;
    if (source.renamedTable == qualifier) renamedFrom = &source, ++renamedCount;
  }
  // Dropping the qualifier reads `name` as the qualifier's attribute only when no other table
  // has one of that name.
  auto onlyOf = [&](const Source& source, std::string_view name) {
    return std::none_of(sources.begin(), sources.end(), [&](const Source& s) {
      return &s != &source && CountNamed(*s.names, name) > 0;
    });
  };
  std::string meant;
  if (namedCount == 1 && CountNamed(*named->names, attribute) > 0) {
    if (onlyOf(*named, attribute)) meant = attribute;
  } else if (namedCount == 1) {
    meant = byPosition(*named);
    if (meant.empty() && guessed != nullptr) {
      const NameReading reading = ReadAttribute(attribute, AttributeNames(*named->names), 2);
      if (const std::string* only = reading.Only(); only != nullptr && onlyOf(*named, *only)) {
        meant = *only;
        *guessed = true;
      }
    }
  } else if (namedCount == 0 && renamedCount == 1) {
    meant = byPosition(*renamedFrom);
  }
  if (meant.empty() || CountNamed(header, meant) != 1) return {};
  return meant;
}

void QueryLint::GatherQualifiedFixes() {
  if (qualifiedFixes.size() < 2) return;
  Finding& first = findings[qualifiedFixes.front()];
  if (first.followsFrom != Finding::kRootCause || first.fixes.empty()) return;
  auto overlaps = [&](const Fix& fix) {
    return std::any_of(first.fixes.begin(), first.fixes.end(), [&](const Fix& taken) {
      return fix.line == taken.line && fix.column < taken.column + taken.length &&
             taken.column < fix.column + fix.length;
    });
  };
  // The fix's words say the edits it carries besides its own ("write reader2, town2 for L2.town
  // and isbn2 for L2.isbn"), so that they go with the fix should a trial drop it.
  std::vector<std::string> others;
  for (size_t k = 1; k < qualifiedFixes.size(); ++k) {
    Finding& other = findings[qualifiedFixes[k]];
    if (other.followsFrom != Finding::kRootCause || other.fixes.empty() ||
        !other.unprovenNote.empty() ||  // a guess is proven alone, never carried by another
        std::any_of(other.fixes.begin(), other.fixes.end(), overlaps)) {
      continue;
    }
    for (const Fix& fix : other.fixes) {
      const std::string_view text = tree.Text();
      const std::string_view written =
          fix.column >= 1 && fix.column - 1 <= text.size() ? text.substr(fix.column - 1, fix.length)
                                                           : std::string_view();
      others.push_back(fix.replacement + " for " + std::string(written));
    }
    first.fixes.insert(first.fixes.end(), other.fixes.begin(), other.fixes.end());
    other.followsFrom = qualifiedFixes.front();
  }
  if (!others.empty()) first.notes.front() += ", " + ListInWords(others);
}

bool OfferReading(const NameReading& reading, TextSpan span, Extra& extra,
                  std::string_view prefix) {
  if (reading.candidates.empty()) return false;
  const std::string note = std::string(prefix) + "did you mean " + QuotedList(reading.candidates) + "?";
  // A name that cannot stand in a query as itself (a table named ")Book", a name with a comma)
  // is said, never written in.
  const std::string* only = reading.Only();
  if (only != nullptr && WritableNames({*only})) {
    extra.fixes.push_back(QueryFix(span, *only));
    extra.unprovenNote = note;
  } else {
    extra.notes.push_back(note);
  }
  return true;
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
