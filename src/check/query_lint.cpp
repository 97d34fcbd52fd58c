#include "check/query_lint.h"

#include "eval/driver.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>

#include "query/argument_split.h"
#include "support/edit_distance.h"
#include "query/error.h"
#include "query/tree.h"
#include "check/tree_print.h"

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

int FirstNamed(const std::vector<Table::attrData>& header, std::string_view name) {
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].name == name) return static_cast<int>(i);
  }
  return -1;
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

class QueryLinter {
 public:
  QueryLinter(const QueryTree& tree, const EvaluationTrace& trace,
              const std::vector<std::string>& tableNames, std::vector<Finding>& findings)
      : tree_(tree), trace_(trace), findings_(findings), tableNames_(tableNames) {
    if (tree.Text().size() <= TextIndex::kMaxLength) index_.emplace(tree.Text());
  }

  // `failure` is the span where evaluation failed, when it did.
  void Run(const std::optional<QueryError>& failure);

 private:
  // Adds a finding; past kMostQueryFindings only the finding at the piece where evaluation
  // failed (`atFailure`) is added, and the rest are counted for one closing note.
  void Add(Finding::Severity severity, TextSpan span, std::string message,
           std::vector<std::string> notes = {}, bool atFailure = false) {
    if (added_ >= kMostQueryFindings && !atFailure) {
      ++leftOut_;
      return;
    }
    if (!atFailure) ++added_;
    findings_.push_back(Finding{severity, 1, span.begin + 1, std::max<size_t>(span.size(), 1),
                                std::move(message), std::move(notes)});
  }
  std::string_view Text(TextSpan span) const { return tree_.Text(span); }
  const NodeOutcome* Outcome(NodeId id) const {
    if (id == kNoNode || id >= trace_.nodes.size() || !trace_.nodes[id].evaluated) return nullptr;
    return &trace_.nodes[id];
  }
  ConditionCount Count(NodeId id) const {
    return id < trace_.conditions.size() ? trace_.conditions[id] : ConditionCount{};
  }
  // Whether the failure of evaluation is at this node.
  bool FailedHere(const QueryNode& node) const { return failure_ && failure_->span() == node.span; }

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
  void Shapes(const QueryNode& node);
  void Projection(const QueryNode& node);
  void Renaming(const QueryNode& node);
  void Selection(const QueryNode& node);
  void ConditionNode(NodeId id, const NodeOutcome* table);
  void Comparison(const QueryNode& node, const NodeOutcome* table, bool reached);
  // A literal operand of a comparison of the given kind.
  void Operand(const QueryNode& node, TextSpan operand, const NodeOutcome& table, bool numeric);
  void BadCondition(const QueryNode& node, bool reached);
  // Error when evaluation failed at `node`, otherwise a warning that says why relalg did not.
  Finding::Severity FailureSeverity(const QueryNode& node, std::vector<std::string>& notes,
                                    bool reached) const;

  const QueryTree& tree_;
  const EvaluationTrace& trace_;
  std::vector<Finding>& findings_;
  const std::vector<std::string>& tableNames_;
  std::optional<QueryError> failure_;
  std::optional<TextIndex> index_;
  size_t suggestionsLeft_ = kMostSuggestions;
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
      Add(Finding::Severity::kError, failure_->span(),
          Quoted(failure_->text()) + " cannot be evaluated");
    }
  }
  if (leftOut_ > 0) {
    findings_.push_back(Finding{Finding::Severity::kNote,
                                1,
                                1,
                                1,
                                std::to_string(leftOut_) +
                                    " more findings in the query are not shown; only the first " +
                                    std::to_string(kMostQueryFindings) + " are",
                                {}});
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
        Add(Finding::Severity::kWarning, {i, i + 1},
            "this \")\" closes no \"(\": the parentheses are unbalanced",
            {"remove it, or add the \"(\" it closes"});
        continue;
      }
      open.pop_back();
    }
  }
  const QueryNode& root = tree_.Node(tree_.Root());
  const bool application = root.kind != NodeKind::kTable && root.kind != NodeKind::kUnsplittable;
  if (open.size() == 1 && application && open.front() == query.find('(')) {
    Add(Finding::Severity::kNote, {query.size(), query.size() + 1},
        "the query's last \")\" is missing; this is tolerated, the query reads to the end of "
        "the line",
        {"add \")\" at the end"});
  } else {
    for (size_t position : open) {
      Add(Finding::Severity::kWarning, {position, position + 1},
          "this \"(\" is never closed: the parentheses are unbalanced",
          {"a piece that lacks its \")\" reads to the end of its text"});
    }
  }
  if (application && lastClose != std::string_view::npos &&
      !TrimSpaceLike(query.substr(lastClose + 1)).empty()) {
    size_t begin = query.find_first_not_of(' ', lastClose + 1);
    Add(Finding::Severity::kWarning, {begin, query.size()},
        "the text after the query's last \")\" is ignored",
        {"remove it, or move it inside the query"});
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
      Shapes(node);
      break;
    case NodeKind::kProject:
      Projection(node);
      break;
    case NodeKind::kRename:
      Renaming(node);
      break;
    case NodeKind::kSelect:
      Selection(node);
      break;
    default:
      break;
  }
}

