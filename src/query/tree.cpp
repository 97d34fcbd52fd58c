#include "query/tree.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "query/argument_split.h"

namespace {

constexpr size_t npos = std::string_view::npos;

enum class PieceKind : uint8_t { kExpression, kCondition, kList, kTarget };

PieceKind PieceOf(SecondArgument second) {
  switch (second) {
    case SecondArgument::kTable:
      return PieceKind::kExpression;
    case SecondArgument::kCondition:
      return PieceKind::kCondition;
    case SecondArgument::kList:
      return PieceKind::kList;
    case SecondArgument::kTarget:
      return PieceKind::kTarget;
  }
  return PieceKind::kExpression;
}

}  // namespace

// Reads pieces of the text into nodes. Pieces wait on an explicit stack, each with the slot of its
// parent that its node fills, so nesting costs heap, not stack. Every position search goes through
// one TextIndex of the whole text, which makes each piece's split O(log n).
class QueryReader {
 public:
  QueryReader(QueryTree& tree, const QueryTree::TableLookup* findTable)
      : tree_(tree), text_(tree.text_), findTable_(findTable) {}

  void Read(PieceKind kind) {
    if (text_.size() > TextIndex::kMaxLength) {
      // Too long to index: such a text cannot be read as anything but one undefined piece.
      tree_.root_ = Add({.kind = kind == PieceKind::kCondition ? NodeKind::kBadCondition
                                                               : NodeKind::kUnsplittable,
                         .flaw = kind == PieceKind::kCondition ? ConditionFlaw::kNoParenthesis
                                                               : ConditionFlaw::kNone,
                         .span = {0, 0}});
      tree_.wholeText_ = true;
      return;
    }
    index_.emplace(text_);
    // Every node but the leaves is cut at a comma of its own (a split) or at a "(" of its own
    // (NOT), and a binary tree has one leaf more than it has splits: reserving for that many nodes
    // spares the copies of a growing array. Address space counts against a system's limit even
    // when it is never touched, so the reservation stays within a small share of the text's size
    // (a projection list has a comma per name but makes one node; a node takes about 50 bytes, a
    // node's text at least 2): a query of more nodes grows the array beyond it.
    tree_.nodes_.reserve(
        std::min(2 * index_->CommaCount() + index_->OpenCount() + 1, text_.size() / 64 + 1));
    pending_.push_back({kind, {0, text_.size()}, &tree_.root_});
    while (!pending_.empty()) {
      Piece piece = pending_.back();
      pending_.pop_back();
      NodeId id = ReadPiece(piece.kind, piece.span);
      *Slot(piece) = id;
    }
  }

 private:
  // Where a piece's node id goes: the tree's root or a child field of an existing node. Nodes move
  // when the vector grows, so a child slot is kept as (parent, which child).
  enum class Child : uint8_t { kFirst, kSecond };
  struct SlotRef {
    NodeId parent = kNoNode;
    Child which = Child::kFirst;
  };
  struct Piece {
    PieceKind kind;
    TextSpan span;
    NodeId* root = nullptr;  // set for the root piece only
    SlotRef child = {};
  };

  NodeId* Slot(const Piece& piece) {
    if (piece.root != nullptr) return piece.root;
    QueryNode& parent = tree_.nodes_[piece.child.parent];
    return piece.child.which == Child::kSecond ? &parent.second : &parent.first;
  }

  NodeId Add(QueryNode node) {
    tree_.nodes_.push_back(node);
    return static_cast<NodeId>(tree_.nodes_.size() - 1);
  }
  void Later(PieceKind kind, TextSpan span, NodeId parent, Child which) {
    pending_.push_back({kind, span, nullptr, {parent, which}});
  }

  NodeId ReadPiece(PieceKind kind, TextSpan span) {
    switch (kind) {
      case PieceKind::kExpression:
        return ReadExpression(span);
      case PieceKind::kCondition:
        return ReadCondition(span);
      case PieceKind::kList:
        return ReadList(span);
      case PieceKind::kTarget:
        return ReadTarget(span);
    }
    return kNoNode;
  }

