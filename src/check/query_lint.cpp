#include "check/query_lint.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>

#include "check/finding_table.h"
#include "check/near_values.h"
#include "check/qualified_rename.h"
#include "check/query_text.h"
#include "check/tree_print.h"
#include "check/written_by_meaning.h"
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

// "'a', 'b' and 'c'".
std::string NamesInWords(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text += i + 1 == names.size() ? " and " : ", ";
    text += Quoted(names[i]);
  }
  return text;
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  for (const std::string& name : names) quoted.push_back(Quoted(name));
  return Joined(quoted, " or ");
}

std::string HeaderText(std::string_view name, const TableHeader& header) {
  return HeaderLineText(name, header);
}

std::vector<std::string> AttributeNames(const TableHeader& header) {
  std::vector<std::string> names;
  for (const Table::attrData& attribute : header) names.push_back(attribute.name);
  return names;
}

std::string AttributeList(const TableHeader& header) {
  if (header.empty()) return "no attributes";
  std::vector<std::string> names;
  for (size_t i = 0; i < header.size() && i < kListedAttributes; ++i) {
    names.push_back(header[i].name);
  }
  std::string text = "attributes " + Joined(names, ", ");
  if (header.size() > kListedAttributes) text += ", ...";
  return text;
}

size_t CountNamed(const TableHeader& header, std::string_view name) {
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
  QueryLinter(const QueryTree& tree, const EvaluationTrace& trace, const NearValues& near,
              const QueryCheckRequest& request, std::vector<Finding>& findings)
      : tree_(tree),
        trace_(trace),
        near_(near),
        findings_(findings),
        tableNames_(request.file.tableNames),
        tableHeaders_(request.file.tableHeaders),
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
    findings_.back().followsFrom = SlipBehind(name, span);
    return findings_.size() - 1;
  }
  // The finding of the slip in the query's text that a finding of rule `name` at `span` follows
  // from: relalg's reading of a piece that holds the slip is garbled by it.
  size_t SlipBehind(FindingId name, TextSpan span) const;
  // The slip in an operand of a comparison that names no attribute, when the operand names one
  // without the slip's quote or parenthesis (or holds a parenthesis relalg's cut left in it).
  size_t SlipInOperands(const QueryNode& node, const TableHeader& header) const;
  // Words of `names` separated by spaces, where commas were meant: the words, when there are
  // more of them than names; empty otherwise.
  template <typename Names>
  std::vector<std::string> WordsOf(const Names& names) const;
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
  // The slips of the query's text as a student reads it: quotes, parentheses, arguments.
  void TextSlips();
  void TableExpression(NodeId id);
  void NoTable(const QueryNode& node);
  void UnknownOperator(const QueryNode& node);
  void Shapes(NodeId id);
  void Projection(NodeId id);
  void Renaming(NodeId id);
  void Selection(NodeId id);
  void ConditionNode(NodeId id, const NodeOutcome* table);
  void Comparison(NodeId id, const NodeOutcome* table, bool reached);
  // The unrecognised keyword of a comparison; returns the finding's index.
  size_t UnknownKeyword(const QueryNode& node);
  // Whether the condition at `node` with `keyword` for its own reads as a condition throughout:
  // a fix that makes the arguments of "and(" conditions must find conditions there.
  bool ReadsAsCondition(const QueryNode& node, std::string_view keyword);
  // Whether `condition` compiles against `header` with no piece that fails: what the condition
  // compiler decides, so that a fix never trades a slip for an error.
  bool CompilesAgainst(std::string_view condition, const TableHeader& header);
  // A literal operand of a comparison of the given kind.
  void Operand(const QueryNode& node, TextSpan operand, const NodeOutcome& table, bool numeric,
               int attribute);
  // `attribute`: the attribute the other operand names, -1 when it names none.
  void TextOperand(const QueryNode& node, TextSpan operand, const NodeOutcome& table,
                   int attribute);
  void BadCondition(const QueryNode& node, bool reached);
  // A comparison neither of whose operands names an attribute.
  void NoAttribute(NodeId id, const NodeOutcome& table, bool reached, size_t keywordFinding,
                   bool logicalKeyword);
  // The operand of a comparison with no attribute that was meant as a name, and the attribute it
  // certainly meant, if any.
  TextSpan MeantAsName(const QueryNode& node) const;
  std::string CertainAttribute(const QueryNode& node, TextSpan operand,
                               const TableHeader& header);
  // A quoted literal that equals no value of its attribute but one up to case, accents or spaces.
  void NearLiteral(NodeId id, const NodeOutcome& table);

  // Conditions and operators written by meaning (written_by_meaning.h).
  void NotationSlips(const QueryNode& select, const NodeOutcome* table);
  // Whether the condition `condition` with every slip replaced by its prefix form compiles
  // against `header` with no piece that fails, each replacement read as one condition.
  bool PrefixFormRuns(const QueryNode& condition, const std::vector<NotationSlip>& slips,
                      const TableHeader& header);
  // What relalg makes of the condition `root` at `position`, for a message: "relalg reads ...".
  // `room`: the characters the phrase may take, which shortens the piece of text it shows.
  std::string ReadingAt(NodeId root, size_t position, size_t room) const;
  // The notes and fix of an operator name that means one of relational algebra's operators.
  void OperatorByMeaning(const QueryNode& node, OperatorMeaning meaning, Extra& extra);
  // The header of the file's first table named exactly `name`, or nullptr.
  const TableHeader* LoadedTable(std::string_view name) const {
    auto found = std::find(tableNames_.begin(), tableNames_.end(), name);
    const size_t position = static_cast<size_t>(found - tableNames_.begin());
    return position < tableHeaders_.size() ? &tableHeaders_[position] : nullptr;
  }
  // Folds the findings that follow from a slip of notation (relalg's reading of the garbled
  // text) under it.
  void FoldUnderSlips();

  const QueryTree& tree_;
  const EvaluationTrace& trace_;
  const NearValues& near_;
  std::vector<Finding>& findings_;
  const std::vector<std::string>& tableNames_;
  const std::vector<TableHeader>& tableHeaders_;
  const std::vector<TypeCause>& typeCauses_;
  std::optional<QueryError> failure_;
  std::optional<TextIndex> index_;
  // The selection whose condition is being looked at: the rename its qualified names call for,
  // and the finding that carries it (the others it mends follow from that one).
  std::optional<QualifiedRenaming> renaming_;
  NodeId renamingSelect_ = kNoNode;
  size_t renamingsLeft_ = kMostSuggestions;
  size_t renamingFinding_ = Finding::kRootCause;
  size_t suggestionsLeft_ = kMostSuggestions;
  size_t conditionsLeft_ = kMostSuggestions;  // ReadsAsCondition's tries
  bool kindsCanFail_ = false;
  std::vector<size_t> typesReadAsText_;
  size_t added_ = 0;    // findings added, besides the one where evaluation failed
  size_t leftOut_ = 0;  // findings past kMostQueryFindings
  // The findings of slips of notation, with the text their prefix form replaces.
  std::vector<std::pair<size_t, TextSpan>> slipFindings_;
  // The findings of the text's slips that garble relalg's reading, with where they stand.
  struct SlipCause {
    TextSpan at;
    TextSpan region;
    size_t finding;
  };
  std::vector<SlipCause> causes_;
};