Finding::Severity QueryLinter::FailureSeverity(const QueryNode& node,
                                               std::vector<std::string>& notes,
                                               bool reached) const {
  if (FailedHere(node)) return Finding::Severity::kError;
  if (failure_) {
    notes.push_back("relalg stops at the first failure, so it does not get here");
  } else if (!reached) {
    notes.push_back(
        "no row reaches this part, so relalg does not fail here; it would with rows "
        "that reach it");
  }
  return failure_ && reached ? Finding::Severity::kError : Finding::Severity::kWarning;
}

void QueryLinter::NoTable(const QueryNode& node) {
  std::string_view text = Text(node.span);
  std::vector<std::string> notes;
  std::string message;
  if (text.empty()) {
    message = "an argument is empty: a table expression is expected here";
  } else {
    message = Quoted(text) + " names no table, and is no operator application";
    std::string_view trimmed = TrimSpaceLike(text);
    if (trimmed != text &&
        std::find(tableNames_.begin(), tableNames_.end(), trimmed) != tableNames_.end()) {
      notes.push_back(std::string(HasOtherWhiteSpace(text) ? "the white space" : "the space") +
                      " beside the name is part of it: write " + std::string(trimmed));
    } else if (std::vector<std::string> near = Nearest(trimmed, tableNames_); !near.empty()) {
      notes.push_back("did you mean " + QuotedList(near) + "?");
    } else if (!tableNames_.empty()) {
      std::vector<std::string> names(
          tableNames_.begin(), tableNames_.begin() + std::min<size_t>(tableNames_.size(), 10));
      notes.push_back("the tables are " + QuotedList(names));
    }
    if (trimmed.find('(') != std::string_view::npos) {
      notes.push_back("an operator application needs two arguments separated by a comma");
    }
  }
  Finding::Severity severity = FailureSeverity(node, notes, true);
  Add(severity, node.span, message, notes, FailedHere(node));
}

void QueryLinter::UnknownOperator(const QueryNode& node) {
  std::string_view name = Text(node.name);
  std::vector<std::string> notes;
  std::vector<std::string> operators(kOperatorKeywords.begin(), kOperatorKeywords.end());
  std::vector<std::string> near = Nearest(name, operators, 1);
  if (near.empty()) {
    // "join", "intersect": not a slip of one keyword; name the closest anyway.
    size_t best = 0;
    for (size_t i = 1; i < operators.size(); ++i) {
      if (EditDistance(name, operators[i]) < EditDistance(name, operators[best])) best = i;
    }
    near.push_back(operators[best]);
  }
  notes.push_back("did you mean " + Quoted(near.front()) + "?");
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
    if (lower == word) notes.push_back(std::string(hint));
  }
  std::vector<std::string> more;
  Finding::Severity severity = FailureSeverity(node, more, true);
  notes.insert(notes.end(), more.begin(), more.end());
  Add(severity, node.name.size() > 0 ? node.name : node.span,
      Quoted(name) +
          " is not an operator, which ends the run with status 1 and no message; the six are "
          "union, minus, product, project, rename and select (lower case)",
      notes, FailedHere(node));
}

