#include "check/query_lint.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>

#include "check/finding_table.h"
#include "check/tree_print.h"
#include "eval/driver.h"
#include "eval/evaluation.h"
#include "query/argument_split.h"
#include "query/condition.h"
#include "query/error.h"
#include "query/tree.h"
#include "support/edit_distance.h"

namespace {

constexpr size_t kListedAttributes = 20;
constexpr size_t kMostSuggestions = 100;
constexpr size_t kMostQueryFindings = 50;

bool IsSpaceLike(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimSpaceLike(std::string_view text) {
  while (!text.empty() && IsSpaceLike(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceLike(text.back())) text.remove_suffix(1);
  return text;
}

// White space other than the space, which the reading never skips.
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

std::string QuotedList(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  for (const std::string& name : names) quoted.push_back(Quoted(name));
  return Joined(quoted, " or ");
}

std::string HeaderText(std::string_view name, const std::vector<Table::attrData>& header) {
  return HeaderLineText(name, header);
}

std::vector<std::string> AttributeNames(const std::vector<Table::attrData>& header) {
  std::vector<std::string> names;
  for (const Table::attrData& attribute : header) names.push_back(attribute.name);
  return names;
}

std::string AttributeList(const std::vector<Table::attrData>& header) {
  if (header.empty()) return "no attributes";
  std::vector<std::string> names;
  for (size_t i = 0; i < header.size() && i < kListedAttributes; ++i) {
    names.push_back(header[i].name);
  }
  std::string text = "attributes " + Joined(names, ", ");
  if (header.size() > kListedAttributes) text += ", ...";
  return text;
}

size_t CountNamed(const std::vector<Table::attrData>& header, std::string_view name) {
  return static_cast<size_t>(std::count_if(
      header.begin(), header.end(), [&](const Table::attrData& a) { return a.name == name; }));
}

// Whether a text reads as a number: optional spaces, a sign, digits.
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
  return text.starts_with("\"") || text.starts_with("\xE2\x80\x98") ||
         text.starts_with("\xE2\x80\x99") || text.starts_with("\xE2\x80\x9C") ||
         text.starts_with("\xE2\x80\x9D");
}

bool ParenthesisOutsideQuotes(std::string_view text) {
  bool quoted = false;
  for (char c : text) {
    if (c == '\'') quoted = !quoted;
    if (!quoted && (c == '(' || c == ')')) return true;
  }
  return false;
}

// A fix on the query line: `span` replaced by `replacement`.
Fix QueryFix(TextSpan span, std::string replacement) {
  return Fix{1, span.begin + 1, span.size(), std::move(replacement)};
}

// Whether `word` is `keyword` up to the case of its letters.
bool SameIgnoringCase(std::string_view word, std::string_view keyword) {
  return word.size() == keyword.size() &&
         std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// The one name of `names` that `word` spells up to case, or empty: a fix that is certain.
std::string OnlyCaseMatch(std::string_view word, const std::vector<std::string>& names) {
  std::string match;
  for (const std::string& name : names) {
    if (name == word || !SameIgnoringCase(word, name)) continue;
    if (!match.empty()) return {};
    match = name;
  }
  return match;
}

// The notes and edits a finding carries besides its message.
struct Extra {
  std::vector<std::string> notes = {};
  std::vector<Fix> fixes = {};
};

class QueryLinter {
 public:
  QueryLinter(const QueryTree& tree, const EvaluationTrace& trace, const QueryCheckRequest& request,
              std::vector<Finding>& findings)
      : tree_(tree),
        trace_(trace),
        findings_(findings),
        tableNames_(request.file.tableNames),
        typeCauses_(request.file.typeCauses) {
    if (tree.Text().size() <= TextIndex::kMaxLength) index_.emplace(tree.Text());
  }

  // `failure` is the span where evaluation failed, when it did.
  void Run(const std::optional<QueryError>& failure);
  // See QueryCheck.
  bool KindsCanFail() const { return kindsCanFail_; }
  const std::vector<size_t>& TypesReadAsText() const { return typesReadAsText_; }

 private:
  // Adds a finding of rule `name` at `span`; past kMostQueryFindings only the finding at the
  // piece where evaluation failed (`atFailure`) is added, and the rest are counted for one
  // closing note. Returns its index in the findings, or Finding::kRootCause when left out.
  size_t Report(FindingId name, TextSpan span, std::vector<std::string> args, Extra extra = {},
                AtPiece at = AtPiece::kFails, bool atFailure = false) {
    if (added_ >= kMostQueryFindings && !atFailure) {
      ++leftOut_;
      return Finding::kRootCause;
    }
    if (!atFailure) ++added_;
    findings_.push_back(NewFinding(name, {1, span.begin + 1, span.size()}, args,
                                   std::move(extra.notes), std::move(extra.fixes), at));
    return findings_.size() - 1;
  }
  // A finding of a rule that makes relalg fail where rows reach the piece at `node`.
  size_t ReportFailing(const QueryNode& node, bool reached, FindingId name, TextSpan span,
                       std::vector<std::string> args, Extra extra = {}) {
    return Report(name, span, std::move(args), std::move(extra), At(node, reached),
                  FailedHere(node));
  }
  AtPiece At(const QueryNode& node, bool reached) const {
    if (FailedHere(node)) return AtPiece::kFails;
    if (failure_) return reached ? AtPiece::kReachedAfterFailure : AtPiece::kNotGotTo;
    return reached ? AtPiece::kHeldUp : AtPiece::kNotReached;
  }
  std::string_view Text(TextSpan span) const { return tree_.Text(span); }
  const NodeOutcome* Outcome(NodeId id) const {
    if (id == kNoNode || id >= trace_.nodes.size() || !trace_.nodes[id].evaluated) return nullptr;
    return &trace_.nodes[id];
  }
  // What compiling the condition node `id` against its table's header decided, if it was compiled.
  const ConditionDecision* Decision(NodeId id) const {
    if (id >= trace_.decisions.size() || !trace_.decisions[id].decided) return nullptr;
    return &trace_.decisions[id];
  }
  // Why evaluation failed at table expression `id`, as the evaluator decided it.
  FailureReason FailureAt(NodeId id) const {
    return id < trace_.nodes.size() ? trace_.nodes[id].failure.reason : FailureReason::kNone;
  }
  ConditionCount Count(NodeId id) const {
    return id < trace_.conditions.size() ? trace_.conditions[id] : ConditionCount{};
  }
  // Whether the failure of evaluation is at this node.
  bool FailedHere(const QueryNode& node) const { return failure_ && failure_->span() == node.span; }
  // The file's finding that declared `attribute` with a type that looks numeric, if any.
  size_t CauseOfType(const Table::attrData& attribute) const {
    for (const TypeCause& cause : typeCauses_) {
      if (cause.attribute == attribute.name && cause.type == attribute.type) return cause.finding;
    }
    return Finding::kRootCause;
  }

  // NearestNames for the first kMostSuggestions findings: a query with a million broken pieces
  // over a hundred thousand tables must not cost their product.
  std::vector<std::string> Nearest(std::string_view word, const std::vector<std::string>& names,
                                   size_t limit = 3) {
    if (suggestionsLeft_ == 0) return {};
    --suggestionsLeft_;
    return NearestNames(word, names, limit);
  }
  void Parentheses();
  void TableExpression(NodeId id);
  void NoTable(const QueryNode& node);
  void UnknownOperator(const QueryNode& node);
  void Shapes(NodeId id);
  void Projection(NodeId id);
  void Renaming(NodeId id);
  void Selection(const QueryNode& node);
  void ConditionNode(NodeId id, const NodeOutcome* table);
  void Comparison(NodeId id, const NodeOutcome* table, bool reached);
  // The unrecognised keyword of a comparison; returns the finding's index.
  size_t UnknownKeyword(const QueryNode& node);
  // Whether the condition at `node` with `keyword` for its own reads as a condition throughout:
  // a fix that makes the arguments of "and(" conditions must find conditions there.
  bool ReadsAsCondition(const QueryNode& node, std::string_view keyword);
  // Whether `condition` compiles against `header` with no piece that fails: what the condition
  // compiler decides, so that a fix never trades a slip for an error.
  bool CompilesAgainst(std::string_view condition, const std::vector<Table::attrData>& header);
  // A literal operand of a comparison of the given kind.
  void Operand(const QueryNode& node, TextSpan operand, const NodeOutcome& table, bool numeric,
               int attribute);
  // `attribute`: the attribute the other operand names, -1 when it names none.
  void TextOperand(const QueryNode& node, TextSpan operand, const NodeOutcome& table,
                   int attribute);
  void BadCondition(const QueryNode& node, bool reached);

  const QueryTree& tree_;
  const EvaluationTrace& trace_;
  std::vector<Finding>& findings_;
  const std::vector<std::string>& tableNames_;
  const std::vector<TypeCause>& typeCauses_;
  std::optional<QueryError> failure_;
  std::optional<TextIndex> index_;
  size_t suggestionsLeft_ = kMostSuggestions;
  size_t conditionsLeft_ = kMostSuggestions;  // ReadsAsCondition's tries
  bool kindsCanFail_ = false;
  std::vector<size_t> typesReadAsText_;
  size_t added_ = 0;    // findings added, besides the one where evaluation failed
  size_t leftOut_ = 0;  // findings past kMostQueryFindings
};

void QueryLinter::Run(const std::optional<QueryError>& failure) {
  failure_ = failure;
  // Table expressions, without recursion: the tree may be nested a million deep.
  tree_.Walk(tree_.Root(), QueryTree::Order::kTables, [&](const QueryTree::Step& step) {
    if (!step.leaving) TableExpression(step.node);
    return true;
  });
  Parentheses();
  if (failure_ && failure_->kind() == QueryError::Kind::kUndefined) {
    // Every failure has a node of its own above; this is the backstop.
    bool located = std::any_of(findings_.begin(), findings_.end(), [](const Finding& f) {
      return f.severity == Finding::Severity::kError;
    });
    if (!located) {
      Report(FindingId::kQueryFails, failure_->span(), {Quoted(failure_->text())}, {},
             AtPiece::kFails, true);
    }
  }
  if (leftOut_ > 0) {
    findings_.push_back(NewFinding(FindingId::kFindingsLeftOut, {1, 1, 1},
                                   {std::to_string(leftOut_), std::to_string(kMostQueryFindings)}));
  }
}

// Parentheses outside quotes, counted as the argument split counts them.
void QueryLinter::Parentheses() {
  std::string_view query = tree_.Text();
  std::vector<size_t> open;
  bool quoted = false;
  size_t lastClose = std::string_view::npos;
  for (size_t i = 0; i < query.size(); ++i) {
    char c = query[i];
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') open.push_back(i);
    if (c == ')') {
      lastClose = i;
      if (open.empty()) {
        Report(FindingId::kUnmatchedCloseParenthesis, {i, i + 1}, {},
               {{"remove it, or add the \"(\" it closes"}});
        continue;
      }
      open.pop_back();
    }
  }
  const QueryNode& root = tree_.Node(tree_.Root());
  const bool application = root.kind != NodeKind::kTable && root.kind != NodeKind::kUnsplittable;
  if (open.size() == 1 && application && open.front() == query.find('(')) {
    // A ")" added after a quote that is never closed would be part of a text.
    Extra extra;
    if (!quoted) extra.fixes.push_back(QueryFix({query.size(), query.size()}, ")"));
    Report(FindingId::kMissingFinalParenthesis, {query.size(), query.size() + 1}, {},
           std::move(extra));
  } else {
    for (size_t position : open) {
      Report(FindingId::kUnclosedParenthesis, {position, position + 1}, {},
             {{"a piece that lacks its \")\" reads to the end of its text"}});
    }
  }
  if (application && lastClose != std::string_view::npos &&
      !TrimSpaceLike(query.substr(lastClose + 1)).empty()) {
    size_t begin = query.find_first_not_of(' ', lastClose + 1);
    Report(FindingId::kTextAfterQuery, {begin, query.size()}, {},
           {{"remove it, or move it inside the query"}});
  }
}

void QueryLinter::TableExpression(NodeId id) {
  const QueryNode& node = tree_.Node(id);
  switch (node.kind) {
    case NodeKind::kUnsplittable:
      NoTable(node);
      break;
    case NodeKind::kUnknownOperator:
      UnknownOperator(node);
      break;
    case NodeKind::kUnion:
    case NodeKind::kMinus:
      kindsCanFail_ = true;
      Shapes(id);
      break;
    case NodeKind::kProject:
      Projection(id);
      break;
    case NodeKind::kRename:
      Renaming(id);
      break;
    case NodeKind::kSelect:
      Selection(node);
      break;
    default:
      break;
  }
}

void QueryLinter::NoTable(const QueryNode& node) {
  std::string_view text = Text(node.span);
  if (text.empty()) {
    ReportFailing(node, true, FindingId::kEmptyArgument, node.span, {});
    return;
  }
  Extra extra;
  std::string_view trimmed = TrimSpaceLike(text);
  if (trimmed != text &&
      std::find(tableNames_.begin(), tableNames_.end(), trimmed) != tableNames_.end()) {
    extra.notes.push_back(std::string(HasOtherWhiteSpace(text) ? "the white space" : "the space") +
                          " beside the name is part of it");
    extra.fixes.push_back(QueryFix(node.span, std::string(trimmed)));
  } else if (std::string match = OnlyCaseMatch(trimmed, tableNames_);
             !match.empty() && trimmed == text) {
    extra.fixes.push_back(QueryFix(node.span, match));
  } else if (std::vector<std::string> near = Nearest(trimmed, tableNames_); !near.empty()) {
    extra.notes.push_back("did you mean " + QuotedList(near) + "?");
  } else if (!tableNames_.empty()) {
    std::vector<std::string> names(tableNames_.begin(),
                                   tableNames_.begin() + std::min<size_t>(tableNames_.size(), 10));
    extra.notes.push_back("the tables are " + QuotedList(names));
  }
  if (trimmed.find('(') != std::string_view::npos) {
    extra.notes.push_back("an operator application needs two arguments separated by a comma");
  }
  ReportFailing(node, true, FindingId::kUnknownTable, node.span, {Quoted(text)}, std::move(extra));
}

void QueryLinter::UnknownOperator(const QueryNode& node) {
  std::string_view name = Text(node.name);
  Extra extra;
  std::vector<std::string> operators(kOperatorKeywords.begin(), kOperatorKeywords.end());
  if (std::string match = OnlyCaseMatch(name, operators); !match.empty()) {
    extra.fixes.push_back(QueryFix(node.name, match));
  } else {
    std::vector<std::string> near = Nearest(name, operators, 1);
    if (near.empty()) {
      // "join", "intersect": not a slip of one keyword; name the closest anyway.
      size_t best = 0;
      for (size_t i = 1; i < operators.size(); ++i) {
        if (EditDistance(name, operators[i]) < EditDistance(name, operators[best])) best = i;
      }
      near.push_back(operators[best]);
    }
    extra.notes.push_back("did you mean " + Quoted(near.front()) + "?");
    extra.notes.push_back(
        "the operators are union, minus, product, project, rename and select, in lower case");
  }
  static constexpr std::pair<std::string_view, std::string_view> kOtherLanguages[] = {
      {"join", "a join is select(product(R, S), EQ(a,b))"},
      {"intersect", "an intersection is minus(R, minus(R, S))"},
      {"intersection", "an intersection is minus(R, minus(R, S))"},
      {"except", "a difference is minus(R, S)"},
      {"difference", "a difference is minus(R, S)"},
      {"where", "a selection is select(R, EQ(a,1))"}};
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [word, hint] : kOtherLanguages) {
    if (lower == word) extra.notes.push_back(std::string(hint));
  }
  ReportFailing(node, true, FindingId::kUnknownOperator,
                node.name.size() > 0 ? node.name : node.span, {Quoted(name)}, std::move(extra));
}

void QueryLinter::Shapes(NodeId id) {
  const QueryNode& node = tree_.Node(id);
  const NodeOutcome* first = Outcome(node.first);
  const NodeOutcome* second = Outcome(node.second);
  if (first == nullptr || second == nullptr) return;
  if (FailureAt(id) != FailureReason::kShapesDiffer) return;
  ReportFailing(node, true, FindingId::kShapesDiffer, node.span, {std::string(Text(node.name))},
                {{"first:  " + HeaderText(first->name, first->header),
                  "second: " + HeaderText(second->name, second->header)}});
}

void QueryLinter::Projection(NodeId id) {
  const QueryNode& node = tree_.Node(id);
  const NodeOutcome* table = Outcome(node.first);
  if (table == nullptr || node.second == kNoNode) return;
  const QueryNode& list = tree_.Node(node.second);
  std::span<const TextSpan> names = tree_.Names(list);
  const std::string has = Quoted(table->name) + " has " + AttributeList(table->header);
  if (FailureAt(id) == FailureReason::kEmptyProjection) {
    ReportFailing(node, true, FindingId::kProjectNoAttribute,
                  list.span.size() > 0 ? list.span : node.span, {}, {{has}});
    return;
  }
  // The evaluator took the names up to the first that no attribute has (its `columns`) and
  // stopped there; names past that one it never looked up, and get the same lookup here so that
  // every unknown name is named at once.
  const FailureReason failure = FailureAt(id);
  if (failure != FailureReason::kNone && failure != FailureReason::kNoSuchAttribute) return;
  if (failure == FailureReason::kNone && Outcome(id) == nullptr) return;  // out of memory
  const size_t taken = trace_.nodes[id].columns.size();
  const std::vector<std::string> attributeNames = AttributeNames(table->header);
  for (size_t i = 0; i < names.size(); ++i) {
    const TextSpan span = names[i];
    std::string_view name = Text(span);
    const bool found = i < taken || (i > taken && CountNamed(table->header, name) > 0);
    const size_t count = found ? CountNamed(table->header, name) : 0;
    if (count == 1) continue;
    if (count > 1) {
      Report(FindingId::kSharedAttributeName, span,
             {Quoted(table->name), Quoted(name), "a projection takes the last of them"},
             {{"rename one side before the product to choose"}});
      continue;
    }
    if (name.empty()) {
      ReportFailing(node, true, FindingId::kProjectEmptyName, {span.begin, span.begin + 1}, {},
                    {{has}});
      continue;
    }
    Extra extra;
    std::string_view trimmed = TrimSpaceLike(name);
    if (trimmed != name && CountNamed(table->header, trimmed) > 0) {
      extra.notes.push_back("the space after a name is part of it");
      extra.fixes.push_back(QueryFix(span, std::string(trimmed)));
    } else if (size_t dot = name.rfind('.'); dot != std::string_view::npos &&
                                             CountNamed(table->header, name.substr(dot + 1)) > 0) {
      extra.notes.push_back("qualified names are not supported");
      if (CountNamed(table->header, name.substr(dot + 1)) == 1) {
        extra.fixes.push_back(QueryFix(span, std::string(name.substr(dot + 1))));
      }
    } else if (std::vector<std::string> near = Nearest(trimmed, attributeNames); !near.empty()) {
      extra.notes.push_back("did you mean " + QuotedList(near) + "?");
    }
    extra.notes.push_back(has);
    ReportFailing(node, true, FindingId::kProjectUnknownAttribute, span,
                  {Quoted(name), Quoted(table->name)}, std::move(extra));
  }
}

void QueryLinter::Renaming(NodeId id) {
  const QueryNode& node = tree_.Node(id);
  const NodeOutcome* table = Outcome(node.first);
  if (table == nullptr || node.second == kNoNode) return;
  const QueryNode& target = tree_.Node(node.second);
  std::span<const TextSpan> names = tree_.Names(target);
  const size_t wanted = table->header.size();
  const FailureReason failure = FailureAt(id);
  if (failure == FailureReason::kTargetWithoutParenthesis ||
      failure == FailureReason::kTooFewNames) {
    const TextSpan span = target.span.size() > 0 ? target.span : node.span;
    Extra extra{{Quoted(table->name) + " has " + AttributeList(table->header)}};
    if (failure == FailureReason::kTargetWithoutParenthesis) {
      ReportFailing(node, true, FindingId::kRenameWithoutParenthesis, span, {}, std::move(extra));
    } else {
      ReportFailing(node, true, FindingId::kRenameTooFewNames, span,
                    {std::to_string(names.size()) + (names.size() == 1 ? " name" : " names"),
                     Quoted(table->name), std::to_string(wanted)},
                    std::move(extra));
    }
    return;
  }
  std::string_view newName = Text(target.name);
  if (HasEdgeSpaceLike(newName)) {
    Report(FindingId::kRenameTableNameSpace, target.name, {Quoted(newName)},
           {{}, {QueryFix(target.name, std::string(TrimSpaceLike(newName)))}});
  }
  for (size_t i = 0; i < names.size() && i < wanted; ++i) {
    std::string_view name = Text(names[i]);
    if (HasEdgeSpaceLike(name)) {
      Report(FindingId::kRenameAttributeSpace, names[i], {Quoted(name)},
             {{}, {QueryFix(names[i], std::string(TrimSpaceLike(name)))}});
    }
  }
  if (names.size() > wanted) {
    TextSpan first = names[wanted];
    TextSpan last = names.back();
    Report(FindingId::kRenameSurplusNames, {first.begin, std::max(last.end, first.begin + 1)},
           {std::to_string(names.size()), Quoted(table->name), std::to_string(wanted)});
  }
}

void QueryLinter::Selection(const QueryNode& node) {
  const NodeOutcome* table = Outcome(node.first);
  if (node.second == kNoNode) return;
  // The parts of the condition, without recursion.
  tree_.Walk(node.second, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (!step.leaving) ConditionNode(step.node, table);
    return true;
  });
}

void QueryLinter::ConditionNode(NodeId id, const NodeOutcome* table) {
  const QueryNode& node = tree_.Node(id);
  const bool reached = Count(id).reached > 0;
  switch (node.kind) {
    case NodeKind::kAnd:
    case NodeKind::kOr: {
      if (node.second == kNoNode) break;
      TextSpan second = tree_.Node(node.second).span;
      // A comma at the top level of the second condition: a third condition. The index finds it
      // without scanning, so that a chain of AND nested a million deep stays linear.
      size_t comma = index_ ? index_->SplitComma(second.begin, second.end) : TextIndex::npos;
      if (comma != TextIndex::npos) {
        std::string keyword(Text(node.name));
        Report(FindingId::kExtraCondition, {comma, second.end}, {keyword},
               {{"nest them: " + keyword + "(c1," + keyword + "(c2,c3))"}});
      }
      break;
    }
    case NodeKind::kComparison:
      Comparison(id, table, reached);
      break;
    case NodeKind::kBadCondition:
      BadCondition(node, reached);
      break;
    default:
      break;
  }
}

void QueryLinter::BadCondition(const QueryNode& node, bool reached) {
  switch (node.flaw) {
    case ConditionFlaw::kNoParenthesis:
      ReportFailing(node, reached, FindingId::kNotACondition, node.span, {Quoted(Text(node.span))});
      break;
    case ConditionFlaw::kNoSecondOperand:
      ReportFailing(node, reached, FindingId::kMissingSecondCondition, node.span,
                    {std::string(Text(node.name))});
      break;
    case ConditionFlaw::kNoComma:
      ReportFailing(node, reached, FindingId::kComparisonWithoutComma, node.span, {});
      break;
    case ConditionFlaw::kNone:
      ReportFailing(node, reached, FindingId::kConditionFails, node.span,
                    {Quoted(Text(node.span))});
      break;
  }
}

bool QueryLinter::ReadsAsCondition(const QueryNode& node, std::string_view keyword) {
  constexpr size_t kLongestTried = 4096;  // a longer condition gets no fix rather than a cost
  if (node.span.size() > kLongestTried || conditionsLeft_ == 0) return false;
  --conditionsLeft_;
  std::string_view text = Text(node.span);
  const size_t at = node.name.begin - node.span.begin;
  const std::string corrected = std::string(text.substr(0, at)) + std::string(keyword) +
                                std::string(text.substr(at + node.name.size()));
  const QueryTree tree = QueryTree::Condition(corrected);
  for (NodeId id = 0; id < tree.NodeCount(); ++id) {
    if (tree.Node(id).kind == NodeKind::kBadCondition) return false;
  }
  return true;
}

bool QueryLinter::CompilesAgainst(std::string_view condition,
                                  const std::vector<Table::attrData>& header) {
  constexpr size_t kLongestTried = 4096;  // a longer condition gets no fix rather than a cost
  if (condition.size() > kLongestTried || conditionsLeft_ == 0) return false;
  --conditionsLeft_;
  const QueryTree tree = QueryTree::Condition(condition);
  std::vector<ConditionDecision> decisions(tree.NodeCount());
  Condition(tree, tree.Root(), header, nullptr, &decisions);
  return std::none_of(decisions.begin(), decisions.end(), [](const ConditionDecision& decision) {
    return decision.failure != FailureReason::kNone;
  });
}

size_t QueryLinter::UnknownKeyword(const QueryNode& node) {
  std::string_view keyword = Text(node.name);
  TextSpan span = node.name.size() > 0 ? node.name : node.span;
  Extra extra;
  std::string_view trimmed = TrimSpaceLike(keyword);
  std::vector<std::string> keywords(kConditionKeywords.begin(), kConditionKeywords.end());
  std::string match = OnlyCaseMatch(trimmed, keywords);
  if (std::find(keywords.begin(), keywords.end(), trimmed) != keywords.end()) match = trimmed;
  if (!match.empty() && node.name.size() > 0 && ReadsAsCondition(node, match)) {
    if (trimmed != keyword) {
      extra.notes.push_back(
          std::string(HasOtherWhiteSpace(keyword) ? "the white space" : "the space") +
          " beside the keyword is part of it");
    }
    extra.fixes.push_back(QueryFix(node.name, match));
  } else if (std::vector<std::string> near = Nearest(trimmed, keywords, 1); !near.empty()) {
    extra.notes.push_back("did you mean " + near.front() + "?");
  }
  if (extra.fixes.empty()) {
    extra.notes.push_back(
        "the keywords are EQ, NEQ, LT, LTE, GT, GTE, NOT, AND and OR, in capitals, each followed "
        "at once by \"(\"");
  }
  return Report(FindingId::kUnknownConditionKeyword, span, {Quoted(keyword)}, std::move(extra));
}

void QueryLinter::Comparison(NodeId id, const NodeOutcome* table, bool reached) {
  const QueryNode& node = tree_.Node(id);
  size_t keywordFinding = Finding::kRootCause;
  bool logicalKeyword = false;  // "and(", "Or (": the operands are conditions, not operands
  if (node.relation == Relation::kNone) {
    keywordFinding = UnknownKeyword(node);
    std::string_view trimmed = TrimSpaceLike(Text(node.name));
    logicalKeyword = SameIgnoringCase(trimmed, "AND") || SameIgnoringCase(trimmed, "OR") ||
                     SameIgnoringCase(trimmed, "NOT");
  }
  // What the condition compiler decided for this comparison against the table's header: the
  // attribute each operand names, the kind the values compare as, or why it cannot compare.
  const ConditionDecision* decision = Decision(id);
  if (table == nullptr || decision == nullptr) {
    kindsCanFail_ = true;  // not compiled: it may compare two attributes
    return;
  }
  if (decision->leftColumn >= 0 && decision->rightColumn >= 0) kindsCanFail_ = true;
  const std::vector<Table::attrData>& header = table->header;
  const std::string_view left = Text(node.left);
  const std::string_view right = Text(node.right);
  if (decision->failure == FailureReason::kNoAttributeOperand) {
    Extra extra;
    for (TextSpan span : {node.left, node.right}) {
      if (logicalKeyword) break;  // the operands are conditions: nothing to say about them
      std::string_view operand = TrimSpaceLike(Text(span));
      if (size_t dot = operand.rfind('.');
          dot != std::string_view::npos && CountNamed(header, operand.substr(dot + 1)) > 0) {
        extra.notes.push_back("qualified names such as " + std::string(operand) +
                              " are not supported");
        if (CountNamed(header, operand.substr(dot + 1)) == 1) {
          extra.fixes.push_back(QueryFix(span, std::string(operand.substr(dot + 1))));
        }
      } else if (CountNamed(header, operand) > 0) {
        extra.notes.push_back("the space beside " + std::string(operand) +
                              " is part of the operand");
        extra.fixes.push_back(QueryFix(span, std::string(operand)));
      } else if (std::vector<std::string> near = Nearest(operand, AttributeNames(header));
                 !near.empty() && !IsNumberLiteral(operand) && !IsSingleQuoted(operand)) {
        extra.notes.push_back(Quoted(operand) + ": did you mean " + QuotedList(near) + "?");
      }
    }
    extra.notes.push_back(Quoted(table->name) + " has " + AttributeList(header));
    size_t added =
        ReportFailing(node, reached, FindingId::kNoAttributeInComparison, node.span,
                      {Quoted(left), Quoted(right), Quoted(table->name)}, std::move(extra));
    if (logicalKeyword && added != Finding::kRootCause) {
      findings_[added].followsFrom = keywordFinding;
    }
    return;
  }
  const int leftColumn = decision->leftColumn;
  const int rightColumn = decision->rightColumn;
  const bool numeric = decision->numeric;
  // An attribute of a numeric-looking type compared with a quoted literal: the query reads it as
  // the text it is, and making it a number would change what the query means.
  for (auto [column, other] : {std::pair{leftColumn, right}, std::pair{rightColumn, left}}) {
    if (column < 0 || !IsSingleQuoted(TrimSpaceLike(other))) continue;
    size_t cause = CauseOfType(header[static_cast<size_t>(column)]);
    if (cause != Finding::kRootCause) typesReadAsText_.push_back(cause);
  }
  if (decision->failure == FailureReason::kOperandKindsDiffer) {
    ReportFailing(node, reached, FindingId::kKindsDiffer, node.span, {},
                  {{Quoted(left) + " is " + (numeric ? "a number" : "a text") + ", " +
                    Quoted(right) + " " + (numeric ? "a text" : "a number")}});
    return;
  }
  for (auto [span, column] :
       {std::pair{node.left, leftColumn}, std::pair{node.right, rightColumn}}) {
    std::string_view name = Text(span);
    if (column >= 0) {
      if (CountNamed(header, name) > 1) {
        Report(FindingId::kSharedAttributeName, span,
               {Quoted(table->name), Quoted(name), "a condition takes the first of them"},
               {{"rename one side before the product to choose"}});
      }
      continue;
    }
    Operand(node, span, *table, numeric, span == node.left ? rightColumn : leftColumn);
  }
}

// A literal operand of a comparison whose kind is known.
void QueryLinter::Operand(const QueryNode& node, TextSpan span, const NodeOutcome& table,
                          bool numeric, int attribute) {
  const std::vector<Table::attrData>& header = table.header;
  std::string_view text = Text(span);
  std::string_view trimmed = TrimSpaceLike(text);
  const bool edgeSpace = trimmed.size() != text.size();
  // A literal that holds a parenthesis outside quotes was cut from a condition whose parentheses
  // or commas are astray; the findings about those say more than one about the literal.
  if (ParenthesisOutsideQuotes(text)) return;
  if (edgeSpace && CountNamed(header, trimmed) > 0) {
    const std::string corrected = std::string(Text(node.name)) + "(" +
                                  std::string(span == node.left ? trimmed : Text(node.left)) + "," +
                                  std::string(span == node.right ? trimmed : Text(node.right)) +
                                  ")";
    Extra extra;
    // The fix writes the whole comparison, which needs its ")" in place, and must compare as the
    // condition compiler would have it (two attributes of one kind).
    if (Text(node.span).ends_with(')') && CompilesAgainst(corrected, header)) {
      extra.fixes.push_back(QueryFix(node.span, corrected));
    }
    Report(FindingId::kSpaceMakesLiteral, span,
           {HasOtherWhiteSpace(text) ? "the white space" : "the space", Quoted(text),
            Quoted(trimmed),
            numeric ? ": it reads as " + std::to_string(ReadInteger(text)) : std::string()},
           std::move(extra));
    return;
  }
  if (!numeric) {
    TextOperand(node, span, table, attribute);
    return;
  }
  if (IsNumberLiteral(text) || (edgeSpace && IsNumberLiteral(trimmed))) return;
  TextSpan trimmedSpan = {
      span.begin + static_cast<size_t>(trimmed.data() - text.data()),
      span.begin + static_cast<size_t>(trimmed.data() - text.data()) + trimmed.size()};
  if (IsSingleQuoted(trimmed) || StartsWithOtherQuote(trimmed)) {
    Extra extra;
    std::string_view bare =
        IsSingleQuoted(trimmed) ? trimmed.substr(1, trimmed.size() - 2) : std::string_view();
    if (IsNumberLiteral(bare) && TrimSpaceLike(bare) == bare) {
      extra.fixes.push_back(QueryFix(trimmedSpan, std::string(bare)));
    }
    Report(FindingId::kQuotedNumber, span, {std::to_string(ReadInteger(text))}, std::move(extra));
    return;
  }
  Extra extra;
  if (size_t dot = trimmed.rfind('.');
      dot != std::string_view::npos && CountNamed(header, trimmed.substr(dot + 1)) > 0) {
    extra.notes.push_back("qualified names are not supported");
    if (CountNamed(header, trimmed.substr(dot + 1)) == 1) {
      extra.fixes.push_back(QueryFix(trimmedSpan, std::string(trimmed.substr(dot + 1))));
    }
  } else if (std::vector<std::string> near = Nearest(trimmed, AttributeNames(header));
             !near.empty()) {
    extra.notes.push_back("did you mean " + QuotedList(near) + "?");
  }
  Report(FindingId::kNameReadAsNumber, span,
         {Quoted(text), Quoted(table.name), std::to_string(ReadInteger(text))}, std::move(extra));
}

// A literal operand of a textual comparison: a literal matches only in its quoted form.
void QueryLinter::TextOperand(const QueryNode& node, TextSpan span, const NodeOutcome& table,
                              int attribute) {
  const std::vector<Table::attrData>& header = table.header;
  std::string_view text = Text(span);
  std::string_view trimmed = TrimSpaceLike(text);
  if (IsSingleQuoted(text)) return;
  TextSpan trimmedSpan = {
      span.begin + static_cast<size_t>(trimmed.data() - text.data()),
      span.begin + static_cast<size_t>(trimmed.data() - text.data()) + trimmed.size()};
  Extra extra;
  if (IsSingleQuoted(trimmed)) {
    const bool leading = trimmed.data() != text.data();
    std::string what = attribute >= 0
                           ? "value of " + Quoted(header[static_cast<size_t>(attribute)].name)
                           : "text";
    const std::string corrected = std::string(Text(node.name)) + "(" +
                                  std::string(span == node.left ? trimmed : Text(node.left)) + "," +
                                  std::string(span == node.right ? trimmed : Text(node.right)) +
                                  ")";
    if (Text(node.span).ends_with(')')) extra.fixes.push_back(QueryFix(node.span, corrected));
    Report(FindingId::kSpaceInLiteral, trimmedSpan,
           {std::string(HasOtherWhiteSpace(text) ? "the white space" : "the space") +
                (leading && span == node.right ? " after the comma" : " beside the quotes"),
            std::string(trimmed), what},
           std::move(extra));
    return;
  }
  if (StartsWithOtherQuote(trimmed)) {
    std::string inner(trimmed);
    for (std::string_view quote :
         {"\"", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D"}) {
      for (size_t at; (at = inner.find(quote)) != std::string::npos;) inner.erase(at, quote.size());
    }
    if (inner.find('\'') == std::string::npos) {
      extra.fixes.push_back(QueryFix(trimmedSpan, "'" + inner + "'"));
    }
    Report(FindingId::kOtherQuotesInLiteral, span, {std::string(trimmed)}, std::move(extra));
    return;
  }
  bool certain = trimmed.find('\'') == std::string_view::npos;
  if (size_t dot = trimmed.rfind('.');
      dot != std::string_view::npos && CountNamed(header, trimmed.substr(dot + 1)) > 0) {
    extra.notes.push_back("qualified names are not supported: write " +
                          std::string(trimmed.substr(dot + 1)));
    certain = false;
  } else if (std::vector<std::string> near = Nearest(trimmed, AttributeNames(header));
             !near.empty()) {
    extra.notes.push_back("did you mean the attribute " + QuotedList(near) + "?");
    certain = false;
  }
  if (certain) {
    extra.fixes.push_back(QueryFix(trimmedSpan, "'" + std::string(trimmed) + "'"));
  } else {
    extra.notes.push_back("a text literal is written in single quotes: '" + std::string(trimmed) +
                          "'");
  }
  size_t added = Report(FindingId::kUnquotedTextLiteral, span, {Quoted(text), Quoted(table.name)},
                        std::move(extra));
  // A number compared with an attribute declared with a numeric-looking type: the type is the
  // slip, and its finding on the header line says so.
  if (attribute >= 0 && added != Finding::kRootCause && IsNumberLiteral(trimmed) &&
      LooksNumericButIsNot(header[static_cast<size_t>(attribute)].type)) {
    findings_[added].followsFrom = CauseOfType(header[static_cast<size_t>(attribute)]);
  }
}

}  // namespace

QueryCheck CheckQuery(const DataBase& database, const QueryCheckRequest& request,
                      std::vector<Finding>& findings) {
  QueryCheck check;
  const std::string& query = database.Query();
  QueryTree tree(query, [&](std::string_view name) { return database.GetTable(name); });
  EvaluationTrace trace;
  std::optional<QueryError> failure;
  try {
    DataBase::Evaluated result = database.Evaluate(tree, &trace);
    if (request.wantResult) check.result = ResultRowsOf(result.get());
    if (request.keepEvaluated) check.evaluated = std::move(result);
  } catch (const QueryError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    check.outOfMemory = true;
    findings.push_back(NewFinding(FindingId::kResultDoesNotFit,
                                  {1, 1, std::max<size_t>(query.size(), 1)},
                                  {std::string(kOutOfMemoryMessage)}));
  } catch (const std::length_error&) {
    check.outOfMemory = true;
    findings.push_back(NewFinding(FindingId::kResultDoesNotFit,
                                  {1, 1, std::max<size_t>(query.size(), 1)},
                                  {std::string(kOutOfMemoryMessage)}));
  }
  QueryLinter linter(tree, trace, request, findings);
  linter.Run(failure);
  check.kindsCanFail = linter.KindsCanFail();
  check.typesReadAsText = linter.TypesReadAsText();
  if (request.wantTree) check.tree = PrintQueryTree(tree, trace);
  check.failure = std::move(failure);
  if (request.wantTrace) check.trace = std::move(trace);
  return check;
}