void QueryLinter::Run(const std::optional<QueryError>& failure) {
  failure_ = failure;
  TextSlips();
  // Table expressions, without recursion: the tree may be nested a million deep.
  tree_.Walk(tree_.Root(), QueryTree::Order::kTables, [&](const QueryTree::Step& step) {
    if (!step.leaving) TableExpression(step.node);
    return true;
  });
  FoldUnderSlips();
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

// The text before anything else: a quote or a ")" astray garbles every piece relalg cuts around
// it, and what it then makes of those pieces follows from the slip.
void QueryLinter::TextSlips() {
  const QueryNode& root = tree_.Node(tree_.Root());
  const bool application = root.kind != NodeKind::kTable && root.kind != NodeKind::kUnsplittable;
  for (const TextSlip& slip : ReadQueryText(tree_.Text(), application)) {
    Extra extra;
    if (slip.hasFix) extra.fixes.push_back(QueryFix(slip.edit, slip.replacement));
    std::vector<std::string> args;
    FindingId name = FindingId::kUnpairedQuote;
    switch (slip.kind) {
      case TextSlipKind::kLoneQuote:
        break;
      case TextSlipKind::kUnmatchedClose:
        name = FindingId::kUnmatchedCloseParenthesis;
        if (!slip.hasFix) extra.notes.push_back("remove it, or add the \"(\" it closes");
        break;
      case TextSlipKind::kEarlyClose:
        name = FindingId::kEarlyCloseParenthesis;
        args.push_back(Quoted(slip.operatorName + "("));
        break;
      case TextSlipKind::kUnclosedOpen: {
        name = FindingId::kUnclosedParenthesis;
        if (slip.hasFix) {
          // An argument shows as written; a plain name in quotes.
          const bool plain = slip.after.find_first_of("'()") == std::string::npos;
          args.push_back(plain ? Quoted(slip.after) : slip.after);
        } else {
          extra.notes.push_back("a piece that lacks its \")\" reads to the end of its text");
        }
        break;
      }
      case TextSlipKind::kMissingFinalClose:
        name = FindingId::kMissingFinalParenthesis;
        break;
      case TextSlipKind::kTextAfterQuery:
        name = FindingId::kTextAfterQuery;
        if (!slip.hasFix) extra.notes.push_back("remove it, or move it inside the query");
        break;
      case TextSlipKind::kMissingComma:
        name = FindingId::kMissingComma;
        args.push_back("the \")\" and " + Quoted(slip.after));
        break;
      case TextSlipKind::kArgumentCount:
        name = FindingId::kArgumentCount;
        args = {slip.operatorName,
                std::to_string(slip.count) + (slip.count == 1 ? " argument" : " arguments"),
                slip.form};
        break;
    }
    // A warning of its own: where relalg fails on the text, that failure follows from the slip
    // and makes it an error.
    const size_t added =
        Report(name, slip.at, std::move(args), std::move(extra), AtPiece::kHeldUp);
    if (slip.garbles && added != Finding::kRootCause) {
      causes_.push_back({slip.at, slip.region, added});
    }
  }
  if (!causes_.empty()) return;
  // A quote inside a text ('O'Brien') is part of it as its writer reads it, but relalg counts it
  // when it cuts the query at a comma: named where a piece relalg cut around it cannot be read.
  constexpr size_t kMostQuotesInside = 16;
  const std::vector<size_t> inside = QuotesInsideTexts(tree_.Text(), kMostQuotesInside);
  if (inside.empty()) return;
  std::vector<TextSpan> unread;
  for (NodeId id = 0; id < tree_.NodeCount(); ++id) {
    const QueryNode& node = tree_.Node(id);
    if (node.kind == NodeKind::kUnsplittable || node.kind == NodeKind::kUnknownOperator ||
        (node.kind == NodeKind::kBadCondition && node.flaw == ConditionFlaw::kNoSecondOperand)) {
      unread.push_back(node.span);
    }
  }
  std::vector<size_t> named;
  for (size_t quote : inside) {
    // The first quote inside a text of a piece relalg could not read: the ones after it in the
    // same piece only follow it.
    auto holds = [](TextSpan span, size_t at) { return span.begin <= at && at < span.end; };
    if (std::none_of(unread.begin(), unread.end(), [&](TextSpan span) {
          return holds(span, quote) && std::none_of(named.begin(), named.end(), [&](size_t at) {
                   return holds(span, at);
                 });
        })) {
      continue;
    }
    named.push_back(quote);
    const TextSpan at{quote, quote + 1};
    const size_t added = Report(FindingId::kQuoteInsideText, at, {}, {}, AtPiece::kHeldUp);
    if (added != Finding::kRootCause) causes_.push_back({at, at, added});
  }
}

size_t QueryLinter::SlipBehind(FindingId name, TextSpan span) const {
  if (!Holds(RuleOf(name).groups, FindingGroup::kFollowsASlip)) return Finding::kRootCause;
  for (const SlipCause& cause : causes_) {
    // A piece that holds the slip, or ends right before it (the ")" relalg cut it at).
    const bool holds = span.begin <= cause.at.begin && cause.at.begin <= span.end;
    const bool within = cause.region.size() > 1 && cause.region.begin <= span.begin &&
                        span.end <= cause.region.end;
    if (holds || within) return cause.finding;
  }
  return Finding::kRootCause;
}

size_t QueryLinter::SlipInOperands(const QueryNode& node,
                                   const TableHeader& header) const {
  for (const SlipCause& cause : causes_) {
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

template <typename Names>
std::vector<std::string> QueryLinter::WordsOf(const Names& names) const {
  std::vector<std::string> words;
  for (TextSpan span : names) {
    std::string_view name = Text(span);
    for (size_t at = 0; at < name.size();) {
      size_t end = name.find(' ', at);
      if (end == std::string_view::npos) end = name.size();
      if (end > at) words.emplace_back(name.substr(at, end - at));
      at = end + 1;
    }
  }
  if (words.size() <= names.size()) return {};
  return words;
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
      Selection(id);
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
  const OperatorMeaning meaning = MeaningOfOperator(name);
  if (std::string match = OnlyCaseMatch(name, operators); !match.empty()) {
    extra.fixes.push_back(QueryFix(node.name, match));
  } else if (meaning != OperatorMeaning::kNone) {
    OperatorByMeaning(node, meaning, extra);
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
    if (lower == word && meaning == OperatorMeaning::kNone) extra.notes.push_back(std::string(hint));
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
  const NameRange names = tree_.Names(list);
  const std::string has = Quoted(table->name) + " has " + AttributeList(table->header);
  if (FailureAt(id) == FailureReason::kEmptyProjection) {
    ReportFailing(node, true, FindingId::kProjectNoAttribute,
                  list.span.size() > 0 ? list.span : node.span, {}, {{has}});
    return;
  }
  // The evaluator took the names up to the first that no attribute has (its `namesFound`) and
  // stopped there; names past that one it never looked up, and get the same lookup here so that
  // every unknown name is named at once.
  const FailureReason failure = FailureAt(id);
  if (failure != FailureReason::kNone && failure != FailureReason::kNoSuchAttribute) return;
  if (failure == FailureReason::kNone && Outcome(id) == nullptr) return;  // out of memory
  const size_t taken = trace_.nodes[id].namesFound;
  const std::vector<std::string> attributeNames = AttributeNames(table->header);
  size_t next = 0;
  for (const TextSpan span : names) {
    const size_t i = next++;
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
    // "title genre": two names with a space between them, where a comma was meant.
    if (std::vector<std::string> words = WordsOf(std::span<const TextSpan>(&span, 1));
        !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::string& word) {
          return CountNamed(table->header, word) == 1;
        })) {
      ReportFailing(node, true, FindingId::kMissingComma, span, {NamesInWords(words)},
                    {{}, {QueryFix(span, Joined(words, ", "))}});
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
  const NameRange names = tree_.Names(target);
  const size_t wanted = table->header.size();
  const FailureReason failure = FailureAt(id);
  if (failure == FailureReason::kTargetWithoutParenthesis ||
      failure == FailureReason::kTooFewNames) {
    const TextSpan span = target.span.size() > 0 ? target.span : node.span;
    Extra extra{{Quoted(table->name) + " has " + AttributeList(table->header)}};
    if (failure == FailureReason::kTargetWithoutParenthesis) {
      ReportFailing(node, true, FindingId::kRenameWithoutParenthesis, span, {}, std::move(extra));
    } else if (std::vector<std::string> words = WordsOf(names);
               words.size() == wanted && !names.empty()) {
      // "L(a b c)": the names written with spaces, where commas were meant.
      const TextSpan written{names.front().begin, names.back().end};
      ReportFailing(node, true, FindingId::kMissingComma, written, {NamesInWords(words)},
                    {{}, {QueryFix(written, Joined(words, ","))}});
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
  size_t taken = 0;
  std::optional<TextSpan> surplus;  // the first name past those the table has attributes for
  for (const TextSpan span : names) {
    if (taken++ == wanted) {
      surplus = span;
      break;
    }
    std::string_view name = Text(span);
    if (HasEdgeSpaceLike(name)) {
      Report(FindingId::kRenameAttributeSpace, span, {Quoted(name)},
             {{}, {QueryFix(span, std::string(TrimSpaceLike(name)))}});
    }
  }
  if (surplus) {
    TextSpan first = *surplus;
    TextSpan last = names.back();
    Report(FindingId::kRenameSurplusNames, {first.begin, std::max(last.end, first.begin + 1)},
           {std::to_string(names.size()), Quoted(table->name), std::to_string(wanted)});
  }
}

void QueryLinter::Selection(NodeId id) {
  const QueryNode& node = tree_.Node(id);
  const NodeOutcome* table = Outcome(node.first);
  if (node.second == kNoNode) return;
  // Rewriting reads the whole query for each renamed name: only the first selections from a
  // product get it, so that a query of a million of them stays linear.
  renaming_.reset();
  if (node.first != kNoNode && tree_.Node(node.first).kind == NodeKind::kProduct &&
      renamingsLeft_ > 0) {
    --renamingsLeft_;
    renaming_ = QualifiedRename(tree_, id, trace_);
  }
  renamingSelect_ = id;
  renamingFinding_ = Finding::kRootCause;
  NotationSlips(node, table);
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
                                  const TableHeader& header) {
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
  // GE, LEQ, NE: the keyword of another language for a comparison of this one.
  if (match.empty()) match = ComparisonByMeaning(trimmed);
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
  const TableHeader& header = table->header;
  const std::string_view left = Text(node.left);
  const std::string_view right = Text(node.right);
  if (decision->failure == FailureReason::kNoAttributeOperand) {
    NoAttribute(id, *table, reached, keywordFinding, logicalKeyword);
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
  NearLiteral(id, *table);
}

// A text literal in quotes, as a student writes one; shown as it stands, other operands quoted.
std::string ShownOperand(std::string_view operand) {
  return IsSingleQuoted(operand) ? std::string(operand) : Quoted(operand);
}

TextSpan QueryLinter::MeantAsName(const QueryNode& node) const {
  for (TextSpan span : {node.left, node.right}) {
    std::string_view operand = TrimSpaceLike(Text(span));
    if (!operand.empty() && !IsSingleQuoted(operand) && !StartsWithOtherQuote(operand) &&
        !IsNumberLiteral(operand)) {
      return span;
    }
  }
  return node.span;
}

std::string QueryLinter::CertainAttribute(const QueryNode& node, TextSpan operand,
                                          const TableHeader& header) {
  const TextSpan other = operand == node.left ? node.right : node.left;
  // Only when the other operand is plainly a literal: then the name is the one attribute meant.
  std::string_view otherText = Text(other);
  if (!IsSingleQuoted(otherText) && !IsNumberLiteral(otherText)) return {};
  std::string_view word = Text(operand);
  std::vector<std::string> near = Nearest(word, AttributeNames(header), 2);
  if (near.size() != 1 || EditDistance(word, near.front()) != 1) return {};
  const std::string corrected =
      std::string(Text(node.name)) + "(" +
      std::string(operand == node.left ? std::string_view(near.front()) : Text(node.left)) + "," +
      std::string(operand == node.right ? std::string_view(near.front()) : Text(node.right)) + ")";
  if (!Text(node.span).ends_with(')') || !CompilesAgainst(corrected, header)) return {};
  return near.front();
}

void QueryLinter::NoAttribute(NodeId id, const NodeOutcome& table, bool reached,
                              size_t keywordFinding, bool logicalKeyword) {
  const QueryNode& node = tree_.Node(id);
  const TableHeader& header = table.header;
  const bool renamed =
      renaming_ && std::find(renaming_->comparisons.begin(), renaming_->comparisons.end(), id) !=
                       renaming_->comparisons.end();
  // The operand that names nothing though it was meant to; for "and(" the whole comparison.
  const TextSpan at = logicalKeyword ? node.span : MeantAsName(node);
  Extra extra;
  for (TextSpan span : {node.left, node.right}) {
    if (logicalKeyword) break;  // the operands are conditions: nothing to say about them
    std::string_view operand = TrimSpaceLike(Text(span));
    if (size_t dot = operand.rfind('.');
        dot != std::string_view::npos && CountNamed(header, operand.substr(dot + 1)) > 0) {
      if (renamed) continue;  // the rename below says it for every qualified name
      extra.notes.push_back("qualified names such as " + std::string(operand) +
                            " are not supported");
      if (CountNamed(header, operand.substr(dot + 1)) == 1) {
        extra.fixes.push_back(QueryFix(span, std::string(operand.substr(dot + 1))));
      }
    } else if (CountNamed(header, operand) > 0) {
      extra.notes.push_back("the space beside " + std::string(operand) + " is part of the operand");
      extra.fixes.push_back(QueryFix(span, std::string(operand)));
    } else if (span == at && operand == Text(span) && extra.fixes.empty()) {
      if (std::string meant = CertainAttribute(node, span, header); !meant.empty()) {
        extra.fixes.push_back(QueryFix(span, meant));
      } else if (std::vector<std::string> near = Nearest(operand, AttributeNames(header));
                 !near.empty() && !IsNumberLiteral(operand) && !IsSingleQuoted(operand)) {
        extra.notes.push_back(Quoted(operand) + ": did you mean " + QuotedList(near) + "?");
      }
    } else if (std::vector<std::string> near = Nearest(operand, AttributeNames(header));
               !near.empty() && !IsNumberLiteral(operand) && !IsSingleQuoted(operand)) {
      extra.notes.push_back(Quoted(operand) + ": did you mean " + QuotedList(near) + "?");
    }
  }
  const bool carriesRenaming = renamed && renamingFinding_ == Finding::kRootCause;
  if (carriesRenaming) {
    // After the product both sides have a name the operands qualify: the fix renames one side,
    // and writes every qualified operand of the condition as the name it then has.
    extra.fixes = {QueryFix(tree_.Node(renamingSelect_).span, renaming_->selection)};
    const TextSpan qualified =
        Text(node.left).find('.') != std::string_view::npos ? node.left : node.right;
    extra.notes.push_back("qualified names such as " + std::string(Text(qualified)) +
                          " are not supported; after the product " + Quoted(renaming_->left) +
                          " and " + Quoted(renaming_->right) + " share names, so rename those of " +
                          Quoted(renaming_->right) + " first: " + Joined(renaming_->renamed, ", "));
  }
  extra.notes.push_back(Quoted(table.name) + " has " + AttributeList(header));
  size_t added = ReportFailing(
      node, reached, FindingId::kNoAttributeInComparison, at,
      {ShownOperand(Text(node.left)), ShownOperand(Text(node.right)), Quoted(table.name)},
      std::move(extra));
  if (logicalKeyword && added != Finding::kRootCause) {
    findings_[added].followsFrom = keywordFinding;
  } else if (added != Finding::kRootCause && !carriesRenaming && !renamed) {
    findings_[added].followsFrom = SlipInOperands(node, header);
  }
  if (carriesRenaming) {
    renamingFinding_ = added;
  } else if (renamed && added != Finding::kRootCause) {
    findings_[added].followsFrom = renamingFinding_;
  }
}

void QueryLinter::NearLiteral(NodeId id, const NodeOutcome& table) {
  const NearValue* near = near_.Of(id);
  if (near == nullptr) return;
  const QueryNode& node = tree_.Node(id);
  const ConditionDecision* decision = Decision(id);
  if (decision == nullptr) return;
  const bool literalOnLeft = decision->leftColumn < 0;
  const TextSpan literal = literalOnLeft ? node.left : node.right;
  const std::string& attribute =
      table
          .header[static_cast<size_t>(literalOnLeft ? decision->rightColumn : decision->leftColumn)]
          .name;
  std::string candidates = Joined(near->values, " or ");
  if (near->more) candidates += " or another";
  Extra extra;
  // The fix writes the value as the literal: certain when it is the only one, reads back as one
  // literal (no parenthesis, comma or quote inside) and names no attribute.
  const std::string& value = near->values.front();
  if (near->values.size() == 1 && !near->more && value.find_first_of("(),") == std::string::npos &&
      value.find('\'', 1) == value.size() - 1 && CountNamed(table.header, value) == 0) {
    extra.fixes.push_back(QueryFix(literal, value));
  }
  Report(FindingId::kNearValue, literal,
         {std::string(Text(literal)), Quoted(attribute),
          node.relation == Relation::kEq ? "no row" : "every row", candidates},
         std::move(extra));
}

// A literal operand of a comparison whose kind is known.
void QueryLinter::Operand(const QueryNode& node, TextSpan span, const NodeOutcome& table,
                          bool numeric, int attribute) {
  const TableHeader& header = table.header;
  std::string_view text = Text(span);
  std::string_view trimmed = TrimSpaceLike(text);
  const bool edgeSpace = trimmed.size() != text.size();
  // A literal that holds a parenthesis outside quotes was cut from a condition whose parentheses
  // or commas are astray, and one that holds a quote without its partner was named as that; the
  // findings about those say more than one about the literal.
  if (ParenthesisOutsideQuotes(text)) return;
  if (std::any_of(causes_.begin(), causes_.end(), [&](const SlipCause& cause) {
        return cause.at.begin >= span.begin && cause.at.begin < span.end;
      })) {
    return;
  }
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
  const TableHeader& header = table.header;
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


// A piece of query text for a message, in double quotes, shortened to `longest` bytes (at least
// a few words' worth) with "..." when it is longer.
std::string ShownPiece(std::string_view text, size_t longest) {
  longest = std::max<size_t>(longest, 16);
  if (text.size() + 2 <= longest) return "\"" + std::string(text) + "\"";
  size_t cut = longest - 5;
  // Not inside a character of several bytes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "...\"";
}

void QueryLinter::NotationSlips(const QueryNode& select, const NodeOutcome* table) {
  const QueryNode& condition = tree_.Node(select.second);
  const std::vector<NotationSlip> slips =
      ::NotationSlips(Text(condition.span), condition.span.begin);
  if (slips.empty()) return;
  // A fix is certain when the condition it leaves runs: with this slip's prefix form alone, or
  // else with every slip's, which the fix then writes together (the slip left alone could fail
  // on rows that the mended one lets through).
  const bool everyPrefix = std::none_of(slips.begin(), slips.end(), [](const NotationSlip& slip) {
    return slip.prefix.empty();
  });
  const bool allRun = table != nullptr && everyPrefix &&
                      PrefixFormRuns(condition, slips, table->header);
  for (const NotationSlip& slip : slips) {
    Extra extra;
    const bool aloneRuns =
        slips.size() == 1 ? allRun
                          : table != nullptr && !slip.prefix.empty() &&
                                PrefixFormRuns(condition, {slip}, table->header);
    if (aloneRuns || allRun) {
      extra.fixes.push_back(QueryFix(slip.piece, slip.prefix));
      for (const NotationSlip& other : slips) {
        if (!aloneRuns && &other != &slip) {
          extra.fixes.push_back(QueryFix(other.piece, other.prefix));
        }
      }
    } else if (slip.andOrMixed) {
      extra.notes.push_back(
          "AND and OR stand side by side without parentheses: nest them as meant, as "
          "OR(c1,AND(c2,c3)) or AND(OR(c1,c2),c3)");
    } else if (!slip.prefix.empty() && slip.prefix.size() <= 200) {
      extra.notes.push_back("in prefix form it is " + slip.prefix);
    }
    FindingId id = FindingId::kInfixLogic;
    std::vector<std::string> args = {slip.meant, slip.written};
    if (slip.kind == NotationSlip::Kind::kInfixLogic) {
      args = {slip.written,
              slip.meant == kNotKeyword ? "before a condition" : "between two conditions",
              slip.meant};
    } else {
      id = slip.kind == NotationSlip::Kind::kInfixComparison ? FindingId::kInfixComparison
                                                             : FindingId::kSignForComma;
    }
    // What relalg makes of it ends the first line, in what is left of its 120 characters.
    args.emplace_back();
    const size_t head = FillTemplate(RuleOf(id).message, args).size();
    args.back() = ReadingAt(select.second, slip.place.begin, head < 120 ? 120 - head : 0);
    const size_t added = Report(id, slip.place, std::move(args), std::move(extra));
    if (added != Finding::kRootCause) slipFindings_.emplace_back(added, slip.piece);
  }
}

bool QueryLinter::PrefixFormRuns(const QueryNode& condition, const std::vector<NotationSlip>& slips,
                                 const TableHeader& header) {
  std::string fixed;
  std::vector<TextSpan> pieces;  // the prefix forms, in `fixed`
  size_t at = condition.span.begin;
  for (const NotationSlip& slip : slips) {
    fixed += tree_.Text().substr(at, slip.piece.begin - at);
    pieces.emplace_back(fixed.size(), fixed.size() + slip.prefix.size());
    fixed += slip.prefix;
    at = slip.piece.end;
  }
  fixed += tree_.Text().substr(at, condition.span.end - at);
  if (!CompilesAgainst(fixed, header)) return false;
  // Each prefix form must be read as the condition it is: not glued to a space that makes its
  // keyword another (NOT( EQ(a,1))), nor cut by what stands around it.
  const QueryTree tree = QueryTree::Condition(fixed);
  return std::all_of(pieces.begin(), pieces.end(), [&](TextSpan piece) {
    for (NodeId id = 0; id < tree.NodeCount(); ++id) {
      const QueryNode& node = tree.Node(id);
      size_t begin = node.span.begin, end = node.span.end;
      while (begin < end && fixed[begin] == ' ') ++begin;
      while (end > begin && fixed[end - 1] == ' ') --end;
      if (begin != piece.begin || end != piece.end) continue;
      const bool comparison =
          node.kind == NodeKind::kComparison && node.relation != Relation::kNone;
      return comparison || node.kind == NodeKind::kAnd || node.kind == NodeKind::kOr ||
             node.kind == NodeKind::kNot;
    }
    return false;
  });
}

std::string QueryLinter::ReadingAt(NodeId root, size_t position, size_t room) const {
  // The innermost piece of relalg's reading that holds the position.
  NodeId innermost = kNoNode;
  tree_.Walk(root, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (step.leaving) return false;
    const QueryNode& node = tree_.Node(step.node);
    if (position < node.span.begin || position >= node.span.end) return false;
    innermost = step.node;
    return true;
  });
  if (innermost == kNoNode) return "relalg reads it otherwise";
  const QueryNode& node = tree_.Node(innermost);
  if (node.kind == NodeKind::kBadCondition) return "relalg cannot read this condition";
  if (node.kind != NodeKind::kComparison) return "relalg ignores everything after the last \")\"";
  const ConditionDecision* decision = Decision(innermost);
  const bool decided = decision != nullptr && decision->failure == FailureReason::kNone;
  // "relalg reads "PIECE" TAIL", the piece shortened to the room left.
  auto reads = [&](TextSpan piece, const std::string& tail) {
    const size_t fixed = std::string_view("relalg reads ").size() + tail.size();
    return "relalg reads " + ShownPiece(Text(piece), room > fixed ? room - fixed : 0) + tail;
  };
  if (position < node.name.end) {
    return reads(node.name, decided ? " as an unknown keyword: every row passes"
                                    : " as an unknown keyword");
  }
  if (position >= node.right.end) return "relalg ignores everything after the last \")\"";
  const TextSpan operand = position >= node.right.begin ? node.right : node.left;
  if (decided && (operand == node.right ? decision->rightColumn : decision->leftColumn) < 0) {
    if (decision->numeric) {
      return reads(operand, " as the number " + std::to_string(ReadInteger(Text(operand))));
    }
    return reads(operand, " as one text literal");
  }
  return reads(operand, " as one operand");
}

void QueryLinter::FoldUnderSlips() {
  for (const auto& [cause, piece] : slipFindings_) {
    for (size_t i = cause + 1; i < findings_.size(); ++i) {
      Finding& finding = findings_[i];
      if (finding.line != 1 || finding.followsFrom != Finding::kRootCause) continue;
      const size_t begin = finding.column - 1, end = begin + finding.length;
      if (begin < piece.end && piece.begin < end) finding.followsFrom = cause;
    }
  }
}

// The application `node` from its name to its closing ")", which a fix that writes it anew
// replaces; empty when that ")" is missing.
std::optional<TextSpan> ApplicationSpan(const QueryTree& tree, const QueryNode& node) {
  if (node.right.end >= tree.Text().size() || tree.Text()[node.right.end] != ')') {
    return std::nullopt;
  }
  return TextSpan(node.name.begin, node.right.end + 1);
}

void QueryLinter::OperatorByMeaning(const QueryNode& node, OperatorMeaning meaning, Extra& extra) {
  OperatorRewrite rewrite = RewriteOperator(
      meaning, Text(node.left), Text(node.right),
      [&](std::string_view name) { return LoadedTable(name); },
      [&](std::string_view condition, const TableHeader& header) {
        return CompilesAgainst(condition, header);
      });
  extra.notes = std::move(rewrite.notes);
  const std::optional<TextSpan> whole = ApplicationSpan(tree_, node);
  if (rewrite.replaces == OperatorRewrite::Replaces::kName) {
    extra.fixes.push_back(QueryFix(node.name, std::move(rewrite.replacement)));
  } else if (rewrite.replaces == OperatorRewrite::Replaces::kApplication && whole) {
    extra.fixes.push_back(QueryFix(*whole, std::move(rewrite.replacement)));
  }
}

}  // namespace

QueryCheck CheckQuery(const DataBase& database, const QueryCheckRequest& request,
                      std::vector<Finding>& findings) {
  QueryCheck check;
  const std::string& query = database.Query();
  QueryTree tree(query, [&](std::string_view name) { return database.GetTable(name); });
  EvaluationTrace trace;
  // Literals near the data are looked for while each selection's rows are still there.
  NearValues near;
  trace.selected = [&](NodeId select, const Table& input) {
    near.Look(tree, select, input, trace);
  };
  std::optional<QueryError> failure;
  try {
    DataBase::Evaluated result = database.Evaluate(tree, &trace);
    if (request.wantResult) {
      ResultRows rows = ResultRowsOf(result.get());
      NoteQuery(tree, rows);
      check.result = std::move(rows);
    }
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
  trace.selected = nullptr;
  QueryLinter linter(tree, trace, near, request, findings);
  linter.Run(failure);
  check.kindsCanFail = linter.KindsCanFail();
  check.typesReadAsText = linter.TypesReadAsText();
  if (request.wantTree) check.tree = PrintQueryTree(tree, trace);
  check.failure = std::move(failure);
  if (request.wantTrace) check.trace = std::move(trace);
  return check;
}
