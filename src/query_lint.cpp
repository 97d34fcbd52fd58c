#include "query_lint.h"

#include <new>
#include <stdexcept>

#include "query_error.h"

QueryCheck CheckQuery(const DataBase& database, const QueryCheckRequest& request) {
  QueryCheck check;
  const std::string& query = database.Query();
  try {
    Table result = database.Exec(query);
    if (request.wantResult) check.result = ResultRowsOf(result);
  } catch (const QueryError& error) {
    // An unknown operator carries no text, so find gives 0 and the finding falls on column 1, with
    // the length raised to 1.
    size_t at = query.find(error.text());
    check.findings.push_back(Finding{Finding::Severity::kError, 1, at == std::string::npos ? 1 : at + 1,
                                     std::max<size_t>(error.text().size(), 1),
                                     "cannot be evaluated", {}});
  } catch (const std::bad_alloc&) {
    check.findings.push_back(Finding{Finding::Severity::kError, 1, 1, 1, "does not fit in memory", {}});
  } catch (const std::length_error&) {
    check.findings.push_back(Finding{Finding::Severity::kError, 1, 1, 1, "does not fit in memory", {}});
  }
  return check;
}
