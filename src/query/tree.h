// QueryTree: the query line read once into a tree of pieces, each with its place in the line.
//
// Every other part of the program takes the query's pieces from here: evaluation walks the tree,
// conditions compile from its condition nodes, projection and renaming take their names from it,
// and a checker can point at any piece by its span. The reading follows the language's cutting
// rules exactly (see argument_split.h for the split of an application into two arguments):
//
//   expression   a loaded table's name, or  name(first, second)  with the name cut at its first
//                space; the arguments of union, minus and product are expressions, the second
//                argument of project is a projection list, of rename a rename target, of select a
//                condition
//   list         names cut at every ","; spaces before a name are skipped, spaces after it stay
//   target       Name(a, b)  -- the name is everything before the first "(", untrimmed; each
//                attribute name ends at the next "," or ")", spaces before it skipped
//   condition    NOT(c), AND(c1,c2), OR(c1,c2), or a comparison K(x,y) cut at its first comma and
//                its last ")"; K is the untrimmed text before the first "(", and a K that is not
//                EQ, NEQ, LT, LTE, GT or GTE is an unrecognised keyword, which holds for every row
//
// The children of a node and the walk over them (Children, Walk, PostOrder) are the one way the
// program goes through a tree: which children an operator has, and in which order evaluation
// reaches them, follow from the table of operators (operators.h).
//
// Nothing here fails. Pieces that cannot be read become nodes of their own (kUnsplittable,
// kUnknownOperator, kBadCondition) and evaluation fails only when it reaches one, so the order in
// which failures show, and their texts, are those of a reading done piece by piece during
// evaluation. Whether a piece names a table depends on the loaded tables, so the reader is told
// how to look a name up. Reading never recurses and costs O(n log n) in the query's length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "query/operators.h"
#include "support/text_span.h"

using NodeId = uint32_t;
inline constexpr NodeId kNoNode = UINT32_MAX;

// Why a condition cannot be evaluated.
enum class ConditionFlaw : uint8_t {
  kNone,
  kNoParenthesis,    // no "(" at all
  kNoSecondOperand,  // AND or OR whose body does not split in two
  kNoComma,          // a comparison with no comma between its "(" and its last ")"
};

struct QueryNode {
  NodeKind kind = NodeKind::kUnsplittable;
  Relation relation = Relation::kNone;        // kComparison
  ConditionFlaw flaw = ConditionFlaw::kNone;  // kBadCondition
  bool hasOpen = false;  // kTarget: the target has a "(" (without one it renames nothing)
  TextSpan span = {};    // the whole piece
  TextSpan name = {};    // applications and kUnknownOperator: the operator name;
                         // kTarget: the new table name; kNot, kAnd, kOr, kComparison: the keyword
  TextSpan left = {},
           right = {};  // kComparison: the operand texts; kUnknownOperator: the argument texts
  NodeId first = kNoNode, second = kNoNode;  // children: arguments, or operand conditions
  uint32_t namesCount = 0;                   // kList, kTarget: how many names it holds
  int table = -1;                            // kTable
};

// The names of a kList or kTarget node, read from the query's text as they are walked. A list
// can hold tens of millions of names: keeping none of them spares 8 bytes per name, and walking
// them costs what reading them costs. A name starts at the first byte that is not a space and ends
// at the next stop (a "," in a list; a "," or a ")" in a target) or at the piece's end; a stop
// followed by nothing but spaces ends the names.
//
// Which of the two a range reads: a projection list's names end at ","; a rename target's names
// (after its "(") also at ")".
enum class NameList : uint8_t { kProjection, kTarget };

class NameRange {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TextSpan;
    using difference_type = std::ptrdiff_t;
    using pointer = const TextSpan*;
    using reference = TextSpan;

    iterator() = default;
    TextSpan operator*() const { return name_; }
    iterator& operator++() {
      Step();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      Step();
      return before;
    }
    bool operator==(const iterator& other) const {
      return done_ == other.done_ && (done_ || name_.begin == other.name_.begin);
    }

   private:
    friend class NameRange;
    iterator(const NameRange& range, size_t from)
        : text_(range.text_), end_(range.within_.end), list_(range.list_) {
      StartAt(from);
    }
    void StartAt(size_t from);
    void Step();

    std::string_view text_;
    uint32_t end_ = 0;
    NameList list_ = NameList::kProjection;
    bool done_ = true;
    TextSpan name_;
  };
  using const_iterator = iterator;

  NameRange() = default;
  NameRange(std::string_view text, TextSpan within, NameList list, size_t count)
      : text_(text), within_(within), list_(list), count_(count) {}

  iterator begin() const { return count_ == 0 ? iterator() : iterator(*this, within_.begin); }
  iterator end() const { return iterator(); }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  TextSpan front() const { return *begin(); }
  // Walks every name: for the few callers that want the last one.
  TextSpan back() const;

 private:
  std::string_view text_;
  TextSpan within_;           // where the names stand: the list, or a target after its "("
  NameList list_ = NameList::kProjection;
  size_t count_ = 0;
};

