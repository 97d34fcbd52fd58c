// The query's findings: evaluates the query as relalg does and says where it fails and what in
// it very likely does not mean what it looks like.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "expect.h"
#include "finding.h"

struct QueryCheckRequest {
  bool wantTree = false;    // fill `tree`
  bool wantResult = false;  // fill `result` when the query succeeds
};

struct QueryCheck {
  std::vector<Finding> findings;
  std::string tree;
  std::optional<ResultRows> result;
};

// Checks the query line of `database`, which must keep every table (loaded without a report).
QueryCheck CheckQuery(const DataBase& database, const QueryCheckRequest& request);
