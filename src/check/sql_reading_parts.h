// What the pieces of the SQL reader share; sql_by_meaning.h is its one interface. The reader is
// one pass over the line's SQL tokens, and its members are kept by concern:
//   sql_tokens.cpp       the line cut into SQL's tokens, and the classes of words
//   sql_names.cpp        the product of FROM's tables, and the attributes a column names
//   sql_from.cpp         FROM: its tables, aliases and joins
//   sql_conditions.cpp   ON's and WHERE's conditions, comparison by comparison
//   sql_prefix_form.cpp  the query written with the six operators
//   sql_by_meaning.cpp   the statement: set operations between queries, and one query's clauses
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/text_span.h"
#include "tables/table_header.h"

// The interface's own types; its files include sql_by_meaning.h, and this header does not, so
// that the interface and its pieces include each other in one direction only.
struct SqlTables;
struct SqlReading;

namespace sql_reading {

// What a token of SQL is; words are told apart by their text, as keywords of any case.
enum class SqlKind : uint8_t {
  kWord,        // a name, a keyword or a number
  kText,        // '...', with '' inside read as one quote
  kQuotedName,  // "...": a column, or a text as some SQL dialects read it
  kComma,
  kOpen,
  kClose,
  kSign,  // a comparison: "=", "<>", "<=", ... (≠ ≤ ≥ spelled so)
  kSemicolon,
  kOther,  // anything else: an unclosed quote, a stray sign
  kEnd,
};

// One token of the line, with its place in it.
struct SqlToken {
  SqlKind kind;
  TextSpan span;
  std::string text;  // as written; a text's or quoted name's content without its quotes
};

// Whether two words are the same but for case, as SQL reads its keywords.
bool SameWord(std::string_view a, std::string_view b);

// The line cut into SQL's tokens, ending with one of kind kEnd. Spaces separate tokens and are
// dropped.
std::vector<SqlToken> SqlTokens(std::string_view query);

// Whether `word` ends a piece (a column list, a table's alias, a condition) rather than belongs
// to it.
bool IsClauseWord(std::string_view word);
// Whether `token` can be an alias: a word of letters, digits and "_", not beginning with a
// digit, that SQL keeps for none of its own.
bool IsAlias(const SqlToken& token);
// Whether `token` is a word after which a condition has ended.
bool EndsCondition(const SqlToken& token);
// Whether `word` names one of SQL's aggregates, COUNT and its kin.
bool IsAggregate(std::string_view word);
// A whole number as relalg reads literals: optional sign, digits, within 32 bits.
bool IsWholeNumber(std::string_view word);
// Whether `word` reads as a number with a fraction or an exponent: 1.5, .5, 1e3.
bool IsOtherNumber(std::string_view word);
// A name that can stand in a projection list or rename target and be read back as itself.
bool WritableName(std::string_view name);

// One table of a FROM clause.
struct FromTable {
  std::string name;   // as the file spells it
  std::string alias;  // as written; empty without one
  const TableHeader* header = nullptr;
  size_t first = 0;      // where its attributes begin in the product
  bool renamed = false;  // its attributes renamed apart from those of a table before it
  // NATURAL JOIN T, JOIN T USING (...): the join is on the names it shares with the tables
  // before it (`natural`), or on the names listed (`joinedOn`, as written).
  bool natural = false;
  std::vector<std::string> joinedOn;
};

// The product of FROM's tables: its attributes as the tables declare them, and the names they
// have in the product once each table's names that an earlier table has are renamed apart
// (FROM Member m1, Member m2: m2's mid is m2_mid).
struct Product {
  std::vector<const AttributeData*> attributes;
  std::vector<std::string> names;
  // The later copy of a name a natural join or USING joins on: equal to the earlier one in every
  // row, it is left out of * and never read by its name alone, as in SQL.
  std::vector<bool> merged;
};

constexpr size_t kNone = static_cast<size_t>(-1);

// The position in `among` of the attribute named `name`, or else of the one named so but for
// case; kNone when there is none, or several names differ from it only in case.
size_t OnlyNamed(const TableHeader& among, std::string_view name);
size_t OnlyNamed(const std::vector<const AttributeData*>& among, std::string_view name);
// How many of `names` (or of the attributes' names) are `name`.
size_t CountNamed(const std::vector<std::string>& names, std::string_view name);
size_t CountNamed(const std::vector<const AttributeData*>& attributes, std::string_view name);
// How many attributes of the product a name alone can mean: those of that name but the merged.
size_t CountAlone(const Product& product, std::string_view name);
// The product of `tables`, each table's names that an earlier one has renamed apart: its name
// (or alias), "_", the name, and a number should that be taken too.
Product ProductOf(std::vector<FromTable>& tables);

// An attribute as the product names it, and its kind.
struct Column {
  std::string name;
  bool numeric;
};

// A column of the SELECT list, as written, with the name it is given.
struct SelectItem {
  const SqlToken* column = nullptr;  // nullptr for * and T.*
  std::string table;                 // T of T.*
  std::string alias;                 // the new name; empty without one
  bool aliasWithoutAs = false;
};

// An operand of a comparison.
struct Operand {
  enum class Kind : uint8_t { kAttribute, kNumber, kText } kind;
  std::string text;      // the attribute's name, the number, the text without quotes
  bool numeric = false;  // for an attribute
};

// The clauses whose counterpart the reading names, each once (SqlReading::clauses).
enum class Clause : uint8_t {
  kTableAlone,
  kFromList,
  kCrossJoin,
  kJoinOn,
  kNaturalJoin,
  kWhere,
  kColumns,
  kAs,
  kUnion,
  kExcept,
  kMinus,
  kIntersect
};

// One SELECT ... FROM ... WHERE ..., as read: what its prefix form is written from.
struct SelectQuery {
  std::vector<FromTable> tables;
  Product header;
  std::string condition;           // ON's and WHERE's, in prefix form; empty without any
  std::vector<std::string> names;  // the attributes the SELECT list names
  std::vector<std::string> given;  // the names it gives them: its aliases, or the names
  bool distinct = false;
  bool projected = false;  // the SELECT list keeps other attributes than the product's, or DISTINCT
  size_t saidBefore = 0;   // where among the clauses said the column list is said
};

// keyword(first,second), as relalg writes a comparison or a connective.
std::string Applied(std::string_view keyword, std::string_view first, std::string_view second);

// The reader of one line: a cursor over its tokens, and what it has said of them so far.
class SqlReader {
 public:
  SqlReader(std::string_view query, const SqlTables& tables, size_t longest, SqlReading& reading);

