// The query's findings: evaluates the query as relalg does and says where it fails and what in
// it very likely does not mean what it looks like.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/expect.h"
#include "check/file_lint.h"
#include "check/finding.h"
#include "eval/database.h"

struct QueryCheckRequest {
  bool wantTree = false;    // fill `tree`
  bool wantResult = false;  // fill `result` when the query succeeds
  // Every table name of the file, for suggestions (the database may keep only the tables the
  // query can name), and the file's findings that query findings can follow from.
  FileFacts file;
};

struct QueryCheck {
  std::string tree;
  std::optional<ResultRows> result;
};

// Checks the query line of `database`, appending its findings to `findings` (which holds the
// file's findings, so that a query finding can name one of them as its cause).
QueryCheck CheckQuery(const DataBase& database, const QueryCheckRequest& request,
                      std::vector<Finding>& findings);
