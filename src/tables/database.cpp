#include "tables/database.h"

#include <algorithm>
#include <utility>

void Database::Add(Table table) {
  firstNamed_.try_emplace(table.Name(), static_cast<int>(tables_.size()));
  longestName_ = std::max(longestName_, table.Name().size());
  tables_.push_back(std::move(table));
}

int Database::Find(std::string_view name) const {
  // The length test keeps the lookup cheap for the long texts of deeply nested queries.
  if (name.size() > longestName_) return -1;
  auto it = firstNamed_.find(name);
  return it == firstNamed_.end() ? -1 : it->second;
}