class QueryTree {
 public:
  // Looks a text up among the loaded tables: its position, or -1.
  using TableLookup = std::function<int(std::string_view)>;

  // Reads `query` as a table expression. `query` must outlive the tree.
  QueryTree(std::string_view query, const TableLookup& findTable);
  // Read one text alone, as the second argument of select, project or rename is read: a
  // condition, a projection list, a rename target. The text must outlive the tree.
  static QueryTree Condition(std::string_view condition);
  static QueryTree List(std::string_view list);
  static QueryTree Target(std::string_view target);

  NodeId Root() const { return root_; }
  const QueryNode& Node(NodeId id) const { return nodes_[id]; }
  size_t NodeCount() const { return nodes_.size(); }
  std::string_view Text() const { return text_; }
  std::string_view Text(TextSpan span) const { return text_.substr(span.begin, span.size()); }
  // The text of a node's piece (for a query too long to index, the root is the whole text).
  std::string_view Text(const QueryNode& node) const {
    return wholeText_ ? text_ : Text(node.span);
  }
  // The names of a kList or kTarget node, in order.
  NameRange Names(const QueryNode& node) const;

  // The children of a node in reading order: the arguments of an application (first, second),
  // the operand conditions of NOT, AND and OR. Leaves have none.
  struct Children {
    std::array<NodeId, 2> ids = {kNoNode, kNoNode};
    size_t count = 0;
    const NodeId* begin() const { return ids.data(); }
    const NodeId* end() const { return ids.data() + count; }
  };
  Children ChildrenOf(NodeId id) const;
  // The table expressions that evaluating node `id` evaluates first, in the order it does: both
  // arguments of union, minus and product, the second first; the first argument of project,
  // rename and select. None for every other node.
  Children EvaluatedChildrenOf(NodeId id) const;

  enum class Order : uint8_t {
    kRead,        // every child, as ChildrenOf gives them
    kEvaluation,  // table expressions only, as EvaluatedChildrenOf gives them
    kTables,      // table expressions only, first argument first
  };
  // One step of a walk: entering a node (before its children) or leaving it (after them).
  struct Step {
    NodeId node;
    NodeId parent;   // kNoNode for the node the walk starts at
    uint32_t index;  // the node's place among its parent's children in the walk's order
    bool leaving;
  };
  // Walks the subtree of `root` depth-first with an explicit stack, so that nesting costs heap,
  // not stack. visit(step) is called on entering each node, and returns whether to go into its
  // children; then again on leaving it, after its children (whether or not they were visited).
  template <typename Visit>
  void Walk(NodeId root, Order order, Visit&& visit) const;
  // The walk's leaving steps alone: every node after its children.
  template <typename Visit>
  void PostOrder(NodeId root, Order order, Visit&& visit) const {
    Walk(root, order, [&](const Step& step) {
      if (step.leaving) visit(step);
      return true;
    });
  }

  // A compact one-line form of the tree with each node's kind and span, for tests and debugging:
  // union@0-10(table{R}@6-7,table{S}@8-9).
  std::string Dump() const;

 private:
  explicit QueryTree(std::string_view text) : text_(text) {}

  std::string_view text_;
  std::vector<QueryNode> nodes_;
  NodeId root_ = kNoNode;
  bool wholeText_ = false;  // the text was too long to index and is one piece

  friend class QueryReader;
};

template <typename Visit>
void QueryTree::Walk(NodeId root, Order order, Visit&& visit) const {
  if (root == kNoNode) return;
  std::vector<Step> steps = {{root, kNoNode, 0, false}};
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.leaving) {
      visit(step);
      continue;
    }
    const bool descend = visit(step);
    steps.push_back({step.node, step.parent, step.index, true});
    if (!descend) continue;
    Children children;
    if (order == Order::kRead) {
      children = ChildrenOf(step.node);
    } else {
      children = EvaluatedChildrenOf(step.node);
      if (order == Order::kTables && children.count == 2)
        std::swap(children.ids[0], children.ids[1]);
    }
    for (size_t i = children.count; i-- > 0;) {
      steps.push_back({children.ids[i], step.node, static_cast<uint32_t>(i), false});
    }
  }
}

// The texts that reading `query` could look up as table names, whatever tables are loaded: every
// piece the argument split can cut out of it. Used while loading, before the tables are known, to
// keep only the tables a query can use.
class TableNameCandidates {
 public:
  explicit TableNameCandidates(std::string_view query);
  bool MayName(std::string_view name) const;

 private:
  std::unordered_set<std::string_view> names_;  // views into the query
  bool everything_ = false;
};
