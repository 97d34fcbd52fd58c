// The query's findings: evaluates the query as relalg does and says where it fails and what in
// it very likely does not mean what it looks like.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/check_tuning.h"
#include "check/expect.h"
#include "check/file_lint.h"
#include "check/finding.h"
#include "eval/database.h"
#include "eval/evaluation.h"
#include "query/error.h"

struct QueryCheckRequest {
  bool wantTree = false;       // fill `tree`
  bool wantResult = false;     // fill `result` when the query succeeds
  bool wantTrace = false;      // hand back `trace`, what every node of the query gave
  bool keepEvaluated = false;  // hand back the result table itself in `evaluated`
  // Every table name of the file, for suggestions (the database may keep only the tables the
  // query can name), and the file's findings that query findings can follow from.
  FileFacts file;
  CheckTuning tuning = kDefaultCheckTuning;
};

struct QueryCheck {
  std::string tree;
  std::optional<ResultRows> result;
  // How the evaluation ended, for a caller that reports the run as relalg does from this one
  // evaluation (the page): the error that ended it, or that it ran out of memory.
  std::optional<QueryError> failure;
  bool outOfMemory = false;
  EvaluationTrace trace;          // when asked for
  DataBase::Evaluated evaluated;  // when asked for and the query succeeds
  // What a fix that changes an attribute's kind (a type "INT" written "int") must be tried
  // against: whether the query has a piece that fails on kinds (a union, a difference, a
  // comparison), and the file's findings on types whose attribute the query compares with a
  // quoted literal, reading it as the text it is today.
  bool kindsCanFail = false;
  std::vector<size_t> typesReadAsText;
};

// Whether `query` runs whatever the rows: it evaluates over tables with the file's headers and no
// rows (union, minus, product, project and rename fail on attributes alone), and no part of its
// conditions would fail where a row reaches it (each is decided as a row would have it decided).
bool RunsOverHeaders(std::string_view query, const FileFacts& file);

// Checks the query line of `database`, appending its findings to `findings` (which holds the
// file's findings, so that a query finding can name one of them as its cause).
QueryCheck CheckQuery(const DataBase& database, const QueryCheckRequest& request,
                      std::vector<Finding>& findings);