void QueryLinter::Shapes(const QueryNode& node) {
  const NodeOutcome* first = Outcome(node.first);
  const NodeOutcome* second = Outcome(node.second);
  if (first == nullptr || second == nullptr) return;
  bool same = first->header.size() == second->header.size();
  for (size_t i = 0; same && i < first->header.size(); ++i) {
    same = first->header[i].IsNumeric() == second->header[i].IsNumeric();
  }
  if (same) return;
  std::vector<std::string> notes = {"first:  " + HeaderText(first->name, first->header),
                                    "second: " + HeaderText(second->name, second->header)};
  Finding::Severity severity = FailureSeverity(node, notes, true);
  Add(severity, node.span,
      std::string(Text(node.name)) +
          " needs two tables with the same number of attributes and the same kind (number or "
          "text) at each position",
      notes, FailedHere(node));
}

void QueryLinter::Projection(const QueryNode& node) {
  const NodeOutcome* table = Outcome(node.first);
  if (table == nullptr || node.second == kNoNode) return;
  const QueryNode& list = tree_.Node(node.second);
  std::span<const TextSpan> names = tree_.Names(list);
  if (names.empty()) {
    std::vector<std::string> notes = {Quoted(table->name) + " has " + AttributeList(table->header)};
    Finding::Severity severity = FailureSeverity(node, notes, true);
    Add(severity, list.span.size() > 0 ? list.span : node.span, "project names no attribute", notes,
        FailedHere(node));
    return;
  }
  const std::vector<std::string> attributeNames = AttributeNames(table->header);
  for (TextSpan span : names) {
    std::string_view name = Text(span);
    size_t count = CountNamed(table->header, name);
    if (count == 1) continue;
    if (count > 1) {
      Add(Finding::Severity::kWarning, span,
          "two attributes of " + Quoted(table->name) + " are named " + Quoted(name) +
              " (after a product): a projection takes the last of them",
          {"rename one side before the product to choose"});
      continue;
    }
    std::vector<std::string> notes;
    std::string message = name.empty()
                              ? std::string(
                                    "an empty name between two commas names no "
                                    "attribute")
                              : "project asks for " + Quoted(name) + ", which no attribute of " +
                                    Quoted(table->name) + " has";
    std::string_view trimmed = TrimSpaceLike(name);
    if (trimmed != name && CountNamed(table->header, trimmed) > 0) {
      notes.push_back("the space after a name is part of it: write " + std::string(trimmed));
    } else if (size_t dot = name.rfind('.'); dot != std::string_view::npos &&
                                             CountNamed(table->header, name.substr(dot + 1)) > 0) {
      notes.push_back("qualified names are not supported: write " +
                      std::string(name.substr(dot + 1)));
    } else if (std::vector<std::string> near = Nearest(trimmed, attributeNames); !near.empty()) {
      notes.push_back("did you mean " + QuotedList(near) + "?");
    }
    notes.push_back(Quoted(table->name) + " has " + AttributeList(table->header));
    Finding::Severity severity = FailureSeverity(node, notes, true);
    Add(severity, name.empty() ? TextSpan{span.begin, span.begin + 1} : span, message, notes,
        FailedHere(node));
  }
}

