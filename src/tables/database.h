// Database: the loaded tables and the lookup of a table by name; storage and nothing else.
//
// The loader (tables/loader.h) fills it, the evaluator (eval/evaluator.h) reads it. The values of
// every table live in its ValueStore, which outlives the tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/table.h"
#include "values/value_store.h"

class Database {
 public:
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Where the values of the tables are created.
  ValueStore& Store() { return store_; }
  // Appends a table; a table whose name an earlier one has is kept but never found by name.
  void Add(Table table);
  // The position of the first table named exactly `name`, or -1.
  int Find(std::string_view name) const;
  const std::vector<Table>& Tables() const { return tables_; }
  const Table& At(size_t position) const { return tables_[position]; }
  // Exchanges the table at `position` with `table`, which keeps its name: a trial that evaluates
  // with one table changed puts the original back the same way.
  void Swap(size_t position, Table& table) { std::swap(tables_[position], table); }

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };

  ValueStore store_;  // declared first: the tables point into it
  std::vector<Table> tables_;
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> firstNamed_;
  size_t longestName_ = 0;
};
