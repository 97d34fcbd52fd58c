// The query's findings: the tree walked once, each piece handed to the family that has rules for
// it (lint_families.h), then the backstop for a failure no family located.
#include "check/query_lint.h"

#include <algorithm>

#include "check/lint_families.h"
#include "check/tree_print.h"
#include "eval/driver.h"
#include "eval/evaluator.h"
#include "support/out_of_memory.h"
#include "tables/database.h"

bool RunsOverHeaders(std::string_view query, const FileFacts& file) {
  bool runs = false;
  const bool outOfMemory = RanOutOfMemory([&] {
    Database headers;
    for (size_t i = 0; i < file.tableNames.size() && i < file.tableHeaders.size(); ++i) {
      headers.Add(Table(file.tableHeaders[i], file.tableNames[i]));
    }
    try {
      const QueryTree tree(query, [&](std::string_view name) { return headers.Find(name); });
      EvaluationTrace trace;
      Evaluator(headers).Evaluate(tree, &trace);
      runs = std::none_of(trace.decisions.begin(), trace.decisions.end(),
                          [](const ConditionDecision& decision) {
                            return decision.failure != FailureReason::kNone;
                          });
    } catch (const QueryError&) {
    }
  });
  return runs && !outOfMemory;
}

namespace {

// Every kind is listed, with no default: a new operator does not compile until it is given its
// family here (or said to have none), so that its failures never end as the generic finding.
void TableExpression(QueryLint& lint, NodeId id) {
  const QueryNode& node = lint.tree.Node(id);
  // A table argument written as A ∪ B: relalg reads no table there, or fails in its reading.
  // The whole line was read so already.
  if ((node.kind == NodeKind::kUnsplittable || lint.FailedHere(node)) && node.span.begin > 0) {
    LintTextbookNotation(lint, node.span);
    LintInfixOperations(lint, node.span);
  }
  switch (node.kind) {
    case NodeKind::kUnsplittable:
      LintNoTable(lint, node);
      return;
    case NodeKind::kUnknownOperator:
      LintUnknownOperator(lint, node);
      return;
    case NodeKind::kUnion:
    case NodeKind::kMinus:
      lint.kindsCanFail = true;
      LintShapes(lint, id);
      return;
    case NodeKind::kProject:
      LintSwappedProjection(lint, id);
      LintProjection(lint, id);
      return;
    case NodeKind::kRename:
      LintSwappedArguments(lint, id);
      LintRenaming(lint, id);
      return;
    case NodeKind::kSelect:
      LintSwappedArguments(lint, id);
      LintSelection(lint, id);
      return;
    case NodeKind::kTable:    // a loaded table: nothing can be amiss
    case NodeKind::kProduct:  // fails on nothing
      return;
    case NodeKind::kList:  // the second arguments and conditions, seen by their operator's family
    case NodeKind::kTarget:
    case NodeKind::kNot:
    case NodeKind::kAnd:
    case NodeKind::kOr:
    case NodeKind::kComparison:
    case NodeKind::kBadCondition:
      return;
  }
}

void LintQuery(QueryLint& lint, const std::optional<QueryError>& failure) {
  lint.failure = failure;
  // Before the text's slips, which a query in SQL, textbook notation or an operator written
  // between its operands explains.
  if (!LintSqlQuery(lint)) {
    LintTextbookNotation(lint, {0, lint.tree.Text().size()});
    LintInfixOperations(lint, {0, lint.tree.Text().size()});
  }
  LintTextSlips(lint);
  // Table expressions, without recursion: the tree may be nested a million deep.
  lint.tree.Walk(lint.tree.Root(), QueryTree::Order::kTables, [&](const QueryTree::Step& step) {
    if (!step.leaving) TableExpression(lint, step.node);
    return true;
  });
  FoldUnderSlips(lint);
  lint.GatherQualifiedFixes();
  if (failure && failure->kind() == QueryError::Kind::kUndefined) {
    // Every failure has a node of its own above; this is the backstop.
    bool located = std::any_of(lint.findings.begin(), lint.findings.end(), [](const Finding& f) {
      return f.severity == Finding::Severity::kError;
    });
    if (!located) {
      lint.Report(FindingId::kQueryFails, failure->span(), {Quoted(failure->text())}, {},
                  AtPiece::kFails, true);
    }
  }
  if (lint.leftOut > 0) {
    lint.findings.push_back(
        NewFinding(FindingId::kFindingsLeftOut, {1, 1, 1},
                   {std::to_string(lint.leftOut), std::to_string(lint.tuning.mostQueryFindings)}));
  }
}

}  // namespace

QueryCheck CheckQuery(const DataBase& database, const QueryCheckRequest& request,
                      std::vector<Finding>& findings) {
  QueryCheck check;
  const std::string& query = database.Query();
  QueryTree tree(query, [&](std::string_view name) { return database.GetTable(name); });
  EvaluationTrace trace;
  // Literals near the data are looked for while each selection's rows are still there.
  NearValues near(request.tuning);
  trace.selected = [&](NodeId select, const Table& input) {
    near.Look(tree, select, input, trace);
  };
  std::optional<QueryError> failure;
  check.outOfMemory = RanOutOfMemory([&] {
    try {
      DataBase::Evaluated result = database.Evaluate(tree, &trace);
      if (request.wantResult) {
        ResultRows rows = ResultRowsOf(result.get());
        NoteQuery(tree, rows);
        check.result = std::move(rows);
      }
      if (request.keepEvaluated) check.evaluated = std::move(result);
    } catch (const QueryError& error) {
      failure = error;
    }
  });
  if (check.outOfMemory) {
    findings.push_back(NewFinding(FindingId::kResultDoesNotFit,
                                  {1, 1, std::max<size_t>(query.size(), 1)},
                                  {std::string(kOutOfMemoryMessage)}));
  }
  trace.selected = nullptr;
  QueryLint lint(tree, trace, near, request.file, request.tuning, findings);
  lint.evaluates = [&](std::string_view mended) {
    // A table of the file that the loading left out, since only the mended query names it.
    bool notLoaded = false;
    bool evaluates = false;
    const bool outOfMemory = RanOutOfMemory([&] {
      try {
        const QueryTree mendedTree(mended, [&](std::string_view name) {
          const int table = database.GetTable(name);
          if (table < 0 && lint.LoadedTable(name) != nullptr) notLoaded = true;
          return table;
        });
        database.Evaluate(mendedTree);
        evaluates = true;
      } catch (const QueryError&) {
      }
    });
    if (evaluates && !outOfMemory) return QueryLint::Trial::kRuns;
    // Loading the input again would cost what relalg's run costs: the headers decide instead.
    return notLoaded && RunsOverHeaders(mended, request.file) ? QueryLint::Trial::kRunsOverHeaders
                                                              : QueryLint::Trial::kFails;
  };
  lint.runsOverHeaders = [&](std::string_view mended) {
    return RunsOverHeaders(mended, request.file);
  };
  LintQuery(lint, failure);
  check.kindsCanFail = lint.kindsCanFail;
  check.typesReadAsText = std::move(lint.typesReadAsText);
  if (request.wantTree) check.tree = PrintQueryTree(tree, trace, request.tuning);
  check.failure = std::move(failure);
  if (request.wantTrace) check.trace = std::move(trace);
  return check;
}
