/*
 * Works out what an editor shows at a byte offset of an input: the completions for the query line,
 * and the hover for a piece of the query or a table's name. OutlineInput gathers the tables and,
 * when asked, the evaluated query; both CompleteAt and HoverAt read that outline. Completion scans
 * the text up to the cursor into a stack of open parentheses and offers what fits the innermost
 * one, while hover parses the whole query line into a tree and walks down to the cursor.
 * StaticHeaders serves both with headers derived without running the query.
 */
#include "check/assist.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "check/query_lexer.h"
#include "eval/operator_kernels.h"
#include "query/argument_split.h"
#include "query/operators.h"
#include "query/tree.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// A word an editor can complete, with its form, its snippet with tab stops and what it means.
struct WordForm {
  std::string name, form, snippet, meaning;
};

// The operators offered first, the most used at the top; any other operator follows in the
// table's order.
constexpr std::string_view kOperatorsFirst[] = {"select", "project", "rename",
                                                "product", "union", "minus"};

// Tab stop 1 is taken by the table here, so the stops inside second.snippet have to begin at 2, or
// an editor would link them to the table.
WordForm FormOf(const OperatorInfo& info) {
  const OperatorForm second = SecondArgumentForm(info.second);
  const std::string keyword(info.keyword);
  return {keyword, keyword + "(TABLE, " + std::string(second.form) + ")",
          keyword + "(${1:TABLE}, " + std::string(second.snippet) + ")", std::string(info.meaning)};
}

// The forms of every operator, in the order an editor offers them.
const std::vector<WordForm>& OperatorForms() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<WordForm> forms = [] {
    std::vector<WordForm> ordered;
    for (std::string_view keyword : kOperatorsFirst) {
      // A preferred keyword that the operator table does not have is skipped.
      if (const OperatorInfo* info = FindOperator(keyword)) ordered.push_back(FormOf(*info));
    }
    for (const OperatorInfo& info : kOperators) {
      // Leaves out the keywords added by the loop above, so no operator is offered twice.
      if (std::find(std::begin(kOperatorsFirst), std::end(kOperatorsFirst), info.keyword) ==
          std::end(kOperatorsFirst)) {
        ordered.push_back(FormOf(info));
      }
    }
    return ordered;
  }();
  return forms;
}

// Used for offering keywords only: Inside recognises a comparison by where it stands, not by
// looking it up here.
const WordForm kKeywordForms[] = {
    {"EQ", "EQ(x,y)", "EQ(${1:x},${2:y})", "x equals y"},
    {"NEQ", "NEQ(x,y)", "NEQ(${1:x},${2:y})", "x differs from y"},
    {"LT", "LT(x,y)", "LT(${1:x},${2:y})", "x is less than y"},
    {"LTE", "LTE(x,y)", "LTE(${1:x},${2:y})", "x is less than or equal to y"},
    {"GT", "GT(x,y)", "GT(${1:x},${2:y})", "x is greater than y"},
    {"GTE", "GTE(x,y)", "GTE(${1:x},${2:y})", "x is greater than or equal to y"},
    {"AND", "AND(c1,c2)", "AND(${1:CONDITION},${2:CONDITION})",
     "both hold (c2 is evaluated only when c1 holds)"},
    {"OR", "OR(c1,c2)", "OR(${1:CONDITION},${2:CONDITION})",
     "either holds (c2 is evaluated only when c1 does not)"},
    {"NOT", "NOT(c)", "NOT(${1:CONDITION})", "c does not hold"},
};

// The match is exact and case-sensitive: "and" is not the connective "AND".
bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}
bool IsTableOperator(std::string_view word) { return FindOperator(word) != nullptr; }
bool IsConnective(std::string_view word) { return IsOneOf(word, {"NOT", "AND", "OR"}); }

// "the six are union, minus, ... and select", from the table of operators.
std::string TheOperators() {
  constexpr std::string_view kCounts[] = {"",     "one",   "two", "three", "four", "five",
                                          "six",  "seven", "eight", "nine", "ten"};
  // The count indexes kCounts directly, which is why entry 0 is an empty placeholder. Six
  // operators give "six"; from eleven on the number is written in digits.
  const size_t count = std::size(kOperators);
  std::string text = "the ";
  text += count < std::size(kCounts) ? std::string(kCounts[count]) : std::to_string(count);
  text += count == 1 ? " is " : " are ";
  for (size_t i = 0; i < count; ++i) {
    // With three operators the separators are ", " before the second and " and " before the third,
    // as in "x, y and z".
    if (i > 0) text += i + 1 == count ? " and " : ", ";
    text += kOperators[i].keyword;
  }
  return text;
}