void QueryLinter::Renaming(const QueryNode& node) {
  const NodeOutcome* table = Outcome(node.first);
  if (table == nullptr || node.second == kNoNode) return;
  const QueryNode& target = tree_.Node(node.second);
  std::span<const TextSpan> names = tree_.Names(target);
  const size_t wanted = table->header.size();
  if (!target.hasOpen || names.size() < wanted) {
    std::vector<std::string> notes = {Quoted(table->name) + " has " + AttributeList(table->header)};
    Finding::Severity severity = FailureSeverity(node, notes, true);
    Add(severity, target.span.size() > 0 ? target.span : node.span,
        !target.hasOpen
            ? "a rename target needs \"(\" and one name per attribute: Name(a, b)"
            : "rename gives " + std::to_string(names.size()) +
                  (names.size() == 1 ? " name" : " names") + ", but " + Quoted(table->name) +
                  " has " + std::to_string(wanted) + " attributes",
        notes, FailedHere(node));
    return;
  }
  std::string_view newName = Text(target.name);
  if (HasEdgeSpaceLike(newName)) {
    Add(Finding::Severity::kWarning, target.name,
        "the new table name is " + Quoted(newName) + ", spaces included",
        {"write " + std::string(TrimSpaceLike(newName)) + "(...)"});
  }
  for (size_t i = 0; i < names.size() && i < wanted; ++i) {
    std::string_view name = Text(names[i]);
    if (HasEdgeSpaceLike(name)) {
      Add(Finding::Severity::kWarning, names[i],
          "the new attribute name is " + Quoted(name) + ", spaces included",
          {"write " + std::string(TrimSpaceLike(name))});
    }
  }
  if (names.size() > wanted) {
    TextSpan first = names[wanted];
    TextSpan last = names.back();
    Add(Finding::Severity::kWarning, {first.begin, std::max(last.end, first.begin + 1)},
        "rename gives " + std::to_string(names.size()) + " names, but " + Quoted(table->name) +
            " has " + std::to_string(wanted) + " attributes: the rest are ignored");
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
        Add(Finding::Severity::kWarning, {comma, second.end},
            std::string(Text(node.name)) +
                " takes exactly two conditions: what follows this comma is not a condition of "
                "its own and is ignored",
            {"nest them: " + std::string(Text(node.name)) + "(c1," + std::string(Text(node.name)) +
             "(c2,c3))"});
      }
      break;
    }
    case NodeKind::kComparison:
      Comparison(node, table, reached);
      break;
    case NodeKind::kBadCondition:
      BadCondition(node, reached);
      break;
    default:
      break;
  }
}

void QueryLinter::BadCondition(const QueryNode& node, bool reached) {
  std::vector<std::string> notes;
  std::string message;
  switch (node.flaw) {
    case ConditionFlaw::kNoParenthesis:
      message = Quoted(Text(node.span)) + " is not a condition: a condition is KEYWORD(...)";
      break;
    case ConditionFlaw::kNoSecondOperand:
      message = std::string(Text(node.name)) + " needs two conditions separated by a comma";
      break;
    case ConditionFlaw::kNoComma:
      message = "a comparison needs two operands separated by a comma";
      break;
    case ConditionFlaw::kNone:
      message = Quoted(Text(node.span)) + " cannot be evaluated";
      break;
  }
  Finding::Severity severity = FailureSeverity(node, notes, reached);
  Add(severity, node.span, message, notes, FailedHere(node));
}