  NodeId ReadExpression(TextSpan span) {
    const std::string_view text = Text(span);
    if (findTable_ != nullptr) {
      if (int table = (*findTable_)(text); table >= 0) {
        return Add({.kind = NodeKind::kTable, .span = span, .table = table});
      }
    }
    const size_t open = index_->NextOpen(span.begin, span.end);
    std::optional<ArgumentSplit> split = SplitArguments(*index_, span.begin, open, span.end);
    if (!split) return Add({.kind = NodeKind::kUnsplittable, .span = span});
    // The operator name: from the first non-space byte up to the "(", cut at its first space.
    size_t nameBegin = index_->NextNonSpace(span.begin, span.end);
    size_t nameEnd = open == TextIndex::npos ? span.end : open;
    if (nameBegin > nameEnd) nameBegin = nameEnd;
    if (size_t space = index_->NextSpace(nameBegin, nameEnd); space != TextIndex::npos) {
      nameEnd = space;
    }
    const TextSpan name{nameBegin, nameEnd};
    const TextSpan first{split->firstBegin, split->firstEnd};
    const TextSpan second{split->secondBegin, split->secondEnd};
    const OperatorInfo* keyword = FindOperator(Text(name));
    if (keyword == nullptr) {
      return Add({.kind = NodeKind::kUnknownOperator,
                  .span = span,
                  .name = name,
                  .left = first,
                  .right = second});
    }
    const NodeId id = Add({.kind = keyword->kind, .span = span, .name = name});
    Later(PieceOf(keyword->second), second, id, Child::kSecond);
    Later(PieceKind::kExpression, first, id, Child::kFirst);
    return id;
  }

  NodeId ReadCondition(TextSpan span) {
    const size_t open = index_->NextOpen(span.begin, span.end);
    if (open == TextIndex::npos) {
      return Add(
          {.kind = NodeKind::kBadCondition, .flaw = ConditionFlaw::kNoParenthesis, .span = span});
    }
    const TextSpan keywordSpan{span.begin, open};
    const std::string_view keyword = Text(keywordSpan);
    // Without a ")" a condition's body runs to its end.
    const size_t close = index_->LastClose(open + 1, span.end);
    const size_t bodyEnd = close == TextIndex::npos ? span.end : close;
    if (keyword == kNotKeyword) {
      const NodeId id = Add({.kind = NodeKind::kNot, .span = span, .name = keywordSpan});
      Later(PieceKind::kCondition, {open + 1, bodyEnd}, id, Child::kFirst);
      return id;
    }
    if (keyword == kAndKeyword || keyword == kOrKeyword) {
      std::optional<ArgumentSplit> split = SplitArguments(*index_, span.begin, open, span.end);
      if (!split) {
        return Add({.kind = NodeKind::kBadCondition,
                    .flaw = ConditionFlaw::kNoSecondOperand,
                    .span = span,
                    .name = keywordSpan});
      }
      const NodeId id = Add({.kind = keyword == kAndKeyword ? NodeKind::kAnd : NodeKind::kOr,
                             .span = span,
                             .name = keywordSpan});
      Later(PieceKind::kCondition, {split->secondBegin, split->secondEnd}, id, Child::kSecond);
      Later(PieceKind::kCondition, {split->firstBegin, split->firstEnd}, id, Child::kFirst);
      return id;
    }
    // A comparison, or an unrecognised keyword cut like one: at the first comma of the whole
    // condition, wherever it stands, and at the last ")".
    const size_t comma = index_->NextComma(span.begin, span.end);
    if (comma == TextIndex::npos || comma < open || comma > bodyEnd) {
      return Add({.kind = NodeKind::kBadCondition,
                  .flaw = ConditionFlaw::kNoComma,
                  .span = span,
                  .name = keywordSpan});
    }
    return Add({.kind = NodeKind::kComparison,
                .relation = FindRelation(keyword),
                .span = span,
                .name = keywordSpan,
                .left = {open + 1, comma},
                .right = {comma + 1, bodyEnd}});
  }

  // Names cut at every ","; spaces before a name are skipped, spaces after it stay; a comma
  // followed by nothing but spaces ends the list. The names are counted here and read again from
  // the text whenever they are walked (NameRange).
  NodeId ReadList(TextSpan span) {
    return Add({.kind = NodeKind::kList,
                .span = span,
                .namesCount = CountNames(span, NameList::kProjection)});
  }

