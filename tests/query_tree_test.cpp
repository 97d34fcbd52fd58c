// The query reader: query text -> a compact dump of its tree, every node with its span.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "query/tree.h"

namespace {

// R, S and T are the loaded tables.
int FindTable(std::string_view name) {
  // Names match exactly, without trimming, so "R " with its trailing space finds no table and
  // comes out as an unsplittable node in the cases below.
  if (name == "R") return 0;
  if (name == "S") return 1;
  if (name == "T") return 2;
  return -1;
}

// One text and the dump expected for it. A span @b-e counts bytes from the start of the whole
// text, with e one past the last byte: in union(R,S) the S is byte 8, so its node is @8-9.
struct DumpCase {
  const char* text;
  const char* dump;
};

// Besides well-formed queries, the cases fix how loose text is read. The second argument runs from
// the first comma outside nested parentheses to the last ')' of the text, or to its end if there
// is none: union(R,S),T) gives S),T at 8-12, and union(R,S still reads S. Spaces before an
// argument are skipped, those after it stay part of it.
TEST(QueryTree, ReadsExpressions) {
  const DumpCase cases[] = {
      {"R", "table{R}@0-1"},
      {"union(R,S)", "union@0-10(table{R}@6-7,table{S}@8-9)"},
      {"union (R, S)", "union@0-12(table{R}@7-8,table{S}@10-11)"},
      {"  minus(union(R,S), T)",
       "minus@0-22(union@8-18(table{R}@14-15,table{S}@16-17),table{T}@20-21)"},
      {"union(R ,S )", "union@0-12(unsplittable{R }@6-8,unsplittable{S }@9-11)"},
      {"union(R,S", "union@0-9(table{R}@6-7,table{S}@8-9)"},
      {"union(R,S) x", "union@0-12(table{R}@6-7,table{S}@8-9)"},
      {"union(R,S),T)", "union@0-13(table{R}@6-7,unsplittable{S),T}@8-12)"},
      {"union(R,  )", "union@0-11(table{R}@6-7,unsplittable{}@10-10)"},
      {"product(select(R, EQ(a,'(')), S)",
       "product@0-32(select@8-28(table{R}@15-16,EQ@18-27({a}@21-22,{'('}@23-26)),table{S}@30-31)"},
      {"project(R, a, b)", "project@0-16(table{R}@8-9,list@11-15[{a}@11-12,{b}@14-15])"},
      {"project(R, a ,b, )", "project@0-18(table{R}@8-9,list@11-17[{a }@11-13,{b}@14-15])"},
      {"project(R, a, ,b)", "project@0-17(table{R}@8-9,list@11-16[{a}@11-12,{}@14-14,{b}@15-16])"},
      {"project(R,  )", "project@0-13(table{R}@8-9,list@12-12[])"},
      {"rename(R, T(x, y))",
       "rename@0-18(table{R}@7-8,target@10-17[{T}@10-11:{x}@12-13,{y}@15-16])"},
      {"rename(R, T (x ,y)",
       "rename@0-18(table{R}@7-8,target@10-17[{T }@10-12:{x }@13-15,{y}@16-17])"},
      {"rename(S, X(,y))", "rename@0-16(table{S}@7-8,target@10-15[{X}@10-11:{}@12-12,{y}@13-14])"},
      {"rename(R, X)", "rename@0-12(table{R}@7-8,target-without-paren@10-11[{X}@10-11:])"},
      {"rename(R, T(x) y)",
       "rename@0-17(table{R}@7-8,target@10-16[{T}@10-11:{x}@12-13,{y}@15-16])"},
      {"select(R, AND(EQ(a,1), OR(LT(b,'x'),NOT(GT(a,b)))))",
       "select@0-51(table{R}@7-8,AND@10-50(EQ@14-21({a}@17-18,{1}@19-20),"
       "OR@23-49(LT@26-35({b}@29-30,{'x'}@31-34),NOT@36-48(GT@40-47({a}@43-44,{b}@45-46)))))"},
      {"union(nosuch,join(R,S))",
       "union@0-23(unsplittable{nosuch}@6-12,unknown@13-22:{join}@13-17)"},
  };
  for (const DumpCase& c : cases) {
    const QueryTree tree(c.text, FindTable);
    EXPECT_EQ(tree.Dump(), c.dump) << c.text;
    // The names are read again from the text when walked: as many as reading counted.
    for (NodeId id = 0; id < tree.NodeCount(); ++id) {
      // Names is called on each node whatever its kind, so its count and its iteration must agree
      // for nodes without names as well.
      const NameRange names = tree.Names(tree.Node(id));
      EXPECT_EQ(names.size(), static_cast<size_t>(std::distance(names.begin(), names.end())))
          << c.text;
      if (!names.empty()) {
        EXPECT_EQ(names.back(), *std::next(names.begin(), names.size() - 1)) << c.text;
      }
    }
  }
}

// Operator keywords must match exactly, so eq(a,1) and EQ (a,1) become holds nodes; the reference
// Holds likewise returns true for such keywords. NOT passes on its inside with the leading space,
// so NOT( EQ(a,1)) contains a holds node too, while AND and OR skip spaces before their operands.
TEST(QueryTree, ReadsConditions) {
  // Operands of a comparison are not trimmed: in EQ(city, 'x') the second one is the four bytes
  // 8-12, space and quotes included.
  const DumpCase cases[] = {
      {"EQ(a,1)", "EQ@0-7({a}@3-4,{1}@5-6)"},
      {"EQ(a,1", "EQ@0-6({a}@3-4,{1}@5-6)"},
      {"EQ(city, 'x')", "EQ@0-13({city}@3-7,{ 'x'}@8-12)"},
      {"EQ(name,'x,y')", "EQ@0-14({name}@3-7,{'x,y'}@8-13)"},
      {"eq(a,1)", "holds@0-7({a}@3-4,{1}@5-6)"},
      {"EQ (a,1)", "holds@0-8({a}@4-5,{1}@6-7)"},
      {"NOT( EQ(a,1))", "NOT@0-13(holds@4-12({a}@8-9,{1}@10-11))"},
      {"NOT(EQ(a,2)", "NOT@0-11(EQ@4-10({a}@7-8,{2}@9-10))"},
      {"AND(EQ(b,')'),EQ(a,1))",
       "AND@0-22(EQ@4-13({b}@7-8,{')'}@9-12),EQ@14-21({a}@17-18,{1}@19-20))"},
      {"AND( EQ(a,1) , EQ(b,2))",
       "AND@0-23(EQ@5-13({a}@8-9,{1}@10-11),EQ@15-22({b}@18-19,{2}@20-21))"},
      {"AND(c1,c2,c3)", "AND@0-13(bad-no-paren@4-6,bad-no-paren@7-12)"},
      {"OR(EQ(a,-3),)", "OR@0-13(EQ@3-11({a}@6-7,{-3}@8-10),bad-no-paren@12-12)"},
  };
  for (const DumpCase& c : cases) {
    EXPECT_EQ(QueryTree::Condition(c.text).Dump(), c.dump) << c.text;
  }
}

// Texts that cannot be read become nodes of their own, which fail only when evaluation reaches
// them.
TEST(QueryTree, PiecesThatCannotBeRead) {
  // The flag condition picks the reader, and flaw is set only for bad conditions. A text without a
  // usable comma is unsplittable whatever its name, so join(R) differs from join(R,S), which
  // splits and fails on its name. The one comma of f((a,b)) lies inside the inner parentheses and
  // does not count.
  const struct {
    const char* text;
    bool condition;
    NodeKind kind;
    ConditionFlaw flaw;
  } cases[] = {
      {"R ", false, NodeKind::kUnsplittable, ConditionFlaw::kNone},
      {"", false, NodeKind::kUnsplittable, ConditionFlaw::kNone},
      {"nosuch", false, NodeKind::kUnsplittable, ConditionFlaw::kNone},
      {"join(R)", false, NodeKind::kUnsplittable, ConditionFlaw::kNone},
      {"union(R,   ", false, NodeKind::kUnsplittable, ConditionFlaw::kNone},
      {"f((a,b))", false, NodeKind::kUnsplittable, ConditionFlaw::kNone},
      {"Select(R, EQ(a,1))", false, NodeKind::kUnknownOperator, ConditionFlaw::kNone},
      {"join(R,S)", false, NodeKind::kUnknownOperator, ConditionFlaw::kNone},
      {"\tunion(R,S)", false, NodeKind::kUnknownOperator, ConditionFlaw::kNone},
      {"R,S", false, NodeKind::kUnknownOperator, ConditionFlaw::kNone},
      {"f('a,b',c)", false, NodeKind::kUnknownOperator, ConditionFlaw::kNone},
      {"a", true, NodeKind::kBadCondition, ConditionFlaw::kNoParenthesis},
      {"", true, NodeKind::kBadCondition, ConditionFlaw::kNoParenthesis},
      {"AND(EQ(a,1))", true, NodeKind::kBadCondition, ConditionFlaw::kNoSecondOperand},
      {"OR(EQ(a,1),   ", true, NodeKind::kBadCondition, ConditionFlaw::kNoSecondOperand},
      {"EQ(a 1)", true, NodeKind::kBadCondition, ConditionFlaw::kNoComma},
      {"EQ(a)1,2", true, NodeKind::kBadCondition, ConditionFlaw::kNoComma},
      {"x,EQ(a)", true, NodeKind::kBadCondition, ConditionFlaw::kNoComma},
  };
  for (const auto& c : cases) {
    QueryTree tree = c.condition ? QueryTree::Condition(c.text) : QueryTree(c.text, FindTable);
    const QueryNode& root = tree.Node(tree.Root());
    EXPECT_EQ(root.kind, c.kind) << c.text;
    EXPECT_EQ(root.flaw, c.flaw) << c.text;
    EXPECT_EQ(tree.Text(root), c.text) << "the node covers the whole text";
  }
}

// Reading and dumping do not recurse: a query nested 200,000 deep reads into one node per piece.
TEST(QueryTree, DeepNestingReadsWithoutRecursion) {
  constexpr size_t kDepth = 200'000;
  std::string query;
  for (size_t i = 0; i < kDepth; ++i) query += "union(R,";
  query += "S";
  query += std::string(kDepth, ')');
  QueryTree tree(query, FindTable);
  // Each level adds a union node and a node for its R, and the innermost S adds the last one: 2 *
  // 200,000 + 1 = 400,001.
  EXPECT_EQ(tree.NodeCount(), 2 * kDepth + 1);
  NodeId node = tree.Root();
  // The nesting lies in the second argument, so kDepth steps along second end at the innermost S.
  for (size_t i = 0; i < kDepth; ++i) node = tree.Node(node).second;
  // Only the start of the dump is compared. Each level puts eight characters before the next, so
  // the first nested union begins at 8, and the root ends at 8 * 200,000 + 1 + 200,000 =
  // 1,800,001.
  EXPECT_TRUE(tree.Dump().starts_with("union@0-" + std::to_string(query.size()) +
                                      "(table{R}@6-7,union@8-"));
  EXPECT_EQ(tree.Node(node).kind, NodeKind::kTable);
  EXPECT_EQ(tree.Text(tree.Node(node)), "S");
}

// The walk's orders: each node's text, "<" on entering and ">" on leaving.
TEST(QueryTree, WalksInEachOrder) {
  const std::string query = "project(union(R,select(S,AND(EQ(a,1),NOT(x)))),a)";
  const QueryTree tree(query, FindTable);
  auto walked = [&](QueryTree::Order order) {
    std::string out;
    tree.Walk(tree.Root(), order, [&](const QueryTree::Step& step) {
      out += step.leaving ? ">" : "<";
      // Two characters are enough to tell the nodes of this query apart. A leaf is left directly
      // after it is entered, so R shows as <R>R.
      out += std::string(tree.Text(tree.Node(step.node)).substr(0, 2));
      return true;
    });
    return out;
  };
  // Nothing stands between entering and leaving EQ, because its operands are not nodes of their
  // own; x does appear, as a condition without parentheses.
  EXPECT_EQ(walked(QueryTree::Order::kRead),
            "<pr<un<R>R<se<S>S<AN<EQ>EQ<NO<x>x>NO>AN>se>un<a>a>pr");
  // Evaluation: the second argument of union first; no conditions or lists.
  EXPECT_EQ(walked(QueryTree::Order::kEvaluation), "<pr<un<se<S>S>se<R>R>un>pr");
  // The same nodes as in evaluation order, but with union's first argument R before its second.
  EXPECT_EQ(walked(QueryTree::Order::kTables), "<pr<un<R>R<se<S>S>se>un>pr");
}

// Every operator of the table is read as an application of its kind, with its second argument
// read as the table says.
TEST(QueryTree, ReadsEveryOperatorOfTheTable) {
  for (const OperatorInfo& info : kOperators) {
    // S can stand for each kind of second argument: a table, a list of one name, a target without
    // parentheses, or a condition that is bad for want of a parenthesis, hence kBadCondition
    // below.
    const std::string query = std::string(info.keyword) + "(R,S)";
    const QueryTree tree(query, FindTable);
    const QueryNode& root = tree.Node(tree.Root());
    EXPECT_EQ(root.kind, info.kind) << query;
    // This compares addresses: OperatorOf must return the entry of kOperators itself, not an equal
    // copy.
    EXPECT_EQ(OperatorOf(root.kind), &info);
    const NodeKind second = tree.Node(root.second).kind;
    // There is no default, so a new SecondArgument value needs a case here, or the kind of its
    // second node goes unchecked.
    switch (info.second) {
      case SecondArgument::kTable:
        EXPECT_EQ(second, NodeKind::kTable) << query;
        break;
      case SecondArgument::kCondition:
        EXPECT_EQ(second, NodeKind::kBadCondition) << query;
        break;
      case SecondArgument::kList:
        EXPECT_EQ(second, NodeKind::kList) << query;
        break;
      case SecondArgument::kTarget:
        EXPECT_EQ(second, NodeKind::kTarget) << query;
        break;
    }
    EXPECT_TRUE(tree.Dump().starts_with(info.dumpName)) << query;
  }
}

}  // namespace
