// FROM in SQL: its tables by the file's names (or the one name equal but for case), their
// aliases, and the joins between them (commas, CROSS, INNER, NATURAL, ON, USING); outer joins and
// subqueries have no counterpart.
#include <algorithm>

#include "check/finding.h"
#include "check/sql_by_meaning.h"
#include "check/sql_reading_parts.h"

namespace sql_reading {

// FROM's tables, joined by commas and JOINs; the ranges of ON's conditions.
bool SqlReader::FromList(std::vector<FromTable>& tables,
                         std::vector<std::pair<size_t, size_t>>& conditions) {
  if (!Table(tables)) return false;
  while (true) {
    if (At(SqlKind::kComma)) {
      ++at_;
      Said(Clause::kFromList);
      if (!Table(tables)) return false;
      continue;
    }
    if (AtWord("LEFT") || AtWord("RIGHT") || AtWord("FULL") || AtWord("OUTER")) {
      Note(
          "relalg has no outer joins: select(product(A, B), EQ(a,b)) keeps only the rows "
          "that match");
      return false;
    }
    const bool cross = Take("CROSS");
    const bool natural = !cross && Take("NATURAL");
    const bool inner = !cross && Take("INNER");
    if (!Take("JOIN")) {
      if (cross || natural || inner) {
        CannotRead();
        return false;
      }
      return true;
    }
    if (!Table(tables)) return false;
    if (cross) {
      Said(Clause::kCrossJoin);
      continue;
    }
    if (natural) {
      tables.back().natural = true;
      Said(Clause::kNaturalJoin);
      continue;
    }
    if (Take("USING")) {
      if (!UsingList(tables.back().joinedOn)) return false;
      Said(Clause::kNaturalJoin);
      continue;
    }
    if (!Take("ON")) {
      Note(
          "a JOIN without ON has no condition to select by: a join is "
          "select(product(A, B), EQ(a,b))");
      return false;
    }
    Said(Clause::kJoinOn);
    const size_t begin = at_;
    SkipCondition();
    if (at_ == begin) {
      CannotRead();
      return false;
    }
    conditions.emplace_back(begin, at_);
  }
}

// USING's list of names, in parentheses.
bool SqlReader::UsingList(std::vector<std::string>& names) {
  if (!At(SqlKind::kOpen)) {
    CannotRead();
    return false;
  }
  ++at_;
  while (true) {
    if (Here().kind != SqlKind::kWord || IsClauseWord(Here().text)) {
      CannotRead();
      return false;
    }
    names.push_back(Here().text);
    ++at_;
    if (At(SqlKind::kClose)) break;
    if (!At(SqlKind::kComma)) {
      CannotRead();
      return false;
    }
    ++at_;
  }
  ++at_;
  return true;
}

// The conditions of the natural joins and USING lists, EQ(a,T_a) for each name joined on,
// into `equal`; the later copy is merged into the earlier one. False with a note when a name to
// join on is not the name of exactly one attribute on each side.
bool SqlReader::JoinedOn(const std::vector<FromTable>& tables, Product& product,
                         std::vector<std::string>& equal) {
  for (const FromTable& table : tables) {
    std::vector<std::string> names = table.joinedOn;
    for (size_t i = 0; table.natural && i < table.header->size(); ++i) {
      const std::string& name = (*table.header)[i].name;
      const auto before = product.attributes.begin() + static_cast<std::ptrdiff_t>(table.first);
      if (std::any_of(product.attributes.begin(), before,
                      [&](const AttributeData* a) { return a->name == name; })) {
        names.push_back(name);
      }
    }
    // A natural join of tables that share no name is their product.
    for (const std::string& name : names) {
      size_t earlier = kNone, count = 0;
      for (size_t j = 0; j < table.first; ++j) {
        if (product.attributes[j]->name != name || product.merged[j]) continue;
        earlier = j;
        ++count;
      }
      const size_t later = OnlyNamed(*table.header, name);
      const bool once = later != kNone && (*table.header)[later].name == name &&
                        std::count_if(table.header->begin(), table.header->end(),
                                      [&](const AttributeData& a) { return a.name == name; }) == 1;
      if (count != 1 || !once) {
        Note(Quoted(name) + " is not the name of one attribute on each side of the join");
        return false;
      }
      const size_t at = table.first + later;
      if (product.attributes[earlier]->IsNumeric() != product.attributes[at]->IsNumeric()) {
        Note(Quoted(name) + " is a number on one side of the join and a text on the other");
        return false;
      }
      product.merged[at] = true;
      equal.push_back(Applied("EQ", product.names[earlier], product.names[at]));
      sharedRead_ = true;
    }
  }
  return true;
}

// One table of FROM, with its alias.
bool SqlReader::Table(std::vector<FromTable>& tables) {
  const SqlToken& token = Here();
  if (token.kind == SqlKind::kOpen && Is(tokens_[at_ + 1], "SELECT")) {
    Note(
        "relalg has no subqueries: a query inside another is written as an operator's "
        "argument");
    return false;
  }
  if (token.kind != SqlKind::kWord || IsClauseWord(token.text)) {
    CannotRead();
    return false;
  }
  const std::optional<size_t> table = TableNamed(token.text);
  if (!table) {
    Note(Quoted(token.text) + " is no table of the file");
    return false;
  }
  ++at_;
  FromTable from;
  from.name = tables_.names[*table];
  from.header = &tables_.headers[*table];
  if (Take("AS") || IsAlias(Here())) {
    if (!IsAlias(Here())) {
      CannotRead();
      return false;
    }
    from.alias = Here().text;
    ++at_;
  }
  tables.push_back(std::move(from));
  return true;
}

// The file's table named `word`, or named so but for case when only one is.
std::optional<size_t> SqlReader::TableNamed(std::string_view word) const {
  const size_t count = std::min(tables_.names.size(), tables_.headers.size());
  for (size_t i = 0; i < count; ++i) {
    if (tables_.names[i] == word) return i;
  }
  std::optional<size_t> found;
  for (size_t i = 0; i < count; ++i) {
    if (!SameWord(tables_.names[i], word)) continue;
    if (found && tables_.names[*found] != tables_.names[i]) return std::nullopt;
    if (!found) found = i;
  }
  return found;
}

}  // namespace sql_reading
