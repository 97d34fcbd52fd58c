#include "check/qualified_rename.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>

#include "check/query_lexer.h"
#include "query/condition.h"

namespace {

using Header = std::vector<Table::attrData>;

const NodeOutcome* EvaluatedNode(const EvaluationTrace& trace, NodeId id) {
  if (id == kNoNode || id >= trace.nodes.size() || !trace.nodes[id].evaluated) return nullptr;
  return &trace.nodes[id];
}

// Whether `name` reads back as itself where a rename target lists it: not empty, no byte that
// cuts or ends a name, no white space at its edges.
bool WritableName(std::string_view name) {
  return !name.empty() && name.find_first_of(",()'") == std::string_view::npos &&
         !IsSpaceLike(name.front()) && !IsSpaceLike(name.back());
}

bool IsNameByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Whether `word` stands in `text` as a word of its own outside [begin, end).
bool UsedOutside(std::string_view text, std::string_view word, size_t begin, size_t end) {
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (at >= begin && at < end) continue;
    const size_t after = at + word.size();
    if ((at == 0 || !IsNameByte(text[at - 1])) &&
        (after == text.size() || !IsNameByte(text[after]))) {
      return true;
    }
  }
  return false;
}

struct Edit {
  TextSpan span;
  std::string replacement;
};

// `text` (which stands at `offset` of the query) with the edits inside it made.
std::string Spliced(std::string_view text, size_t offset, const std::vector<Edit>& edits) {
  std::string spliced;
  size_t at = offset;
  for (const Edit& edit : edits) {  // in order, without overlaps
    if (edit.span.begin < at || edit.span.end > offset + text.size()) continue;  // outside
    spliced += text.substr(at - offset, edit.span.begin - at);
    spliced += edit.replacement;
    at = edit.span.end;
  }
  spliced += text.substr(at - offset);
  return spliced;
}

// A name for `name` of the renamed side that no attribute of either side has, nor one given
// before: its table's initial in front (Loan's isbn: lisbn), then a number after that.
std::string FreshName(std::string_view table, std::string_view name,
                      const std::vector<std::string>& taken) {
  std::string base(name);
  if (!table.empty() && std::isalpha(static_cast<unsigned char>(table.front())) != 0) {
    base.insert(base.begin(),
                static_cast<char>(std::tolower(static_cast<unsigned char>(table[0]))));
  } else {
    base.insert(0, "r_");
  }
  std::string fresh = base;
  for (int number = 2; std::find(taken.begin(), taken.end(), fresh) != taken.end(); ++number) {
    fresh = base + std::to_string(number);
  }
  return fresh;
}

// Whether `condition`, compiled against `header`, has no piece that fails.
bool Compiles(std::string_view condition, const Header& header) {
  const QueryTree conditionTree = QueryTree::Condition(condition);
  std::vector<ConditionDecision> decisions(conditionTree.NodeCount());
  Condition(conditionTree, conditionTree.Root(), header, nullptr, &decisions);
  return std::none_of(decisions.begin(), decisions.end(), [](const ConditionDecision& decision) {
    return decision.failure != FailureReason::kNone;
  });
}

// The operands written Side.name, with the side they name.
struct Reference {
  TextSpan span;
  bool onRight;
  std::string name;
};

// The qualified operands of `condition` (each naming one attribute of its side) and the
// comparisons that hold them; false when an operand is qualified but names no one attribute of
// its side, or none is qualified.
bool QualifiedReferences(const QueryTree& tree, NodeId condition, const Header& joined,
                         const NodeOutcome& leftSide, const NodeOutcome& rightSide,
                         std::vector<Reference>& references, std::vector<NodeId>& comparisons) {
  const NodeOutcome* left = &leftSide;
  const NodeOutcome* right = &rightSide;
  bool unresolved = false;
  tree.Walk(condition, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    const QueryNode& node = tree.Node(step.node);
    if (step.leaving || node.kind != NodeKind::kComparison) return true;
    bool qualified = false;
    for (TextSpan span : {node.left, node.right}) {
      // Spaces beside the operand make it no name either; the rewriting leaves them out.
      std::string_view operand = tree.Text(span);
      while (!operand.empty() && IsSpaceLike(operand.front())) operand.remove_prefix(1);
      while (!operand.empty() && IsSpaceLike(operand.back())) operand.remove_suffix(1);
      if (CountNamed(joined, operand) > 0) continue;  // an attribute whose name holds a dot
      const bool ofLeft = operand.starts_with(left->name + ".");
      const bool ofRight = operand.starts_with(right->name + ".");
      if (!ofLeft && !ofRight) continue;
      const NodeOutcome& side = ofRight && !ofLeft ? *right : *left;
      const std::string_view name = operand.substr(side.name.size() + 1);
      if ((ofLeft && ofRight) || CountNamed(side.header, name) != 1) {
        unresolved = true;
        continue;
      }
      references.push_back({span, &side == right, std::string(name)});
      qualified = true;
    }
    if (qualified) comparisons.push_back(step.node);
    return true;
  });
  return !unresolved && !references.empty();
}

