// SQL read as meant and written with the six operators (sql_by_meaning.h): the line's tokens
// from the query lexer, then one pass over them, with an explicit stack for the set operations
// between queries and one for the connectives of a condition. This file reads the statement and
// the clauses of each query; the pieces they are read and written by are named in
// sql_reading_parts.h.
#include "check/sql_by_meaning.h"

#include <algorithm>
#include <cctype>

#include "check/finding.h"
#include "check/sql_reading_parts.h"
#include "support/edit_distance.h"

namespace sql_reading {
namespace {

std::string_view ClauseInWords(Clause clause) {
  switch (clause) {
    case Clause::kTableAlone:
      return "a table's name alone gives all its rows";
    case Clause::kFromList:
      return "a list of tables is product";
    case Clause::kCrossJoin:
      return "CROSS JOIN is product";
    case Clause::kJoinOn:
      return "JOIN ... ON is select over product";
    case Clause::kNaturalJoin:
      return "a natural join is select over product";
    case Clause::kWhere:
      return "WHERE is select";
    case Clause::kColumns:
      return "the column list is project";
    case Clause::kAs:
      return "AS is rename";
    case Clause::kUnion:
      return "UNION is union";
    case Clause::kExcept:
      return "EXCEPT is minus";
    case Clause::kMinus:
      return "MINUS is minus";
    case Clause::kIntersect:
      return "INTERSECT is minus of minus";
  }
  return {};
}

// The operations between queries, and a parenthesis not yet closed among them on their stack.
enum class SetOperation : uint8_t { kParenthesis, kUnion, kMinus, kIntersect };

// How closely an operation binds: INTERSECT closer than UNION and EXCEPT, as SQL reads them.
int Binding(SetOperation operation) {
  return operation == SetOperation::kIntersect     ? 2
         : operation == SetOperation::kParenthesis ? 0
                                                   : 1;
}

// The last of `operations` applied to the last two of `operands`; relalg has no intersection, so
// A INTERSECT B is minus(A, minus(A, B)).
void ApplyLast(std::vector<SetOperation>& operations, std::vector<std::string>& operands) {
  const SetOperation operation = operations.back();
  operations.pop_back();
  std::string second = std::move(operands.back());
  operands.pop_back();
  std::string& first = operands.back();
  if (operation == SetOperation::kUnion) first = "union(" + first + ", " + second + ")";
  if (operation == SetOperation::kMinus) first = "minus(" + first + ", " + second + ")";
  if (operation == SetOperation::kIntersect) {
    first = "minus(" + first + ", minus(" + first + ", " + second + "))";
  }
}

// A word of a set operation, and the clause it is said as.
struct SetWord {
  SetOperation operation;
  Clause clause;
};

std::optional<SetWord> SetWordOf(const SqlToken& token) {
  if (token.kind != SqlKind::kWord) return std::nullopt;
  if (SameWord(token.text, "UNION")) return SetWord{SetOperation::kUnion, Clause::kUnion};
  if (SameWord(token.text, "EXCEPT")) return SetWord{SetOperation::kMinus, Clause::kExcept};
  if (SameWord(token.text, "MINUS")) return SetWord{SetOperation::kMinus, Clause::kMinus};
  if (SameWord(token.text, "INTERSECT")) {
    return SetWord{SetOperation::kIntersect, Clause::kIntersect};
  }
  return std::nullopt;
}

}  // namespace

SqlReader::SqlReader(std::string_view query, const SqlTables& tables, size_t longest,
                     SqlReading& reading)
    : tokens_(SqlTokens(query)), tables_(tables), longest_(longest), reading_(reading) {}

// Whether the line begins as SQL: SELECT first (or a slip of it, as "selct": the line is SQL
// all the same, and writing the keyword right would only leave SQL), FROM after it. SELECT with
// "(" after it is relalg's select, whatever follows.
bool SqlReader::LooksLikeSql(std::string_view query) {
  while (tokens_[first_].kind == SqlKind::kOpen) ++first_;
  // The first word as relalg takes an operator's name: up to a space or "(", whatever bytes it
  // holds ("s\xB5lect" is one name to relalg, three tokens here).
  const size_t begin = tokens_[first_].span.begin;
  const size_t end = std::min(query.find_first_of(" (", begin), query.size());
  afterFirst_ = first_;
  while (tokens_[afterFirst_].kind != SqlKind::kEnd && tokens_[afterFirst_].span.begin < end) {
    ++afterFirst_;
  }
  const SqlToken& select = tokens_[first_];
  // A first word that starts with a stray byte ("\0s\xB5lect") is still relalg's one name,
  // which the near-name rule would mend into select: the SQL after it decides.
  if ((select.kind != SqlKind::kWord && select.kind != SqlKind::kOther) ||
      tokens_[afterFirst_].kind == SqlKind::kOpen) {
    return false;
  }
  if (select.kind == SqlKind::kWord && Is(select, "SELECT")) {
    afterFirst_ = first_ + 1;  // SELECT*: the * is the column list
  } else {
    std::string word(query.substr(begin, end - begin));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (NearestNames(word, {"select"}, 1).empty()) return false;
  }
  return std::any_of(tokens_.begin() + static_cast<std::ptrdiff_t>(afterFirst_), tokens_.end(),
                     [](const SqlToken& token) { return Is(token, "FROM"); });
}

TextSpan SqlReader::FirstSelect() const {
  return {tokens_[first_].span.begin, tokens_[afterFirst_ - 1].span.end};
}

// The whole line: queries joined by set operations, then an optional ";".
std::optional<std::string> SqlReader::Statement() {
  std::optional<std::string> query = Compound();
  if (!query) return std::nullopt;
  while (At(SqlKind::kSemicolon)) ++at_;
  if (!At(SqlKind::kEnd)) return CannotRead();
  return query;
}

// Says how `clause` is written, once: at the end, or at position `at` of what is said so far.
void SqlReader::Said(Clause clause, size_t at) {
  const std::string words(ClauseInWords(clause));
  if (std::find(reading_.clauses.begin(), reading_.clauses.end(), words) ==
      reading_.clauses.end()) {
    reading_.clauses.insert(reading_.clauses.begin() +
                                static_cast<std::ptrdiff_t>(std::min(at, reading_.clauses.size())),
                            words);
  }
}

std::nullopt_t SqlReader::Note(std::string note) {
  if (std::find(reading_.notes.begin(), reading_.notes.end(), note) == reading_.notes.end()) {
    reading_.notes.push_back(std::move(note));
  }
  return std::nullopt;
}

std::nullopt_t SqlReader::CannotRead() {
  const SqlToken& token = Here();
  if (token.kind == SqlKind::kEnd) return Note("the SQL ends before the query does");
  return Note("the SQL cannot be read as the six operators from " + Quoted(token.text) + " on");
}

// Whether `text`, a piece of the prefix form, is short enough; a note when it is not.
bool SqlReader::Fits(const std::string& text) {
  if (text.size() <= longest_) return true;
  Note("the query in prefix form would be longer than the checker writes");
  return false;
}

// Queries joined by UNION, EXCEPT, MINUS and INTERSECT (which binds closer), left to right,
// in parentheses or not: a stack of the operations not yet applied and one of their operands.
std::optional<std::string> SqlReader::Compound() {
  std::vector<SetOperation> operations;
  std::vector<std::string> operands;
  auto apply = [&] {
    ApplyLast(operations, operands);
    return Fits(operands.back());
  };
  bool operandNext = true;
  while (true) {
    if (operandNext) {
      if (At(SqlKind::kOpen)) {
        operations.push_back(SetOperation::kParenthesis);
        ++at_;
        continue;
      }
      if (!AtWord("SELECT") && at_ != first_) return CannotRead();
      std::optional<std::string> query = Query();
      if (!query) return std::nullopt;
      operands.push_back(std::move(*query));
      operandNext = false;
      continue;
    }
    if (At(SqlKind::kClose)) {
      while (!operations.empty() && operations.back() != SetOperation::kParenthesis) {
        if (!apply()) return std::nullopt;
      }
      if (operations.empty()) return CannotRead();
      operations.pop_back();
      ++at_;
      continue;
    }
    const std::optional<SetWord> word = SetWordOf(Here());
    if (!word) break;
    Said(word->clause);
    const SetOperation operation = word->operation;
    ++at_;
    if (AtWord("ALL")) {
      return Note("relalg's union, minus and intersection keep each row once: there is no " +
                  Quoted("ALL"));
    }
    Take("DISTINCT");
    while (!operations.empty() && Binding(operations.back()) >= Binding(operation)) {
      if (!apply()) return std::nullopt;
    }
    operations.push_back(operation);
    operandNext = true;
  }
  while (!operations.empty()) {
    if (operations.back() == SetOperation::kParenthesis) return CannotRead();
    if (!apply()) return std::nullopt;
  }
  return std::move(operands.back());
}

// SELECT ... FROM ... [WHERE ...], in prefix form.
std::optional<std::string> SqlReader::Query() {
  at_ = at_ == first_ ? afterFirst_ : at_ + 1;  // SELECT
  SelectQuery query;
  query.saidBefore = reading_.clauses.size();
  sharedRead_ = false;
  query.distinct = Take("DISTINCT");
  Take("ALL");
  if (AtWord("TOP")) return Note("relalg has no TOP or LIMIT: a query gives every row it keeps");
  std::vector<SelectItem> items;
  if (!SelectList(items)) return std::nullopt;
  if (!Take("FROM")) {
    if (At(SqlKind::kEnd)) return Note("a query of relalg reads a table: this SQL has no FROM");
    return CannotRead();
  }
  std::vector<std::pair<size_t, size_t>> conditions;  // token ranges of ON and WHERE
  if (!FromList(query.tables, conditions)) return std::nullopt;
  if (Take("WHERE")) {
    Said(Clause::kWhere);
    const size_t begin = at_;
    SkipCondition();
    if (at_ == begin) return CannotRead();
    conditions.emplace_back(begin, at_);
  }
  if (!NothingRelalgLacks()) return std::nullopt;
  const size_t end = at_;
  query.header = ProductOf(query.tables);
  if (!Conditions(conditions, query)) return std::nullopt;
  at_ = end;
  if (!Columns(items, query.tables, query.header, query.names, query.given)) return std::nullopt;
  query.projected = query.names != query.header.names || query.distinct;
  if (query.projected && !Projectable(query.names, query.header)) return std::nullopt;
  return Written(query);
}

// The SELECT list, up to FROM.
bool SqlReader::SelectList(std::vector<SelectItem>& items) {
  while (true) {
    const SqlToken& token = Here();
    SelectItem item;
    const bool named = (token.kind == SqlKind::kWord && !IsClauseWord(token.text)) ||
                       token.kind == SqlKind::kQuotedName;
    if (token.kind == SqlKind::kWord && token.text == "*") {
      ++at_;
    } else if (token.kind == SqlKind::kWord && token.text.ends_with(".*")) {
      item.table = token.text.substr(0, token.text.size() - 2);
      ++at_;
    } else if (named && tokens_[at_ + 1].kind == SqlKind::kOpen) {
      Function(token);
      return false;
    } else if (token.kind == SqlKind::kText ||
               (token.kind == SqlKind::kWord &&
                (IsWholeNumber(token.text) || IsOtherNumber(token.text)))) {
      Note("relalg's project keeps attributes: it has no column of a constant");
      return false;
    } else if (named) {
      item.column = &token;
      ++at_;
      if (Take("AS")) {
        if (!IsAlias(Here()) && Here().kind != SqlKind::kQuotedName) {
          CannotRead();
          return false;
        }
        item.alias = Here().text;
        ++at_;
      } else if (IsAlias(Here()) || Here().kind == SqlKind::kQuotedName) {
        item.alias = Here().text;
        item.aliasWithoutAs = true;
        ++at_;
      }
    } else {
      CannotRead();
      return false;
    }
    items.push_back(std::move(item));
    if (!At(SqlKind::kComma)) return true;
    ++at_;
  }
}

std::nullopt_t SqlReader::Function(const SqlToken& name) {
  if (IsAggregate(name.text)) {
    return Note(
        "relalg has no aggregates (COUNT, SUM, AVG, MIN, MAX): its operators give "
        "rows, never a count or a sum");
  }
  return Note("relalg has no functions such as " + Quoted(name.text) +
              ": it compares and keeps values as they stand");
}

// After WHERE: the clauses relalg has no counterpart for.
bool SqlReader::NothingRelalgLacks() {
  if (AtWord("GROUP") || AtWord("HAVING")) {
    Note("relalg has no GROUP BY: its operators give rows, never groups or counts");
    return false;
  }
  if (AtWord("ORDER")) {
    Note(
        "relalg has no ORDER BY: rows come in the order its operators give them (project "
        "sorts them)");
    return false;
  }
  if (AtWord("LIMIT") || AtWord("OFFSET") || AtWord("FETCH")) {
    Note("relalg has no TOP or LIMIT: a query gives every row it keeps");
    return false;
  }
  return true;
}

}  // namespace sql_reading

std::optional<SqlReading> ReadSql(std::string_view query, const SqlTables& tables, size_t longest) {
  if (query.size() > longest) return std::nullopt;
  SqlReading reading;
  sql_reading::SqlReader reader(query, tables, longest, reading);
  if (!reader.LooksLikeSql(query)) return std::nullopt;
  reading.place = reader.FirstSelect();
  if (std::optional<std::string> prefix = reader.Statement()) reading.prefix = std::move(*prefix);
  return reading;
}