void QueryLinter::Comparison(const QueryNode& node, const NodeOutcome* table, bool reached) {
  std::string_view keyword = Text(node.name);
  if (node.relation == Relation::kNone) {
    std::vector<std::string> notes;
    std::string_view trimmed = TrimSpaceLike(keyword);
    std::vector<std::string> keywords(kConditionKeywords.begin(), kConditionKeywords.end());
    if (trimmed != keyword &&
        std::find(keywords.begin(), keywords.end(), trimmed) != keywords.end()) {
      notes.push_back(std::string(HasOtherWhiteSpace(keyword) ? "the white space" : "the space") +
                      " beside the keyword is part of it: write " + std::string(trimmed) + "(");
    } else if (std::vector<std::string> near = Nearest(trimmed, keywords, 1); !near.empty()) {
      notes.push_back("did you mean " + near.front() + "?");
    }
    Add(Finding::Severity::kWarning, node.name.size() > 0 ? node.name : node.span,
        Quoted(keyword) +
            " is not a condition keyword (EQ, NEQ, LT, LTE, GT, GTE, NOT, AND, OR; upper case, "
            "no space before \"(\"): an unrecognised keyword holds for every row",
        notes);
  }
  if (table == nullptr) return;
  const std::vector<Table::attrData>& header = table->header;
  const std::string_view left = Text(node.left);
  const std::string_view right = Text(node.right);
  const int leftColumn = FirstNamed(header, left);
  const int rightColumn = FirstNamed(header, right);
  if (leftColumn < 0 && rightColumn < 0) {
    std::vector<std::string> notes;
    for (TextSpan span : {node.left, node.right}) {
      std::string_view operand = TrimSpaceLike(Text(span));
      if (size_t dot = operand.rfind('.');
          dot != std::string_view::npos && CountNamed(header, operand.substr(dot + 1)) > 0) {
        notes.push_back("qualified names such as " + std::string(operand) +
                        " are not supported: write " + std::string(operand.substr(dot + 1)));
      } else if (CountNamed(header, operand) > 0) {
        notes.push_back("the space beside " + std::string(operand) + " is part of the operand");
      } else if (std::vector<std::string> near = Nearest(operand, AttributeNames(header));
                 !near.empty() && !IsNumberLiteral(operand) && !IsSingleQuoted(operand)) {
        notes.push_back(Quoted(operand) + ": did you mean " + QuotedList(near) + "?");
      }
    }
    notes.push_back(Quoted(table->name) + " has " + AttributeList(header));
    Finding::Severity severity = FailureSeverity(node, notes, reached);
    Add(severity, node.span,
        "neither " + Quoted(left) + " nor " + Quoted(right) + " names an attribute of " +
            Quoted(table->name) + ": a comparison needs at least one attribute",
        notes, FailedHere(node));
    return;
  }
  const bool numeric =
      header[static_cast<size_t>(leftColumn >= 0 ? leftColumn : rightColumn)].IsNumeric();
  if (leftColumn >= 0 && rightColumn >= 0 &&
      header[static_cast<size_t>(rightColumn)].IsNumeric() != numeric) {
    std::vector<std::string> notes = {Quoted(left) + " is " + (numeric ? "a number" : "a text") +
                                      ", " + Quoted(right) + " " +
                                      (numeric ? "a text" : "a number")};
    Finding::Severity severity = FailureSeverity(node, notes, reached);
    Add(severity, node.span, "a comparison of two attributes of different kinds", notes,
        FailedHere(node));
    return;
  }
  for (auto [span, column] :
       {std::pair{node.left, leftColumn}, std::pair{node.right, rightColumn}}) {
    std::string_view name = Text(span);
    if (column >= 0) {
      if (CountNamed(header, name) > 1) {
        Add(Finding::Severity::kWarning, span,
            "two attributes of " + Quoted(table->name) + " are named " + Quoted(name) +
                " (after a product): a condition takes the first of them",
            {"rename one side before the product to choose"});
      }
      continue;
    }
    Operand(node, span, *table, numeric);
  }
}

