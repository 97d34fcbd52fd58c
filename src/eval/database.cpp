// The classic interface's wrappers (see database.h), each a few lines over the rooms that do the
// work.
#include "eval/database.h"

#include <memory>
#include <utility>

#include "eval/operator_kernels.h"
#include "tables/loader.h"

namespace {

// The table names a query can use, for the loader's filter.
TableLoader::NameFilter NameableBy(std::string_view query) {
  auto candidates = std::make_shared<TableNameCandidates>(query);
  return [candidates](std::string_view name) { return candidates->MayName(name); };
}

}  // namespace

DataBase::DataBase(LineReader& input, Output* report) : DataBase(input, report, Loading{}) {}

DataBase::DataBase(LineReader& input, Output* report, const Loading& loading)
    : tuning_(loading.tuning), echoed_(report != nullptr) {
  const bool filter = report != nullptr || loading.onlyNameable;
  TableLoader loader(
      database_, report,
      filter ? TableLoader::FilterForQuery(NameableBy) : TableLoader::FilterForQuery(), tuning_);
  if (loading.alsoTell == nullptr) {
    ReadInput(input, loader);
  } else {
    BothEvents both(loader, *loading.alsoTell);
    ReadInput(input, both);
  }
  query_ = loader.Query();
}

void DataBase::WriteResult(Output& out) const {
  if (!echoed_) {
    out.Write(query_);
    out.Put('\n');
    for (const Table& table : Tables()) {
      out.Put('\n');
      table.PrintTable(out, tuning_);
    }
    out.Put('\n');
  }
  // Everything so far stays in the file even if the evaluation ends the run.
  if (!out.Flush()) return;
  const QueryTree tree(query_, [this](std::string_view name) { return GetTable(name); });
  Evaluator(database_, tuning_).Print(tree, out);
}

Table DataBase::Exec(std::string_view expression) const {
  const QueryTree tree(expression, [this](std::string_view name) { return GetTable(name); });
  Evaluated result = Evaluate(tree);
  return result.loaded != nullptr ? *result.loaded : std::move(*result.owned);
}

DataBase::Evaluated DataBase::Evaluate(const QueryTree& tree, EvaluationTrace* trace) const {
  return Evaluator(database_, tuning_).Evaluate(tree, trace);
}

void DataBase::PrintEvaluation(const QueryTree& tree, Output& out) const {
  Evaluator(database_, tuning_).Print(tree, out);
}

Table DataBase::Union(const Table& first, const Table& second) const {
  return UnionTables(first, second);
}
Table DataBase::Minus(const Table& first, const Table& second) const {
  return MinusTables(first, second);
}
Table DataBase::Product(const Table& first, const Table& second) const {
  return ProductTables(first, second);
}
std::optional<Table> DataBase::Project(const Table& table, const QueryTree& tree,
                                       NodeId list) const {
  return ProjectTable(table, tree, list);
}
std::optional<Table> DataBase::Rename(const Table& table, const QueryTree& tree,
                                      NodeId target) const {
  return RenameTable(table, tree, target);
}
Table DataBase::Select(const Table& table, const QueryTree& tree, NodeId condition,
                       std::vector<ConditionCount>* counts) const {
  return SelectRows(table, tree, condition, counts);
}

// The two members of Table that read a query's text: reading it takes the query reader and the
// kernels, layers above tables/, so they are defined here with the other wrappers.

bool Table::RenameTable(std::string_view target) {
  const QueryTree tree = QueryTree::Target(target);
  return RenameAsTarget(*this, tree, tree.Root());
}

Table Table::FilteredTable(std::string_view condition) const {
  const QueryTree tree = QueryTree::Condition(condition);
  return SelectRows(*this, tree, tree.Root());
}