// The shared names the condition at `condition` equates, EQ(L.a,R.a), in a comparison that every
// row it lets through meets: the condition itself, or a part of an AND of such parts. Above the
// selection both sides' attribute of such a name hold the same value in every row, so which of
// the two a name there stands for changes nothing.
std::vector<std::string> EquatedNames(const QueryTree& tree, NodeId condition,
                                      const std::vector<Reference>& references) {
  std::vector<std::string> equated;
  auto reference = [&](TextSpan span) -> const Reference* {
    for (const Reference& r : references) {
      if (r.span == span) return &r;
    }
    return nullptr;
  };
  tree.Walk(condition, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (step.leaving) return true;
    const QueryNode& node = tree.Node(step.node);
    if (node.kind == NodeKind::kAnd) return true;
    if (node.kind == NodeKind::kComparison && node.relation == Relation::kEq) {
      const Reference* left = reference(node.left);
      const Reference* right = reference(node.right);
      if (left != nullptr && right != nullptr && left->name == right->name &&
          left->onRight != right->onRight) {
        equated.push_back(left->name);
      }
    }
    return false;  // under OR or NOT a comparison holds for only some of the rows
  });
  return equated;
}

// The target that renames `right`'s attributes that `left` has too, with `renamed` saying how;
// `renamedHeader` becomes right's header as renamed. False when a name cannot be written in a
// target, or a renamed one that `equated` does not hold is used outside the selection at
// `selectionSpan`.
bool RenameTarget(std::string_view query, TextSpan selectionSpan, const Header& joined,
                  const NodeOutcome& leftSide, const NodeOutcome& rightSide,
                  const std::vector<std::string>& equated, Header& renamedHeader,
                  std::string& target, std::vector<std::string>& renamed) {
  const NodeOutcome* left = &leftSide;
  const NodeOutcome* right = &rightSide;
  std::vector<std::string> taken;
  for (const Table::attrData& attribute : joined) taken.push_back(attribute.name);
  target = right->name + "(";
  for (size_t i = 0; i < renamedHeader.size(); ++i) {
    std::string& name = renamedHeader[i].name;
    if (!WritableName(name)) return false;
    if (CountNamed(left->header, name) > 0) {
      if (std::find(equated.begin(), equated.end(), name) == equated.end() &&
          UsedOutside(query, name, selectionSpan.begin, selectionSpan.end)) {
        return false;  // above the selection the name would stand for the other side
      }
      std::string fresh = FreshName(right->name, name, taken);
      renamed.push_back(name + " as " + fresh);
      taken.push_back(fresh);
      name = std::move(fresh);
    }
    target += (i == 0 ? "" : ", ") + name;
  }
  target += ")";
  return true;
}

}  // namespace

size_t CountNamed(const TableHeader& header, std::string_view name) {
  return static_cast<size_t>(std::count_if(
      header.begin(), header.end(), [&](const Table::attrData& a) { return a.name == name; }));
}

