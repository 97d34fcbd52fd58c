// SQL: a query written as SELECT ... FROM ... WHERE ..., read as SQL means it
// (sql_by_meaning.h) and written with the six operators for the fix. relalg's own reading of
// such a line (an operator it does not know, a table no file holds) folds under it.
#include "check/lint_families.h"
#include "check/sql_by_meaning.h"

namespace {

// The first line's room: the message says how the clauses read are written in relalg, as many
// of them as fit.
constexpr size_t kLongestMessage = 120;

std::string HowWritten(const std::vector<std::string>& clauses) {
  const size_t room =
      kLongestMessage - FillTemplate(RuleOf(FindingId::kSqlQuery).message, {""}).size();
  std::vector<std::string> said;
  for (const std::string& clause : clauses) {
    said.push_back(clause);
    if (std::string("in relalg, ").append(ListInWords(said)).size() > room) {
      said.pop_back();
      break;
    }
  }
  if (said.empty()) return "relalg's queries are the six operators in prefix form";
  return "in relalg, " + ListInWords(said);
}

}  // namespace

bool LintSqlQuery(QueryLint& lint) {
  const std::string_view query = lint.tree.Text();
  // A line relalg evaluates is no slip, whatever it looks like (a table may be named SELECT).
  if (!lint.failure) return false;
  std::optional<SqlReading> sql =
      ReadSql(query, {lint.tableNames, lint.tableHeaders}, lint.tuning.longestRewritten);
  if (!sql) return false;
  Extra extra;
  bool provenOverHeaders = false;
  const TextSpan line(0, query.size());
  if (!sql->prefix.empty() &&
      !lint.OfferIfRuns(sql->prefix, QueryFix(line, sql->prefix), extra, provenOverHeaders) &&
      sql->prefix.size() <= 200) {
    extra.notes.push_back("in prefix form it is " + sql->prefix +
                          ", and relalg cannot evaluate that either");
  }
  extra.notes.insert(extra.notes.end(), sql->notes.begin(), sql->notes.end());
  const size_t added =
      lint.Report(FindingId::kSqlQuery, sql->place, {HowWritten(sql->clauses)}, std::move(extra));
  if (added == Finding::kRootCause) return true;
  lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
  lint.slipFindings.emplace_back(added, line);
  return true;
}