  // The new table name is everything before the first "("; each attribute name starts at the
  // first non-space byte and ends at the next "," or ")" (or at the end of the target, when its
  // final ")" is missing). Every name the target holds is read; renaming uses as many as the
  // table has attributes.
  NodeId ReadTarget(TextSpan span) {
    const size_t open = Find('(', span.begin, span.end);
    if (open == npos) return Add({.kind = NodeKind::kTarget, .span = span, .name = span});
    return Add({.kind = NodeKind::kTarget,
                .hasOpen = true,
                .span = span,
                .name = {span.begin, open},
                .namesCount = CountNames({open + 1, span.end}, NameList::kTarget)});
  }

  uint32_t CountNames(TextSpan within, NameList list) const {
    const NameRange names(text_, within, list, SIZE_MAX);  // as many as there are
    return static_cast<uint32_t>(std::distance(names.begin(), names.end()));
  }

  std::string_view Text(TextSpan span) const { return text_.substr(span.begin, span.size()); }
  size_t NextNonSpace(size_t from, size_t end) const {
    while (from < end && text_[from] == ' ') ++from;
    return from < end ? from : npos;
  }
  size_t Find(char c, size_t from, size_t end) const { return text_.substr(0, end).find(c, from); }

  QueryTree& tree_;
  std::string_view text_;
  const QueryTree::TableLookup* findTable_;
  std::optional<TextIndex> index_;
  std::vector<Piece> pending_;
};

void NameRange::iterator::StartAt(size_t from) {
  while (from < end_ && text_[from] == ' ') ++from;
  done_ = from >= end_;
  if (done_) return;
  const std::string_view within = text_.substr(0, end_);
  const size_t stop =
      list_ == NameList::kTarget ? within.find_first_of(",)", from) : within.find(',', from);
  name_ = {from, stop == npos ? end_ : stop};
}

void NameRange::iterator::Step() {
  if (name_.end >= end_) {
    done_ = true;
    return;
  }
  StartAt(name_.end + 1);
}

TextSpan NameRange::back() const {
  TextSpan last;
  for (TextSpan name : *this) last = name;
  return last;
}

NameRange QueryTree::Names(const QueryNode& node) const {
  if (node.kind == NodeKind::kList) {
    return NameRange(text_, node.span, NameList::kProjection, node.namesCount);
  }
  if (node.kind == NodeKind::kTarget && node.hasOpen) {
    return NameRange(text_, {node.name.end + 1, node.span.end}, NameList::kTarget, node.namesCount);
  }
  return {};
}

QueryTree::QueryTree(std::string_view query, const TableLookup& findTable) : text_(query) {
  QueryReader(*this, &findTable).Read(PieceKind::kExpression);
}

QueryTree QueryTree::Condition(std::string_view condition) {
  QueryTree tree(condition);
  QueryReader(tree, nullptr).Read(PieceKind::kCondition);
  return tree;
}

QueryTree QueryTree::List(std::string_view list) {
  QueryTree tree(list);
  QueryReader(tree, nullptr).Read(PieceKind::kList);
  return tree;
}

QueryTree QueryTree::Target(std::string_view target) {
  QueryTree tree(target);
  QueryReader(tree, nullptr).Read(PieceKind::kTarget);
  return tree;
}

namespace {

std::string_view KindName(const QueryNode& node) {
  if (const OperatorInfo* info = OperatorOf(node.kind)) return info->dumpName;
  switch (node.kind) {
    case NodeKind::kTable:
      return "table";
    case NodeKind::kUnsplittable:
      return "unsplittable";
    case NodeKind::kUnknownOperator:
      return "unknown";
    case NodeKind::kList:
      return "list";
    case NodeKind::kTarget:
      return node.hasOpen ? "target" : "target-without-paren";
    case NodeKind::kNot:
      return kNotKeyword;
    case NodeKind::kAnd:
      return kAndKeyword;
    case NodeKind::kOr:
      return kOrKeyword;
    case NodeKind::kComparison:
      return node.relation == Relation::kNone ? "holds" : RelationKeyword(node.relation);
    case NodeKind::kBadCondition:
      switch (node.flaw) {
        case ConditionFlaw::kNoParenthesis:
          return "bad-no-paren";
        case ConditionFlaw::kNoSecondOperand:
          return "bad-no-second";
        case ConditionFlaw::kNoComma:
          return "bad-no-comma";
        case ConditionFlaw::kNone:
          break;
      }
      return "bad";
    default:
      return "?";
  }
}

void AppendSpan(std::string& out, TextSpan span) {
  out += '@';
  out += std::to_string(span.begin);
  out += '-';
  out += std::to_string(span.end);
}

// A piece's text in braces, then its span: {R }@6-8.
void AppendPiece(std::string& out, std::string_view text, TextSpan span) {
  out += '{';
  out += text;
  out += '}';
  AppendSpan(out, span);
}

}  // namespace

