// A query read from SQL written with the six operators: the product of FROM's tables (the later
// tables' shared names renamed apart where the query reads one of them), select by the
// condition, project to the SELECT list, and rename to its aliases.
#include "check/finding.h"
#include "check/sql_by_meaning.h"
#include "check/sql_reading_parts.h"

namespace sql_reading {
namespace {

// The names listed as a reader says them: a, b and c.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::string Applied(std::string_view keyword, std::string_view first, std::string_view second) {
  std::string text(keyword);
  text += "(";
  text += first;
  text += ",";
  text += second;
  text += ")";
  return text;
}

std::optional<std::string> SqlReader::Written(const SelectQuery& query) {
  const std::vector<FromTable>& tables = query.tables;
  // Only now is it known whether the query reads a name that two tables share.
  std::string written = tables.front().name;
  for (size_t i = 1; i < tables.size(); ++i) {
    std::optional<std::string> table =
        sharedRead_ && tables[i].renamed ? Renaming(tables[i], query.header) : tables[i].name;
    if (!table) return std::nullopt;
    written = "product(" + written + ", " + *table + ")";
  }
  if (!query.condition.empty()) written = "select(" + written + ", " + query.condition + ")";
  if (tables.size() == 1 && query.condition.empty() && !query.projected &&
      query.given == query.names) {
    Said(Clause::kTableAlone);
  }
  if (query.projected) {
    Said(Clause::kColumns, query.saidBefore);
    written = "project(" + written;
    for (const std::string& name : query.names) written += ", " + name;
    written += ")";
    Note(query.distinct
             ? "project keeps each distinct row once, so DISTINCT needs no word of its own"
             : "project keeps each distinct row once, as SELECT DISTINCT does");
  }
  if (!Fits(written)) return std::nullopt;
  if (query.given == query.names) return written;
  Said(Clause::kAs);
  return Renamed(written, query.given, tables.front().alias);
}

// The rename that gives a table's attributes the names they have in the product.
std::optional<std::string> SqlReader::Renaming(const FromTable& table, const Product& product) {
  const std::string& name = table.alias.empty() ? table.name : table.alias;
  std::vector<std::string> renamed;
  std::string target = name + "(";
  for (size_t i = 0; i < table.header->size(); ++i) {
    const std::string& attribute = product.names[table.first + i];
    if (!WritableName(attribute)) {
      return Note(Quoted(attribute) + " cannot be written in a rename target");
    }
    target += (i == 0 ? "" : ", ") + attribute;
    if (attribute != (*table.header)[i].name) renamed.push_back(attribute);
  }
  Note("relalg tells attributes apart by name alone, so the names " + name +
       " shares with a table before it are renamed: " + Joined(renamed));
  return "rename(" + table.name + ", " + target + "))";
}

// rename(query, NAME(given...)): every attribute gets its name, in order, and the table the
// name FROM gave it, `name`; a note with the form when FROM gave none.
std::optional<std::string> SqlReader::Renamed(const std::string& query,
                                              const std::vector<std::string>& given,
                                              const std::string& name) {
  std::string target = "(";
  for (size_t i = 0; i < given.size(); ++i) {
    if (!WritableName(given[i])) {
      return Note(Quoted(given[i]) + " cannot be written in a rename target");
    }
    target += (i == 0 ? "" : ", ") + given[i];
  }
  target += ")";
  if (name.empty() || !WritableName(name)) {
    std::string form = "rename(" + query + ", NEWNAME" + target + ")";
    if (form.size() > 200) form = "rename(..., NEWNAME" + target + ")";
    return Note(
        "rename names the table as well as its attributes, and this SQL gives the "
        "table no new name: " +
        form + ", with a name for NEWNAME");
  }
  std::string renamed = "rename(" + query + ", " + name + target + ")";
  if (!Fits(renamed)) return std::nullopt;
  return renamed;
}

}  // namespace sql_reading
