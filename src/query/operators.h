// The query language's words, each declared once: the operators, the condition keywords and
// the comparisons, and the kinds of node the query reader makes.
//
// kOperators is the one table of operators. For each it holds the keyword, the node kind the
// reader gives an application of it, what its second argument is (a table expression, a
// condition, a projection list or a rename target), its name in tree dumps and what it gives,
// for editors' help. The reader, the walk over the tree, the dump, the evaluator, the checker
// (completion, hover, the tree outline) and the page all take what they need from it, so adding
// an operator means a row here (with its NodeKind), its kernel (eval/operator_kernels.cpp) and
// its tests; tools/gen-lists then writes the editors' keyword lists from this file and names the
// prose still to write (ARCHITECTURE.md, "Adding an operator"). Tools that list or suggest
// keywords (the checker) use the lists below.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class NodeKind : uint8_t {
  // Table expressions.
  kTable,            // a loaded table's name; `table` is its position among the loaded tables
  kUnsplittable,     // names no table and has no comma to split at (or nothing after it)
  kUnknownOperator,  // splits, but its operator name is none of the keywords of kOperators
  kUnion,
  kMinus,
  kProduct,
  kProject,
  kRename,
  kSelect,
  // Second arguments of project and rename.
  kList,    // projection list: `names`
  kTarget,  // rename target: `name` is the new table name, `names` the attribute names
  // Conditions.
  kNot,
  kAnd,
  kOr,
  kComparison,    // `name` is the keyword, `left` and `right` the operand texts
  kBadCondition,  // cannot be evaluated: see `flaw`
};

// What the second argument of an operator is, and so how the reader reads it.
enum class SecondArgument : uint8_t {
  kTable,      // a table expression, evaluated before the first argument
  kCondition,  // a selection condition
  kList,       // a projection list
  kTarget,     // a rename target
};

struct OperatorInfo {
  std::string_view keyword;  // as written in a query
  NodeKind kind;
  SecondArgument second;
  std::string_view dumpName;  // in QueryTree::Dump
  std::string_view meaning;   // what the result is, for editors' help (TABLE: the first argument)
};

inline constexpr OperatorInfo kOperators[] = {
    {"union", NodeKind::kUnion, SecondArgument::kTable, "union",
     "the rows of both tables, each row of the second once unless already there"},
    {"minus", NodeKind::kMinus, SecondArgument::kTable, "minus",
     "the rows of the first table less one equal row for each row of the second"},
    {"product", NodeKind::kProduct, SecondArgument::kTable, "product",
     "every row of the first table joined with every row of the second"},
    {"project", NodeKind::kProject, SecondArgument::kList, "project",
     "the named columns of TABLE, rows sorted, each distinct row once"},
    {"rename", NodeKind::kRename, SecondArgument::kTarget, "rename",
     "TABLE under a new name with new attribute names, same types and rows"},
    {"select", NodeKind::kSelect, SecondArgument::kCondition, "select",
     "the rows of TABLE that satisfy CONDITION, in TABLE's order"},
};

// The operator whose keyword is exactly `keyword`, or nullptr.
constexpr const OperatorInfo* FindOperator(std::string_view keyword) {
  for (const OperatorInfo& info : kOperators) {
    if (info.keyword == keyword) return &info;
  }
  return nullptr;
}

// The operator that makes nodes of `kind`, or nullptr for every other kind of node.
constexpr const OperatorInfo* OperatorOf(NodeKind kind) {
  for (const OperatorInfo& info : kOperators) {
    if (info.kind == kind) return &info;
  }
  return nullptr;
}

// True for an application whose both arguments are table expressions.
constexpr bool TakesTwoTables(NodeKind kind) {
  const OperatorInfo* info = OperatorOf(kind);
  return info != nullptr && info->second == SecondArgument::kTable;
}

// How an editor shows an operator's form, "select(TABLE, CONDITION)", and its snippet with tab
// stops, "select(${1:TABLE}, ${2:CONDITION})": both follow from what its second argument is.
struct OperatorForm {
  std::string_view form;     // the second argument's placeholder in the form
  std::string_view snippet;  // the same with its tab stops (the first argument's is ${1:TABLE})
};

constexpr OperatorForm SecondArgumentForm(SecondArgument second) {
  switch (second) {
    case SecondArgument::kTable:
      return {"TABLE", "${2:TABLE}"};
    case SecondArgument::kCondition:
      return {"CONDITION", "${2:CONDITION}"};
    case SecondArgument::kList:
      return {"NAMES", "${2:NAMES}"};
    case SecondArgument::kTarget:
      return {"NEWNAME(NAMES)", "${2:NEWNAME}(${3:NAMES})"};
  }
  return {};
}

// The relation of a comparison, or kNone for a keyword that is not one of the six.
enum class Relation : uint8_t { kEq, kNeq, kLt, kLte, kGt, kGte, kNone };

struct ComparisonInfo {
  std::string_view keyword;
  Relation relation;
};

inline constexpr ComparisonInfo kComparisons[] = {
    {"EQ", Relation::kEq},   {"NEQ", Relation::kNeq}, {"LT", Relation::kLt},
    {"LTE", Relation::kLte}, {"GT", Relation::kGt},   {"GTE", Relation::kGte},
};

// The connectives of conditions.
inline constexpr std::string_view kNotKeyword = "NOT";
inline constexpr std::string_view kAndKeyword = "AND";
inline constexpr std::string_view kOrKeyword = "OR";

// The relation that `keyword` names exactly, or Relation::kNone.
constexpr Relation FindRelation(std::string_view keyword) {
  for (const ComparisonInfo& info : kComparisons) {
    if (info.keyword == keyword) return info.relation;
  }
  return Relation::kNone;
}

// The keyword of a relation ("" for kNone).
constexpr std::string_view RelationKeyword(Relation relation) {
  for (const ComparisonInfo& info : kComparisons) {
    if (info.relation == relation) return info.keyword;
  }
  return {};
}

// Every keyword a condition can start with: the comparisons, then NOT, AND and OR.
inline constexpr std::array<std::string_view, std::size(kComparisons) + 3> kConditionKeywords = [] {
  std::array<std::string_view, std::size(kComparisons) + 3> keywords{};
  size_t i = 0;
  for (const ComparisonInfo& info : kComparisons) keywords[i++] = info.keyword;
  keywords[i++] = kNotKeyword;
  keywords[i++] = kAndKeyword;
  keywords[i++] = kOrKeyword;
  return keywords;
}();

// Every operator keyword, in the table's order.
inline constexpr std::array<std::string_view, std::size(kOperators)> kOperatorKeywords = [] {
  std::array<std::string_view, std::size(kOperators)> keywords{};
  for (size_t i = 0; i < std::size(kOperators); ++i) keywords[i] = kOperators[i].keyword;
  return keywords;
}();