  // Whether the line begins as SQL: SELECT first (or a slip of it), FROM after it.
  bool LooksLikeSql(std::string_view query);
  TextSpan FirstSelect() const;
  // The whole line: queries joined by set operations, then an optional ";".
  std::optional<std::string> Statement();

 private:
  static bool Is(const SqlToken& token, std::string_view word) {
    return token.kind == SqlKind::kWord && SameWord(token.text, word);
  }
  bool At(SqlKind kind) const { return tokens_[at_].kind == kind; }
  bool AtWord(std::string_view word) const { return Is(tokens_[at_], word); }
  bool Take(std::string_view word) {
    if (!AtWord(word)) return false;
    ++at_;
    return true;
  }
  const SqlToken& Here() const { return tokens_[at_]; }

  // What is said of the reading (sql_by_meaning.cpp).
  void Said(Clause clause, size_t at = static_cast<size_t>(-1));
  std::nullopt_t Note(std::string note);
  std::nullopt_t CannotRead();
  bool Fits(const std::string& text);

  // The statement and one query's clauses (sql_by_meaning.cpp).
  std::optional<std::string> Compound();
  std::optional<std::string> Query();
  bool SelectList(std::vector<SelectItem>& items);
  std::nullopt_t Function(const SqlToken& name);
  bool NothingRelalgLacks();

  // FROM (sql_from.cpp).
  bool FromList(std::vector<FromTable>& tables, std::vector<std::pair<size_t, size_t>>& conditions);
  bool UsingList(std::vector<std::string>& names);
  bool JoinedOn(const std::vector<FromTable>& tables, Product& product,
                std::vector<std::string>& equal);
  bool Table(std::vector<FromTable>& tables);
  std::optional<size_t> TableNamed(std::string_view word) const;

  // Names (sql_names.cpp).
  std::optional<Column> Attribute(std::string_view column, const std::vector<FromTable>& tables,
                                  const Product& header, bool say);
  bool Columns(const std::vector<SelectItem>& items, const std::vector<FromTable>& tables,
               const Product& header, std::vector<std::string>& names,
               std::vector<std::string>& given);
  bool Projectable(const std::vector<std::string>& names, const Product& header);

  // Conditions (sql_conditions.cpp).
  void SkipCondition();
  bool Conditions(const std::vector<std::pair<size_t, size_t>>& ranges, SelectQuery& query);
  std::optional<std::string> Condition(size_t end, const std::vector<FromTable>& tables,
                                       const Product& header);
  std::optional<std::string> Comparison(const std::vector<FromTable>& tables,
                                        const Product& header);
  std::optional<std::string> InList(const Operand& left, const std::vector<FromTable>& tables,
                                    const Product& header);
  std::optional<std::string> Between(const Operand& left, const std::vector<FromTable>& tables,
                                     const Product& header);
  std::optional<Operand> ReadOperand(const std::vector<FromTable>& tables, const Product& header);
  std::optional<std::string> Compared(Operand left, std::string_view relation, Operand right);

  // The prefix form (sql_prefix_form.cpp).
  std::optional<std::string> Written(const SelectQuery& query);
  std::optional<std::string> Renaming(const FromTable& table, const Product& product);
  std::optional<std::string> Renamed(const std::string& query,
                                     const std::vector<std::string>& given,
                                     const std::string& name);

  std::vector<SqlToken> tokens_;
  size_t first_ = 0;       // the first SELECT, as LooksLikeSql found it
  size_t afterFirst_ = 0;  // the token after it
  // Whether the query being read names an attribute whose name two of its tables share: then
  // the later tables' shared names are renamed apart.
  bool sharedRead_ = false;
  const SqlTables& tables_;
  size_t longest_;
  SqlReading& reading_;
  size_t at_ = 0;
};

}  // namespace sql_reading
