// Evaluator: a query tree evaluated over a Database.
//
// Evaluate walks the tree once, in post-order (QueryTree::PostOrder in evaluation order: for
// union, minus and product the second argument first), with an explicit stack, so a query nested
// a million deep costs heap, not stack. A piece that cannot be evaluated throws QueryError when the
// walk reaches it, and not before; each application hands its evaluated arguments to its
// operator's kernel (operator_kernels.h).
#pragma once

#include <optional>

#include "query/tree.h"
#include "support/output.h"
#include "support/two_cores.h"
#include "tables/database.h"
#include "tables/table.h"

struct EvaluationTrace;

// A table that evaluation produced, or a loaded table used as it is: a table name costs no copy.
struct Evaluated {
  std::optional<Table> owned;
  const Table* loaded = nullptr;
  const Table& get() const { return loaded != nullptr ? *loaded : *owned; }
  bool has_value() const { return loaded != nullptr || owned.has_value(); }
  void reset() {
    owned.reset();
    loaded = nullptr;
  }
};

class Evaluator {
 public:
  explicit Evaluator(const Database& database, const WorkTuning& tuning = kDefaultWorkTuning)
      : database_(database), tuning_(tuning) {}

  // Evaluates `tree`, read with Database::Find as its table lookup; with `trace`, records what
  // every node gave and decided. Throws QueryError, whose span() is where the failing piece stands
  // in the tree's text.
  Evaluated Evaluate(const QueryTree& tree, EvaluationTrace* trace = nullptr) const;
  // Evaluates `tree` and prints its table to `out` as PrintTable does. A union or difference at
  // the root is printed as it is worked out, without a table of its own. Throws QueryError.
  void Print(const QueryTree& tree, Output& out) const;

 private:
  // With `printRoot`, the root's table is printed there, and the result is empty when it has been
  // printed already.
  Evaluated Evaluate(const QueryTree& tree, EvaluationTrace* trace, Output* printRoot) const;

  const Database& database_;
  const WorkTuning tuning_;
};