// A literal operand of a comparison whose kind is known.
void QueryLinter::Operand(const QueryNode& node, TextSpan operandSpan, const NodeOutcome& table,
                          bool numeric) {
  TextSpan span = operandSpan;
  const std::vector<Table::attrData>& header = table.header;
  std::string_view text = Text(span);
  std::string_view trimmed = TrimSpaceLike(text);
  const std::string corrected = std::string(Text(node.name)) + "(" +
                                std::string(span == node.left ? trimmed : Text(node.left)) + "," +
                                std::string(span == node.right ? trimmed : Text(node.right)) + ")";
  const bool edgeSpace = trimmed.size() != text.size();
  // A literal that holds a parenthesis outside quotes was cut from a condition whose parentheses
  // or commas are astray; the findings about those say more than one about the literal.
  if (ParenthesisOutsideQuotes(text)) return;
  if (edgeSpace && CountNamed(header, trimmed) > 0) {
    Add(Finding::Severity::kWarning, span,
        std::string(HasOtherWhiteSpace(text) ? "the white space" : "the space") + " makes " +
            Quoted(text) + " a literal, not the attribute " + std::string(trimmed) +
            (numeric ? ": it reads as " + std::to_string(ReadInteger(text)) : std::string()),
        {"write " + corrected});
    return;
  }
  if (numeric) {
    if (IsNumberLiteral(text) || (edgeSpace && IsNumberLiteral(trimmed))) return;
    std::vector<std::string> notes;
    std::string message;
    if (IsSingleQuoted(trimmed) || StartsWithOtherQuote(trimmed)) {
      std::string bare(trimmed.substr(1, trimmed.size() >= 2 ? trimmed.size() - 2 : 0));
      message = "a quoted number in a numeric comparison reads as " +
                std::to_string(ReadInteger(text)) + ": numbers are written without quotes";
      notes.push_back("write " + bare);
    } else {
      message = Quoted(text) + " names no attribute of " + Quoted(table.name) +
                ", so it is a numeric literal: it reads as " + std::to_string(ReadInteger(text));
      if (size_t dot = trimmed.rfind('.');
          dot != std::string_view::npos && CountNamed(header, trimmed.substr(dot + 1)) > 0) {
        notes.push_back("qualified names are not supported: write " +
                        std::string(trimmed.substr(dot + 1)));
      } else if (std::vector<std::string> near = Nearest(trimmed, AttributeNames(header));
                 !near.empty()) {
        notes.push_back("did you mean " + QuotedList(near) + "?");
      }
    }
    Add(Finding::Severity::kWarning, span, message, notes);
    return;
  }
  // A textual comparison: a literal matches only in its quoted form.
  if (IsSingleQuoted(text)) return;
  std::vector<std::string> notes;
  std::string message;
  if (IsSingleQuoted(trimmed)) {
    const bool leading = trimmed.data() != text.data();
    const int attribute = FirstNamed(header, Text(span == node.left ? node.right : node.left));
    std::string what = attribute >= 0 ? header[static_cast<size_t>(attribute)].name : "text";
    message = std::string(HasOtherWhiteSpace(text) ? "the white space" : "the space") +
              (leading && span == node.right ? " after the comma" : " beside the quotes") +
              " is part of the literal: \"" + std::string(text) + "\" equals no " + what;
    notes.push_back("write " + corrected);
    span = {span.begin + static_cast<size_t>(trimmed.data() - text.data()),
            span.begin + static_cast<size_t>(trimmed.data() - text.data()) + trimmed.size()};
  } else if (StartsWithOtherQuote(trimmed)) {
    message = "only single quotes make a text literal: " + Quoted(text) +
              " is compared with its quotes as written and equals no text";
    std::string inner(trimmed);
    for (std::string_view quote :
         {"\"", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D"}) {
      for (size_t at; (at = inner.find(quote)) != std::string::npos;) inner.erase(at, quote.size());
    }
    notes.push_back("write '" + inner + "'");
  } else {
    message = Quoted(text) + " names no attribute of " + Quoted(table.name) +
              ", so it is a literal; texts are compared in their quoted form, so it equals no "
              "text";
    if (size_t dot = trimmed.rfind('.');
        dot != std::string_view::npos && CountNamed(header, trimmed.substr(dot + 1)) > 0) {
      notes.push_back("qualified names are not supported: write " +
                      std::string(trimmed.substr(dot + 1)));
    } else if (std::vector<std::string> near = Nearest(trimmed, AttributeNames(header));
               !near.empty()) {
      notes.push_back("did you mean the attribute " + QuotedList(near) + "?");
    }
    notes.push_back("a text literal is written in single quotes: '" + std::string(trimmed) + "'");
  }
  Add(Finding::Severity::kWarning, span, message, notes);
}

}  // namespace

QueryCheck CheckQuery(const DataBase& database, const QueryCheckRequest& request) {
  QueryCheck check;
  const std::string& query = database.Query();
  QueryTree tree(query, [&](std::string_view name) { return database.GetTable(name); });
  EvaluationTrace trace;
  std::optional<QueryError> failure;
  try {
    DataBase::Evaluated result = database.Evaluate(tree, &trace);
    if (request.wantResult) check.result = ResultRowsOf(result.get());
  } catch (const QueryError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    check.findings.push_back(Finding{Finding::Severity::kError,
                                     1,
                                     1,
                                     std::max<size_t>(query.size(), 1),
                                     "the result does not fit in memory (relalg ends with "
                                     "\"" + std::string(kOutOfMemoryMessage) + "\")",
                                     {}});
  } catch (const std::length_error&) {
    check.findings.push_back(Finding{Finding::Severity::kError,
                                     1,
                                     1,
                                     std::max<size_t>(query.size(), 1),
                                     "the result does not fit in memory (relalg ends with "
                                     "\"" + std::string(kOutOfMemoryMessage) + "\")",
                                     {}});
  }
  QueryLinter(tree, trace, request.tableNames, check.findings).Run(failure);
  if (request.wantTree) check.tree = PrintQueryTree(tree, trace);
  return check;
}
