// The query's findings: evaluates the query as relalg does and says where it fails and what in
// it very likely does not mean what it looks like.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "eval/database.h"
#include "check/expect.h"
#include "check/finding.h"

struct QueryCheckRequest {
  bool wantTree = false;    // fill `tree`
  bool wantResult = false;  // fill `result` when the query succeeds
  // Every table name of the file, for suggestions (the database may keep only the tables the
  // query can name).
  std::vector<std::string> tableNames;
};

struct QueryCheck {
  std::vector<Finding> findings;
  std::string tree;
  std::optional<ResultRows> result;
};

// Checks the query line of `database`.
QueryCheck CheckQuery(const DataBase& database, const QueryCheckRequest& request);