std::optional<QualifiedRenaming> QualifiedRename(const QueryTree& tree, NodeId select,
                                                 const EvaluationTrace& trace,
                                                 size_t longestRewritten) {
  const QueryNode& selection = tree.Node(select);
  if (selection.kind != NodeKind::kSelect || selection.first == kNoNode ||
      selection.second == kNoNode || selection.span.size() > longestRewritten) {
    return std::nullopt;
  }
  const QueryNode& product = tree.Node(selection.first);
  if (product.kind != NodeKind::kProduct) return std::nullopt;
  const NodeOutcome* left = EvaluatedNode(trace, product.first);
  const NodeOutcome* right = EvaluatedNode(trace, product.second);
  if (left == nullptr || right == nullptr || left->name == right->name ||
      !WritableName(right->name)) {
    return std::nullopt;
  }
  Header joined = left->header.ToVector();
  joined.insert(joined.end(), right->header.begin(), right->header.end());

  std::vector<Reference> references;
  std::vector<NodeId> comparisons;
  if (!QualifiedReferences(tree, selection.second, joined, *left, *right, references,
                           comparisons)) {
    return std::nullopt;
  }
  const bool shared = std::any_of(references.begin(), references.end(), [&](const Reference& r) {
    return CountNamed(left->header, r.name) > 0 && CountNamed(right->header, r.name) > 0;
  });
  if (!shared) return std::nullopt;

  // The right side's names as the rename gives them: those the left side has too get new ones.
  QualifiedRenaming renaming;
  Header renamedHeader = right->header.ToVector();
  std::string target;
  if (!RenameTarget(tree.Text(), selection.span, joined, *left, *right,
                    EquatedNames(tree, selection.second, references), renamedHeader, target,
                    renaming.renamed)) {
    return std::nullopt;
  }

  std::vector<Edit> edits;
  const TextSpan argument = tree.Node(product.second).span;
  edits.push_back({argument, "rename(" + std::string(tree.Text(argument)) + ", " + target + ")"});
  for (const Reference& reference : references) {
    std::string name = reference.name;
    if (reference.onRight) {
      // The position of the name in the right side, renamed.
      for (size_t i = 0; i < right->header.size(); ++i) {
        if (right->header[i].name == reference.name) name = renamedHeader[i].name;
      }
    }
    edits.push_back({reference.span, std::move(name)});
  }
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.span.begin < b.span.begin; });
  for (size_t i = 1; i < edits.size(); ++i) {
    if (edits[i].span.begin < edits[i - 1].span.end) return std::nullopt;
  }

  // The rewritten condition must compile against the renamed header with no piece that fails.
  const TextSpan conditionSpan = tree.Node(selection.second).span;
  const std::string condition = Spliced(tree.Text(conditionSpan), conditionSpan.begin, edits);
  Header renamedJoined = left->header.ToVector();
  renamedJoined.insert(renamedJoined.end(), renamedHeader.begin(), renamedHeader.end());
  if (!Compiles(condition, renamedJoined)) return std::nullopt;

  renaming.selection = Spliced(tree.Text(selection.span), selection.span.begin, edits);
  renaming.comparisons = std::move(comparisons);
  renaming.left = left->name;
  renaming.right = right->name;
  return renaming;
}

namespace {

// The comparisons of `condition` that compare a name both sides of `joined` have with itself,
// EQ(city,city); with `equated` the names of those of them that every row the selection keeps
// meets (EQ, alone or in an AND).
std::vector<NodeId> SelfComparisons(const QueryTree& tree, NodeId condition, const Header& joined,
                                    std::vector<std::string>& equated) {
  auto selfComparison = [&](const QueryNode& node) {
    return node.kind == NodeKind::kComparison && node.relation != Relation::kNone &&
           tree.Text(node.left) == tree.Text(node.right) &&
           CountNamed(joined, tree.Text(node.left)) == 2;
  };
  std::vector<NodeId> found;
  tree.Walk(condition, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (!step.leaving && selfComparison(tree.Node(step.node))) found.push_back(step.node);
    return true;
  });
  tree.Walk(condition, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (step.leaving) return true;
    const QueryNode& node = tree.Node(step.node);
    if (node.kind == NodeKind::kAnd) return true;
    if (selfComparison(node) && node.relation == Relation::kEq) {
      equated.emplace_back(tree.Text(node.left));
    }
    return false;  // under OR or NOT a comparison holds for only some of the rows
  });
  return found;
}

// The parent of `id` in `tree`, or kNoNode.
NodeId ParentOf(const QueryTree& tree, NodeId id) {
  NodeId parent = kNoNode;
  bool found = false;
  tree.Walk(tree.Root(), QueryTree::Order::kTables, [&](const QueryTree::Step& step) {
    if (step.leaving || found) return false;
    if (step.node == id) {
      parent = step.parent;
      found = true;
      return false;
    }
    return true;
  });
  return parent;
}

}  // namespace