// The query is the first line of the input, so an offset into the returned view is also an offset
// into the input.
std::string_view QueryLine(std::string_view input) {
  std::string_view line = input.substr(0, input.find('\n'));
  // A "\r" is dropped only as part of a "\r\n" line end. In an input that is just "R\r", with no
  // newline, it stays part of the query.
  if (line.size() < input.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Strips spaces alone; tabs and other blanks stay. The result is a view into `text`.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string Rows(uint64_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// One open parenthesis between the query's start and the cursor.
struct Frame {
  std::string_view word;   // the text before "(", without the spaces before it
  size_t open = 0;         // where "(" stands
  size_t argument = 0;     // which argument the cursor is in
  size_t firstEnd = npos;  // the comma that ends the first argument
};

// What ScanTo learns about the cursor's surroundings from the text before it.
struct CursorContext {
  std::vector<Frame> frames;  // outermost first
  bool inQuotes = false;
  size_t wordBegin = 0;  // where the word being typed begins
};

// Keeps a stack of the parentheses still open at the cursor. For "select(R, EQ(a," with the cursor
// at 15 it ends with two frames: "select" (open 6, argument 1, firstEnd 8) and "EQ" (open 12,
// argument 1, firstEnd 14), and the word begins at 15.
CursorContext ScanTo(std::string_view query, size_t cursor) {
  CursorContext context;
  size_t pieceBegin = 0;  // just after the last "(", "," or ")"
  QueryLexer(query.substr(0, cursor), QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    const size_t i = token.span.begin;
    // Overwritten by each token, so the last one before the cursor decides. The lexer sees the
    // query cut at the cursor, so a literal whose closing quote comes later counts as unclosed
    // here.
    context.inQuotes = token.kind == TokenKind::kUnclosedLiteral;
    if (token.kind == TokenKind::kOpen) {
      Frame frame;
      // Takes everything since the last separator, so " EQ" after a comma becomes "EQ". The piece
      // may be empty when nothing precedes the parenthesis.
      frame.word = Trimmed(query.substr(pieceBegin, i - pieceBegin));
      frame.open = i;
      context.frames.push_back(frame);
      pieceBegin = i + 1;
    } else if (token.kind == TokenKind::kComma) {
      // A comma outside all parentheses separates no arguments, but it still starts a new piece.
      if (!context.frames.empty()) {
        Frame& top = context.frames.back();
        // Only the innermost frame advances: the comma in "union(product(R,S" belongs to product.
        // firstEnd is therefore set exactly when `argument` leaves 0, which Attributes relies on.
        if (top.argument++ == 0) top.firstEnd = i;
      }
      pieceBegin = i + 1;
    } else if (token.kind == TokenKind::kClose) {
      // A closing parenthesis with no open one is ignored, since unfinished text may hold any mix
      // of them.
      if (!context.frames.empty()) context.frames.pop_back();
      pieceBegin = i + 1;
    }
    return true;
  });
  // The word being typed ends at the cursor and begins after the last separator, quotes included.
  const size_t separator = cursor == 0 ? npos : query.find_last_of("(,) '", cursor - 1);
  // The search starts at the byte before the cursor, so a cursor right after a separator gives an
  // empty word. Cursor 0 is handled apart because cursor - 1 would wrap around and search the
  // whole query.
  context.wordBegin = separator == npos ? 0 : separator + 1;
  return context;
}

// The header that a table expression has, worked out from the tables' headers alone: a table's
// own, the first argument's for union, minus and select, both for product, the listed attributes
// for project, the new names for rename. Empty when a piece names no table or attribute.
class StaticHeaders {
 public:
  // Keeps pointers to the summaries and views of their names, so `tables` must outlive this object
  // and stay unchanged. Shadowed tables are left out because queries use the earlier table of that
  // name.
  explicit StaticHeaders(const std::vector<TableSummary>& tables) {
    for (const TableSummary& table : tables) {
      if (!table.shadowed) {
        // The position is an index into loaded_, not into `tables`; the two differ once a shadowed
        // table has been skipped.
        positions_.emplace(table.name, static_cast<int>(loaded_.size()));
        loaded_.push_back(&table);
      }
    }
  }

  std::optional<TableHeader> Of(std::string_view expression) const {
    QueryTree tree(expression, [&](std::string_view name) {
      auto found = positions_.find(name);
      return found == positions_.end() ? -1 : found->second;
    });
    using Header = std::optional<TableHeader>;
    // One slot per node, filled as nodes are finished. Slots of nodes that are not visited, such
    // as conditions, stay empty.
    std::vector<Header> headers(tree.NodeCount());
    // Post-order without recursion: a node is worked out when it is met the second time.
    std::vector<std::pair<NodeId, bool>> stack = {{tree.Root(), false}};
    while (!stack.empty()) {
      // Copies the entry, because the pop that follows would leave a reference dangling.
      auto [id, childrenDone] = stack.back();
      stack.pop_back();
      // Missing arguments are pushed like the others and dropped here; Work then sees kNoNode in
      // the parent.
      if (id == kNoNode) continue;
      const QueryNode& node = tree.Node(id);
      if (!childrenDone) {
        // The node goes back below its children, so they are popped and finished before it comes
        // up again.
        stack.push_back({id, true});
        if (OperatorOf(node.kind) != nullptr) {
          stack.push_back({node.first, false});
          if (TakesTwoTables(node.kind)) stack.push_back({node.second, false});
        }
        continue;
      }
      headers[id] = Work(tree, id, headers);
    }
    if (tree.Root() == kNoNode) return std::nullopt;
    return headers[tree.Root()];
  }

 private:
  // The header of `node` from its children's headers: a loaded table's own, an application's as
  // its kernel would make it.
  std::optional<TableHeader> Work(
      const QueryTree& tree, NodeId id,
      const std::vector<std::optional<TableHeader>>& headers) const {
    const QueryNode& node = tree.Node(id);
    if (node.kind == NodeKind::kTable) return loaded_[static_cast<size_t>(node.table)]->header;
    if (OperatorOf(node.kind) == nullptr) return std::nullopt;
    // A first argument without a header leaves the whole application without one, and so on up to
    // the root.
    if (node.first == kNoNode || !headers[node.first]) return std::nullopt;
    // Stays null both for an operator with one table and for a second table whose header could not
    // be worked out; ResultHeader is passed the null in either case.
    const TableHeader* second = nullptr;
    if (TakesTwoTables(node.kind) && node.second != kNoNode && headers[node.second]) {
      second = &*headers[node.second];
    }
    return ResultHeader(tree, id, *headers[node.first], second);
  }

  std::vector<const TableSummary*> loaded_;
  std::unordered_map<std::string_view, int> positions_;
};

// The shared base of a completion: what is shown is also what is inserted. Run fills in the
// replaced range later.
Completion Plain(Completion::Kind kind, std::string_view label) {
  Completion completion;
  completion.kind = kind;
  completion.label = std::string(label);
  completion.insert = std::string(label);
  return completion;
}

Completion Word(Completion::Kind kind, const WordForm& form, bool withArguments) {
  Completion completion = Plain(kind, form.name);
  if (withArguments) {
    completion.insert = std::string(form.snippet);
    completion.snippet = true;
  }
  completion.detail = std::string(form.form);
  completion.documentation = std::string(form.meaning);
  return completion;
}

class Completer {
 public:
  Completer(const InputOutline& outline, std::string_view query, size_t cursor)
      : outline_(outline), query_(query), cursor_(cursor), context_(ScanTo(query, cursor)) {
    // Before a "(" that is already written only the word is inserted.
    withArguments_ = cursor >= query.size() || query[cursor] != '(';
  }

  // Can be called once per object, since it moves items_ out. Nothing is offered inside a quoted
  // literal.
  std::vector<Completion> Run() {
    if (context_.inQuotes) return {};
    if (context_.frames.empty()) {
      TableExpression();
    } else {
      Inside(context_.frames.size() - 1);
    }
    for (Completion& completion : items_) {
      // The replaced range ends at the cursor, so text after it is kept. With "project(R" and the
      // cursor at 9, bytes 8 to 9 are replaced.
      completion.replaceBegin = context_.wordBegin;
      completion.replaceEnd = cursor_;
    }
    return std::move(items_);
  }

 private:
  // The order of the tests matters. A known operator is judged by its own argument first; only a
  // word that is neither an operator nor a connective is judged by its parent. In "select(R, EQ("
  // the word EQ stands in a condition, so it is taken as a comparison and gets the attributes of
  // R. When no branch matches, as in the second argument of rename, nothing is offered.
  void Inside(size_t level) {
    const Frame& frame = context_.frames[level];
    const Frame* parent = level > 0 ? &context_.frames[level - 1] : nullptr;
    const OperatorInfo* op = FindOperator(frame.word);
    if (op != nullptr && (op->second == SecondArgument::kTable || frame.argument == 0)) {
      TableExpression();
    } else if (Takes(op, SecondArgument::kCondition) || IsConnective(frame.word)) {
      Keywords();
    } else if (Takes(op, SecondArgument::kList)) {
      Attributes(frame);
    } else if (parent != nullptr && (IsConditionOf(*parent) || IsConnective(parent->word))) {
      // A comparison, whatever its keyword: its operands.
      if (const Frame* selection = EnclosingSelection(level)) Attributes(*selection);
    } else if (parent != nullptr && parent->argument > 0 &&
               Takes(FindOperator(parent->word), SecondArgument::kTarget)) {
      // New attribute names: nothing to offer.
    } else if (!IsTableOperator(frame.word)) {
      // An application whose operator is still being written: its arguments are tables.
      TableExpression();
    }
  }

  static bool Takes(const OperatorInfo* op, SecondArgument second) {
    // Accepts null, so callers can pass the result of FindOperator unchecked.
    return op != nullptr && op->second == second;
  }
  // True when the cursor is in the condition of the application that `frame` opens.
  static bool IsConditionOf(const Frame& frame) {
    return frame.argument > 0 && Takes(FindOperator(frame.word), SecondArgument::kCondition);
  }

  // The innermost select whose condition holds the frame at `level`.
  const Frame* EnclosingSelection(size_t level) const {
    // Visits level - 1 down to 0 without the unsigned index wrapping. In "select(R, AND(EQ(" the
    // search from level 2 passes over AND at 1 and returns select at 0.
    for (size_t i = level; i-- > 0;) {
      const Frame& frame = context_.frames[i];
      if (IsConditionOf(frame)) return &frame;
      // Only connectives may stand between a comparison and its select; any other word means the
      // cursor is not in a condition that can be resolved.
      if (!IsConnective(frame.word)) return nullptr;
    }
    return nullptr;
  }

  void TableExpression() {
    for (const WordForm& form : OperatorForms()) {
      items_.push_back(Word(Completion::Kind::kOperator, form, withArguments_));
    }
    for (const TableSummary& table : outline_.tables) {
      // A shadowed table would be offered under a name that means another table, and a nameless
      // one has nothing to insert.
      if (table.shadowed || table.name.empty()) continue;
      Completion completion = Plain(Completion::Kind::kTable, table.name);
      completion.detail = HeaderLineText(table.name, table.header) + ", " + Rows(table.rows);
      items_.push_back(std::move(completion));
    }
  }

  void Keywords() {
    for (const WordForm& form : kKeywordForms) {
      items_.push_back(Word(Completion::Kind::kConditionKeyword, form, withArguments_));
    }
  }

  // The attributes of the table that `frame`'s first argument gives.
  void Attributes(const Frame& frame) {
    // The substring below needs a real comma position; with npos its length would be meaningless.
    if (frame.firstEnd == npos) return;
    std::string_view first =
        Trimmed(query_.substr(frame.open + 1, frame.firstEnd - frame.open - 1));
    // The first argument may itself be an application, such as "product(R,S)", so its header is
    // derived rather than looked up.
    std::optional<TableHeader> header = StaticHeaders(outline_.tables).Of(first);
    if (!header) return;
    std::unordered_set<std::string> seen;
    for (const Table::attrData& attribute : *header) {
      // A header can repeat a name, for instance in a product of tables sharing an attribute; it
      // is offered once, with the type of its first occurrence.
      if (!seen.insert(attribute.name).second) continue;
      Completion completion = Plain(Completion::Kind::kAttribute, attribute.name);
      completion.detail = attribute.type + ", of " + std::string(first);
      items_.push_back(std::move(completion));
    }
  }

  // Held by reference, as the query is held by view: both must outlive the Completer.
  const InputOutline& outline_;
  std::string_view query_;
  size_t cursor_;
  CursorContext context_;
  bool withArguments_ = true;
  std::vector<Completion> items_;
};

// Hover over the query line.
class QueryHover {
 public:
  QueryHover(const InputOutline& outline, std::string_view query)
      : outline_(outline), query_(query), headers_(outline.tables) {}

  std::optional<Hover> At(size_t offset) {
    // Row counts are used only if they were taken for exactly this query text. After an edit
    // evaluated_ stays null, and the hover says that rows are not counted.
    if (outline_.query && outline_.query->query == query_) {
      evaluated_ = &*outline_.query;
    }
    // Here a table's number is its index in outline_.tables, which Describe uses, unlike the
    // numbering inside StaticHeaders.
    QueryTree tree(query_, [&](std::string_view name) {
      const TableSummary* table = FindTable(outline_.tables, name);
      return table == nullptr ? -1 : static_cast<int>(table - outline_.tables.data());
    });
    // The deepest piece under the cursor: walk down from the root into the child that holds it.
    NodeId at = kNoNode;
    for (NodeId id = tree.Root(); id != kNoNode;) {
      const QueryNode& node = tree.Node(id);
      // In effect this tests the root, as a child is entered only when its span holds the offset.
      // An empty span counts as one byte wide, so an empty root can still be hovered.
      if (offset < node.span.begin || offset >= std::max(node.span.end, node.span.begin + 1)) break;
      at = id;
      // Stays kNoNode when the cursor is on the node's own name, a comma or a parenthesis; the
      // node itself is then the answer.
      NodeId next = kNoNode;
      for (NodeId child : {node.first, node.second}) {
        if (child == kNoNode) continue;
        const QueryNode& inner = tree.Node(child);
        if (offset >= inner.span.begin && offset < inner.span.end) next = child;
      }
      id = next;
    }
    if (at == kNoNode) return std::nullopt;
    return Describe(tree, at);
  }

 private:
  const OutlineNode* Evaluated(const QueryTree& tree, NodeId id) const {
    if (evaluated_ == nullptr) return nullptr;
    for (const OutlineNode& node : evaluated_->nodes) {
      // The ids come from another tree, so the span is compared too, to be sure that the id stands
      // for the same piece of text.
      if (node.id == id && node.span == tree.Node(id).span) return &node;
    }
    return nullptr;
  }

  std::optional<Hover> Describe(const QueryTree& tree, NodeId id) {
    const QueryNode& node = tree.Node(id);
    Hover hover{node.span.begin, node.span.end, {}};
    const OutlineNode* seen = Evaluated(tree, id);
    // Applications leave here, before the switch, so the switch deals only with tables, conditions
    // and pieces that could not be read.
    if (OperatorOf(node.kind) != nullptr) return Operator(tree, node, seen);
    switch (node.kind) {
      case NodeKind::kTable: {
        const TableSummary& table = outline_.tables[static_cast<size_t>(node.table)];
        hover.text = "table " + HeaderLineText(table.name, table.header) + "\n" + Rows(table.rows) +
                     ", declared on line " + std::to_string(table.line);
        return hover;
      }
      case NodeKind::kUnsplittable:
        hover.text = "names no table, and is no operator application";
        return hover;
      case NodeKind::kUnknownOperator:
        // Marks only the misspelt name, not the whole application with its arguments.
        hover.begin = node.name.begin;
        hover.end = node.name.end;
        hover.text = "not an operator: " + TheOperators() + " (lower case)";
        return hover;
      case NodeKind::kNot:
      case NodeKind::kAnd:
      case NodeKind::kOr:
      case NodeKind::kComparison:
      case NodeKind::kBadCondition:
        hover.text = std::string(tree.Text(node.span)) + "\n";
        if (node.kind == NodeKind::kBadCondition) hover.text += "cannot be evaluated\n";
        if (node.kind == NodeKind::kComparison && node.relation == Relation::kNone) {
          hover.text += "not a condition keyword: holds for every row\n";
        }
        if (seen == nullptr) {
          hover.text += "rows not counted: the query has changed since it was last evaluated";
        } else if (seen->reached == 0) {
          // Being reached differs from holding: if c1 of an AND holds for 2 of 5 rows, c2 is
          // reached by 2 rows, however many it holds for.
          hover.text += "reached by no row";
        } else {
          hover.text +=
              "reached by " + Rows(seen->reached) + ", held for " + std::to_string(seen->held);
        }
        return hover;
      default:  // the second arguments of project and rename
        return std::nullopt;
    }
  }

  std::optional<Hover> Operator(const QueryTree& tree, const QueryNode& node,
                                const OutlineNode* seen) {
    Hover hover{node.name.begin, node.name.end, {}};
    std::string_view name = tree.Text(node.name);
    for (const WordForm& form : OperatorForms()) {
      if (form.name == name) hover.text = std::string(form.form) + ": " + std::string(form.meaning);
    }
    hover.text += "\nresult: ";
    // Prefers what the evaluation recorded, which has the row count. Otherwise the header is
    // derived from the text, and a node that was recorded but not evaluated is told apart from one
    // with no record.
    if (seen != nullptr && seen->evaluated) {
      hover.text += HeaderLineText(seen->tableName, seen->header) + ", " + Rows(seen->rows);
    } else if (auto header = headers_.Of(tree.Text(node.span))) {
      hover.text += HeaderLineText("", *header) +
                    (seen != nullptr ? ", not evaluated (the query fails before it)"
                                     : ", rows not counted yet");
    } else {
      hover.text += "none: a piece of it names no table or attribute";
    }
    return hover;
  }

  const InputOutline& outline_;
  std::string_view query_;
  StaticHeaders headers_;
  const QueryOutline* evaluated_ = nullptr;
};

// The 1-based number of the line holding `offset` and where that line begins.
std::pair<size_t, size_t> LineOf(std::string_view input, size_t offset) {
  size_t line = 1 + static_cast<size_t>(std::count(input.begin(), input.begin() + offset, '\n'));
  size_t begin = input.rfind('\n', offset == 0 ? 0 : offset - 1);
  // Offset 0 needs its own case: if the input starts with a newline, rfind finds it at 0 and the
  // line would seem to begin at 1.
  begin = offset == 0 || begin == npos ? 0 : begin + 1;
  return {line, begin};
}

}  // namespace

// Without `evaluate` the query is not run and outline.query stays empty, which is enough for
// completion, as it reads only the tables.
InputOutline OutlineInput(std::string_view input, bool evaluate) {
  InputOutline outline;
  outline.tables = SummarizeTables(input);
  if (evaluate) outline.query = OutlineQuery(input);
  return outline;
}

std::vector<Completion> CompleteAt(const InputOutline& outline, std::string_view input,
                                   size_t byteOffset) {
  std::string_view query = QueryLine(input);
  // An offset equal to the size is the cursor at the end of the query, the usual place while
  // typing, so it is accepted.
  if (byteOffset > query.size()) return {};
  return Completer(outline, query, byteOffset).Run();
}

std::vector<Completion> CompleteAt(std::string_view input, size_t byteOffset) {
  // The temporary outline lives until the call returns, as long as the Completer that refers to
  // it.
  return CompleteAt(OutlineInput(input, false), input, byteOffset);
}

std::optional<Hover> HoverAt(const InputOutline& outline, std::string_view input,
                             size_t byteOffset) {
  // Keeps the offset within the range that LineOf can count over.
  byteOffset = std::min(byteOffset, input.size());
  std::string_view query = QueryLine(input);
  if (byteOffset <= query.size()) {
    if (query.size() > TextIndex::kMaxLength) return std::nullopt;
    return QueryHover(outline, query).At(byteOffset);
  }
  auto [line, lineBegin] = LineOf(input, byteOffset);
  for (const TableSummary& table : outline.tables) {
    if (table.line != line) continue;
    // Only the name at the start of the header line answers: in "R(a int)" just byte 0. A table
    // with no name still answers on the line's first byte, with an empty range.
    if (byteOffset - lineBegin >= std::max<size_t>(table.name.size(), 1)) return std::nullopt;
    Hover hover{lineBegin, lineBegin + table.name.size(), {}};
    hover.text = "table " + HeaderLineText(table.name, table.header) + "\n" + Rows(table.rows);
    if (table.shadowed) hover.text += "\nan earlier table has this name: queries use that one";
    return hover;
  }
  return std::nullopt;
}

std::optional<Hover> HoverAt(std::string_view input, size_t byteOffset) {
  // Evaluates the query on each call; for several hovers over the same input, one outline can be
  // passed to the other overload.
  return HoverAt(OutlineInput(input, true), input, byteOffset);
}