QueryTree::Children QueryTree::ChildrenOf(NodeId id) const {
  Children children;
  const QueryNode& node = nodes_[id];
  for (NodeId child : {node.first, node.second}) {
    if (child != kNoNode) children.ids[children.count++] = child;
  }
  return children;
}

QueryTree::Children QueryTree::EvaluatedChildrenOf(NodeId id) const {
  Children children;
  const QueryNode& node = nodes_[id];
  const OperatorInfo* info = OperatorOf(node.kind);
  if (info == nullptr) return children;
  if (info->second == SecondArgument::kTable) children.ids[children.count++] = node.second;
  children.ids[children.count++] = node.first;
  return children;
}

namespace {

// A node's own part of the dump: its kind and span, and the texts that are no nodes of their own.
void AppendNode(std::string& out, const QueryTree& tree, const QueryNode& node) {
  out += KindName(node);
  if (node.kind == NodeKind::kTable || node.kind == NodeKind::kUnsplittable) {
    AppendPiece(out, tree.Text(node), node.span);
    return;
  }
  AppendSpan(out, node.span);
  if (node.kind == NodeKind::kUnknownOperator) {
    out += ':';
    AppendPiece(out, tree.Text(node.name), node.name);
  } else if (node.kind == NodeKind::kComparison) {
    out += '(';
    AppendPiece(out, tree.Text(node.left), node.left);
    out += ',';
    AppendPiece(out, tree.Text(node.right), node.right);
    out += ')';
  } else if (node.kind == NodeKind::kList || node.kind == NodeKind::kTarget) {
    out += "[";
    if (node.kind == NodeKind::kTarget) {
      AppendPiece(out, tree.Text(node.name), node.name);
      out += ':';
    }
    bool firstName = true;
    for (TextSpan name : tree.Names(node)) {
      if (!firstName) out += ",";
      AppendPiece(out, tree.Text(name), name);
      firstName = false;
    }
    out += "]";
  }
}

}  // namespace

std::string QueryTree::Dump() const {
  std::string out;
  if (root_ == kNoNode) return "-";
  Walk(root_, Order::kRead, [&](const Step& step) {
    const bool hasChildren = ChildrenOf(step.node).count != 0;
    if (step.leaving) {
      if (hasChildren) out += ')';
      return true;
    }
    if (step.index != 0) out += ',';
    AppendNode(out, *this, nodes_[step.node]);
    if (hasChildren) out += '(';
    return true;
  });
  return out;
}

TableNameCandidates::TableNameCandidates(std::string_view query) {
  // The table expressions of the query read as if no table were loaded: whatever tables are
  // loaded, reading looks up no other texts, as it splits the same pieces the same way and stops
  // at some of them. A query longer than a megabyte, or with very many pieces (nested thousands
  // deep), keeps every table rather than spend time and memory on the filter.
  constexpr size_t kMaxPieces = size_t{1} << 16;
  constexpr size_t kMaxQuery = size_t{1} << 20;
  const size_t budget = 16 * query.size() + 4096;  // bytes hashed at most
  if (query.size() > kMaxQuery) {
    everything_ = true;
    return;
  }
  const QueryTree tree(query, [](std::string_view) { return -1; });
  size_t hashed = 0;
  tree.Walk(tree.Root(), QueryTree::Order::kEvaluation, [&](const QueryTree::Step& step) {
    if (step.leaving || everything_) return false;
    const std::string_view piece = tree.Text(tree.Node(step.node));
    hashed += piece.size();
    if (names_.size() >= kMaxPieces || hashed > budget) {
      everything_ = true;
      names_.clear();
      return false;
    }
    names_.insert(piece);
    return true;
  });
}

bool TableNameCandidates::MayName(std::string_view name) const {
  return everything_ || names_.count(name) != 0;
}