WordCounts CountWords(std::string_view text) {
  WordCounts counts;
  for (size_t at = 0; at < text.size();) {
    if (!IsNameByte(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && IsNameByte(text[end])) ++end;
    ++counts[text.substr(at, end - at)];
    at = end;
  }
  return counts;
}

namespace {

// A selection of a table's product with itself, both sides evaluated, and what its rewriting
// takes from it.
struct SelfProduct {
  const QueryNode* selection = nullptr;
  const QueryNode* rightTable = nullptr;
  const NodeOutcome* left = nullptr;
  const NodeOutcome* right = nullptr;
  std::vector<NodeId> comparisons;   // those that compare a name with itself
  std::vector<std::string> equated;  // names every row the selection keeps has equal
  Header renamed;                    // the right side's header, each name numbered
  std::string target;                // the rename target that writes `renamed`
};

// The selection `select` when it is of a table's product with itself: both sides evaluated,
// of one header. Nothing for one longer than `longestRewritten`, which the rewriting replaces.
std::optional<SelfProduct> SelfProductAt(const QueryTree& tree, NodeId select,
                                         const EvaluationTrace& trace, size_t longestRewritten) {
  const QueryNode& selection = tree.Node(select);
  if (selection.kind != NodeKind::kSelect || selection.first == kNoNode ||
      selection.second == kNoNode || selection.span.size() > longestRewritten) {
    return std::nullopt;
  }
  const QueryNode& product = tree.Node(selection.first);
  if (product.kind != NodeKind::kProduct || product.first == kNoNode || product.second == kNoNode) {
    return std::nullopt;
  }
  const QueryNode& leftTable = tree.Node(product.first);
  const QueryNode& rightTable = tree.Node(product.second);
  const NodeOutcome* left = EvaluatedNode(trace, product.first);
  const NodeOutcome* right = EvaluatedNode(trace, product.second);
  if (left == nullptr || right == nullptr || leftTable.kind != NodeKind::kTable ||
      rightTable.kind != NodeKind::kTable ||
      tree.Text(leftTable.span) != tree.Text(rightTable.span) || !(left->header == right->header) ||
      !WritableName(right->name)) {
    return std::nullopt;
  }
  SelfProduct found;
  found.selection = &selection;
  found.rightTable = &rightTable;
  found.left = left;
  found.right = right;
  return found;
}

// Numbers every name of the right side with a number after it that no name of `joined` has, and
// writes the rename target. False when a name cannot be so written, or the target, which stands
// in the rewriting, grows longer than `longestRewritten`.
bool NumberRightNames(SelfProduct& product, const Header& joined, size_t longestRewritten) {
  const NodeOutcome& right = *product.right;
  std::unordered_set<std::string> taken;
  for (const Table::attrData& attribute : joined) taken.insert(attribute.name);
  product.renamed = right.header.ToVector();
  product.target = right.name + "2(";
  constexpr int kMostNumbers = 100;
  for (size_t i = 0; i < product.renamed.size(); ++i) {
    std::string& name = product.renamed[i].name;
    // A name of word bytes alone, so that the query's word counts say where it is used.
    if (!WritableName(name) || !std::all_of(name.begin(), name.end(), IsNameByte) ||
        CountNamed(right.header, name) != 1) {
      return false;
    }
    std::string fresh;
    for (int number = 2; fresh.empty() || taken.contains(fresh); ++number) {
      if (number > kMostNumbers) return false;
      fresh = name + std::to_string(number);
    }
    taken.insert(fresh);
    name = std::move(fresh);
    product.target += (i == 0 ? "" : ", ") + name;
    if (product.target.size() > longestRewritten) return false;
  }
  product.target += ")";
  return true;
}

// The name the right side's `name` has after the rename.
std::string RenamedOf(const SelfProduct& product, std::string_view name) {
  const TableHeader& header = product.right->header;
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].name == name) return product.renamed[i].name;
  }
  return std::string(name);
}

// The right table renamed, and the second operand of each self comparison written with its new
// name.
std::vector<Edit> RenameEdits(const QueryTree& tree, const SelfProduct& product) {
  const TextSpan table = product.rightTable->span;
  std::vector<Edit> edits;
  edits.push_back({table, "rename(" + std::string(tree.Text(table)) + ", " + product.target + ")"});
  for (NodeId id : product.comparisons) {
    const QueryNode& comparison = tree.Node(id);
    edits.push_back({comparison.right, RenamedOf(product, tree.Text(comparison.right))});
  }
  return edits;
}

