// Joins, which relalg lacks, written as other notations write them: join(R, S), natural_join,
// theta_join(R, S, C), and the product selected where the shared attributes are equal that each
// stands for.
#include <algorithm>
#include <set>

#include "check/other_notations.h"

namespace other_notation {
namespace {

bool HasTwoOfOneName(const TableHeader& header) {
  std::set<std::string_view> names;
  for (const Table::attrData& attribute : header) {
    if (!names.insert(attribute.name).second) return true;
  }
  return false;
}

// The natural join of the tables named `left` and `right` written in this language:
// product(left, right) when they share no attribute name; otherwise the product with `right`
// renamed so that every name is distinct, selected where the shared attributes are equal.
// `condition` and `header` are the selection's condition (empty for a bare product) and the
// product's header, for the caller to check that it compiles. Empty when names cannot be written
// in a rename target (a name with a space at its edge, a comma or a parenthesis, an empty name) or
// a table has two attributes of one name.
struct WrittenJoin {
  std::string query;
  std::string condition;
  std::vector<Table::attrData> header;
};

std::optional<WrittenJoin> NaturalJoin(std::string_view left, const TableHeader& leftHeader,
                                       std::string_view right, const TableHeader& rightHeader) {
  if (HasTwoOfOneName(leftHeader) || HasTwoOfOneName(rightHeader)) return std::nullopt;
  std::set<std::string> taken;
  for (const auto* header : {&leftHeader, &rightHeader}) {
    for (const Table::attrData& attribute : *header) taken.insert(attribute.name);
  }
  WrittenJoin join;
  join.header = leftHeader.ToVector();
  std::vector<std::string> renamed;
  std::vector<std::pair<std::string, std::string>> equal;  // (left name, renamed right name)
  for (const Table::attrData& attribute : rightHeader) {
    std::string name = attribute.name;
    const bool shared = std::any_of(leftHeader.begin(), leftHeader.end(),
                                    [&](const Table::attrData& a) { return a.name == name; });
    if (shared) {
      // Loan_isbn, the qualified name Loan.isbn written as one name; a digit when that is taken.
      std::string fresh = std::string(right) + "_" + name;
      for (int n = 2; taken.contains(fresh); ++n) {
        fresh = std::string(right) + "_" + name + std::to_string(n);
      }
      taken.insert(fresh);
      equal.emplace_back(name, fresh);
      name = fresh;
    }
    if (!WritableName(name)) return std::nullopt;
    renamed.push_back(name);
    join.header.push_back({name, attribute.type});
  }
  if (equal.empty()) {
    join.query = "product(" + std::string(left) + ", " + std::string(right) + ")";
    return join;
  }
  if (!WritableName(right) || right.find(' ') != std::string_view::npos) return std::nullopt;
  std::string target = std::string(right) + "(";
  for (size_t i = 0; i < renamed.size(); ++i) target += (i == 0 ? "" : ", ") + renamed[i];
  target += ")";
  // EQ(a,Loan_a), AND(EQ(a,Loan_a),EQ(b,Loan_b)), ... nested to the right.
  std::string condition = "EQ(" + equal.back().first + "," + equal.back().second + ")";
  for (size_t i = equal.size() - 1; i-- > 0;) {
    condition = "AND(EQ(" + equal[i].first + "," + equal[i].second + ")," + condition + ")";
  }
  join.condition = condition;
  join.query = "select(product(" + std::string(left) + ", rename(" + std::string(right) + ", " +
               target + ")), " + condition + ")";
  return join;
}

}  // namespace

// A join (natural, or with a condition) of tables `left`, whose header is `first`, and `right`.
void RewriteJoin(OperatorRewrite& rewrite, OperatorMeaning meaning, std::string_view left,
                 const TableHeader* first, std::string_view right, const TableHeaderLookup& table,
                 const ConditionCompiles& compiles) {
  rewrite.notes.push_back("a join is select(product(R, S), EQ(a,b))");
  const auto split = SplitAtTopComma(right);
  const TableHeader* second = table(split ? split->first : right);
  if (first == nullptr || second == nullptr) return;
  if (split) {
    // join(R, S, CONDITION): the product selected by the condition, when the names it uses
    // are the tables' own and tell the sides apart.
    std::vector<Table::attrData> header = first->ToVector();
    header.insert(header.end(), second->begin(), second->end());
    std::set<std::string_view> names;
    for (const Table::attrData& attribute : header) {
      if (!names.insert(attribute.name).second) return;
    }
    if (!compiles(split->second, header)) return;
    WriteAnew(rewrite, "select(product(" + std::string(left) + ", " + std::string(split->first) +
                           "), " + std::string(split->second) + ")");
    return;
  }
  if (meaning == OperatorMeaning::kThetaJoin) return;  // no condition to write
  std::optional<WrittenJoin> join = NaturalJoin(left, *first, right, *second);
  if (!join) return;
  if (!join->condition.empty()) {
    if (!compiles(join->condition, join->header)) return;
    rewrite.notes.push_back(
        "a natural join: the shared names made distinct by rename, then compared with EQ");
  }
  WriteAnew(rewrite, join->query);
}

}  // namespace other_notation