// The projection whose operand is the selection `select`, when it has a list and is short enough
// to rewrite; else nullptr.
const QueryNode* ProjectionOf(const QueryTree& tree, NodeId select, size_t longestRewritten) {
  const NodeId parent = ParentOf(tree, select);
  if (parent == kNoNode) return nullptr;
  const QueryNode& node = tree.Node(parent);
  if (node.kind != NodeKind::kProject || node.first != select || node.second == kNoNode ||
      node.span.size() > longestRewritten) {
    return nullptr;
  }
  return &node;
}

size_t CountOf(const WordCounts& counts, std::string_view word) {
  const auto found = counts.find(word);
  return found == counts.end() ? 0 : found->second;
}

// The renamed names above the selection. A `projection` of it that lists a name twice gets the
// second renamed, and `span` grows to the projection. False when a name is used elsewhere above
// the selection (`words`: the query's) and the condition does not equate it with itself.
bool NamesAboveAgree(const QueryTree& tree, const SelfProduct& product,
                     const QueryNode* projection, const WordCounts& words,
                     std::vector<Edit>& edits, TextSpan& span) {
  const WordCounts inSelection = CountWords(tree.Text(product.selection->span));
  const WordCounts inList = projection != nullptr
                                ? CountWords(tree.Text(tree.Node(projection->second).span))
                                : WordCounts();
  const std::vector<std::string>& equated = product.equated;
  for (const Table::attrData& attribute : product.right->header) {
    const std::string_view name = attribute.name;
    const bool same = std::find(equated.begin(), equated.end(), name) != equated.end();
    size_t outside = CountOf(words, name) - CountOf(inSelection, name);
    if (projection != nullptr) {
      std::vector<TextSpan> listed;
      for (TextSpan at : tree.Names(tree.Node(projection->second))) {
        if (tree.Text(at) == name) listed.push_back(at);
      }
      if (listed.size() == 2) {
        edits.push_back({listed[1], RenamedOf(product, name)});
        span = projection->span;
      }
      if (listed.size() == 2 || same) outside -= CountOf(inList, name);
    }
    if (!same && outside > 0) return false;
  }
  return true;
}

// Sorts `edits` by where they begin; false when two of them overlap.
bool SortedApart(std::vector<Edit>& edits) {
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.span.begin < b.span.begin; });
  for (size_t i = 1; i < edits.size(); ++i) {
    if (edits[i].span.begin < edits[i - 1].span.end) return false;
  }
  return true;
}

}  // namespace

std::optional<SelfRenaming> SelfProductRename(const QueryTree& tree, NodeId select,
                                              const EvaluationTrace& trace, const WordCounts& words,
                                              size_t longestRewritten) {
  std::optional<SelfProduct> product = SelfProductAt(tree, select, trace, longestRewritten);
  if (!product) return std::nullopt;
  const QueryNode& selection = *product->selection;
  Header joined = product->left->header.ToVector();
  joined.insert(joined.end(), product->right->header.begin(), product->right->header.end());
  product->comparisons = SelfComparisons(tree, selection.second, joined, product->equated);
  if (product->comparisons.empty()) return std::nullopt;
  if (!NumberRightNames(*product, joined, longestRewritten)) return std::nullopt;

  std::vector<Edit> edits = RenameEdits(tree, *product);
  TextSpan span = selection.span;
  const QueryNode* projection = ProjectionOf(tree, select, longestRewritten);
  if (!NamesAboveAgree(tree, *product, projection, words, edits, span)) return std::nullopt;
  if (span.size() > longestRewritten || !SortedApart(edits)) return std::nullopt;
  // The condition must still read over the renamed product.
  const TextSpan conditionSpan = tree.Node(selection.second).span;
  Header renamedJoined = product->left->header.ToVector();
  renamedJoined.insert(renamedJoined.end(), product->renamed.begin(), product->renamed.end());
  if (!Compiles(Spliced(tree.Text(conditionSpan), conditionSpan.begin, edits), renamedJoined)) {
    return std::nullopt;
  }
  return SelfRenaming{span, Spliced(tree.Text(span), span.begin, edits), product->target};
}
