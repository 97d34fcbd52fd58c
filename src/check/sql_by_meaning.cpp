// SQL read as meant and written with the six operators (sql_by_meaning.h): the line's tokens
// from the query lexer, then one pass over them, with an explicit stack for the set operations
// between queries and one for the connectives of a condition.
#include "check/sql_by_meaning.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <set>

#include "check/finding.h"
#include "check/query_lexer.h"
#include "support/edit_distance.h"

namespace {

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

struct SqlToken {
  SqlKind kind;
  TextSpan span;
  std::string text;  // as written; a text's or quoted name's content without its quotes
};

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

bool IsComparisonByte(std::string_view text) {
  return text == "=" || text == "<" || text == ">" || text == "!";
}

// The signs of comparison written with two characters.
bool IsTwoByteSign(std::string_view text) {
  return text == "<>" || text == "<=" || text == ">=" || text == "!=" || text == "==";
}

constexpr size_t kNoClose = static_cast<size_t>(-1);

// Where the typographic quote that closes the one at `open` stands, or kNoClose when `open` is
// no opening quote of a text or nothing closes it.
size_t TypographicClose(std::string_view query, TextSpan open) {
  static constexpr std::string_view kOpening[] = {"\xE2\x80\x98", "\xE2\x80\x9C", "\xE2\x80\x9E",
                                                  "\xE2\x80\x9A", "\xC2\xAB"};  // ‘ “ „ ‚ «
  static constexpr std::string_view kClosing[] = {"\xE2\x80\x99", "\xE2\x80\x9D", "\xE2\x80\x9C",
                                                  "\xE2\x80\x98", "\xC2\xBB"};  // ’ ” “ ‘ »
  const std::string_view quote = query.substr(open.begin, open.size());
  if (std::find(std::begin(kOpening), std::end(kOpening), quote) == std::end(kOpening)) {
    return kNoClose;
  }
  size_t close = kNoClose;
  for (std::string_view closing : kClosing) {
    const size_t found = query.find(closing, open.end);
    if (found != std::string_view::npos && (close == kNoClose || found < close)) close = found;
  }
  return close;
}

// The line cut into SQL's tokens. Spaces separate tokens and are dropped.
std::vector<SqlToken> SqlTokens(std::string_view query) {
  std::vector<SqlToken> tokens;
  QueryLexer lexer(query, QuoteReading::kRelalg);
  for (QueryToken token; lexer.Next(token);) {
    const std::string_view text = query.substr(token.span.begin, token.span.size());
    const bool adjacent = !tokens.empty() && tokens.back().span.end == token.span.begin;
    switch (token.kind) {
      case TokenKind::kSpace:
        continue;
      case TokenKind::kName:
      case TokenKind::kKeyword:
        tokens.push_back({SqlKind::kWord, token.span, std::string(text)});
        continue;
      case TokenKind::kLiteral:
        if (adjacent && tokens.back().kind == SqlKind::kText) {  // 'it''s'
          tokens.back().text.append("'").append(text.substr(1, text.size() - 2));
          tokens.back().span.end = token.span.end;
        } else {
          tokens.push_back(
              {SqlKind::kText, token.span, std::string(text.substr(1, text.size() - 2))});
        }
        continue;
      case TokenKind::kComma:
        tokens.push_back({SqlKind::kComma, token.span, ","});
        continue;
      case TokenKind::kOpen:
        tokens.push_back({SqlKind::kOpen, token.span, "("});
        continue;
      case TokenKind::kClose:
        tokens.push_back({SqlKind::kClose, token.span, ")"});
        continue;
      default:
        break;
    }
    if (token.kind != TokenKind::kStray) {
      tokens.push_back({SqlKind::kOther, token.span, std::string(text)});
    } else if (text == ";") {
      tokens.push_back({SqlKind::kSemicolon, token.span, ";"});
    } else if (IsComparisonByte(text)) {
      if (adjacent && tokens.back().kind == SqlKind::kSign &&
          IsTwoByteSign(tokens.back().text + std::string(text))) {
        tokens.back().text += text;
        tokens.back().span.end = token.span.end;
      } else {
        tokens.push_back({SqlKind::kSign, token.span, std::string(text)});
      }
    } else if (text == "\xE2\x89\xA0" || text == "\xE2\x89\xA4" || text == "\xE2\x89\xA5") {
      const std::string_view sign = text == "\xE2\x89\xA0"   ? "<>"
                                    : text == "\xE2\x89\xA4" ? "<="
                                                             : ">=";
      tokens.push_back({SqlKind::kSign, token.span, std::string(sign)});
    } else if (const size_t close = TypographicClose(query, token.span); close != kNoClose) {
      // ‘scifi’, “scifi”, „scifi”: a text, as a document that the query was copied from wrote it.
      const size_t after = close + ReadCodePoint(query.substr(close)).size;
      tokens.push_back({SqlKind::kText, TextSpan(token.span.begin, after),
                        std::string(query.substr(token.span.end, close - token.span.end))});
      lexer.From(after);
    } else if (text == "\"" && query.find('"', token.span.end) != std::string_view::npos) {
      const size_t close = query.find('"', token.span.end);
      tokens.push_back({SqlKind::kQuotedName, TextSpan(token.span.begin, close + 1),
                        std::string(query.substr(token.span.end, close - token.span.end))});
      lexer.From(close + 1);
    } else {
      tokens.push_back({SqlKind::kOther, token.span, std::string(text)});
    }
  }
  tokens.push_back({SqlKind::kEnd, TextSpan(query.size(), query.size()), ""});
  return tokens;
}

// Words that end a piece (a column list, a table's alias, a condition) rather than belong to it.
constexpr std::string_view kClauseWords[] = {
    "SELECT",    "FROM",   "WHERE",  "JOIN",    "INNER", "CROSS", "LEFT",
    "RIGHT",     "FULL",   "OUTER",  "NATURAL", "ON",    "USING", "GROUP",
    "ORDER",     "HAVING", "LIMIT",  "OFFSET",  "FETCH", "UNION", "EXCEPT",
    "INTERSECT", "MINUS",  "WINDOW", "AS",      "AND",   "OR",    "NOT"};

bool IsClauseWord(std::string_view word) {
  return std::any_of(std::begin(kClauseWords), std::end(kClauseWords),
                     [&](std::string_view clause) { return SameWord(word, clause); });
}

// Words SQL keeps for itself, which name no table or column and are no alias.
constexpr std::string_view kReservedWords[] = {
    "LIKE",     "ILIKE",  "GLOB", "REGEXP", "SIMILAR", "IN",   "BETWEEN", "IS",   "NULL", "EXISTS",
    "DISTINCT", "ALL",    "ANY",  "SOME",   "CASE",    "WHEN", "THEN",    "ELSE", "END",  "BY",
    "TOP",      "VALUES", "INTO", "TABLE",  "ASC",     "DESC", "TRUE",    "FALSE"};

// Whether `token` can be an alias: a word of letters, digits and "_", not beginning with a
// digit, that SQL keeps for none of its own.
bool IsAlias(const SqlToken& token) {
  if (token.kind != SqlKind::kWord || token.text.empty() || IsClauseWord(token.text) ||
      std::isdigit(static_cast<unsigned char>(token.text.front()))) {
    return false;
  }
  const bool identifier = std::all_of(token.text.begin(), token.text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  });
  return identifier &&
         std::none_of(std::begin(kReservedWords), std::end(kReservedWords),
                      [&](std::string_view word) { return SameWord(token.text, word); });
}

// Words after which a condition has ended.
constexpr std::string_view kAfterCondition[] = {"JOIN",   "INNER",   "CROSS",     "LEFT",  "RIGHT",
                                                "FULL",   "NATURAL", "WHERE",     "GROUP", "ORDER",
                                                "HAVING", "LIMIT",   "OFFSET",    "FETCH", "UNION",
                                                "EXCEPT", "MINUS",   "INTERSECT", "WINDOW"};

bool EndsCondition(const SqlToken& token) {
  return token.kind == SqlKind::kWord &&
         std::any_of(std::begin(kAfterCondition), std::end(kAfterCondition),
                     [&](std::string_view word) { return SameWord(token.text, word); });
}

constexpr std::string_view kAggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX"};

// A whole number as relalg reads literals: optional sign, digits, within 32 bits.
bool IsWholeNumber(std::string_view word) {
  std::string_view digits = word;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    return false;
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && value <= INT32_MAX;
}

// Whether `word` reads as a number with a fraction or an exponent: 1.5, .5, 1e3.
bool IsOtherNumber(std::string_view word) {
  return !word.empty() && (std::isdigit(static_cast<unsigned char>(word.front())) ||
                           (word.size() > 1 && word.front() == '.' &&
                            std::isdigit(static_cast<unsigned char>(word[1]))));
}

// A name that can stand in a projection list or rename target and be read back as itself.
bool WritableName(std::string_view name) {
  return !name.empty() && !IsSpaceLike(name.front()) && !IsSpaceLike(name.back()) &&
         name.find_first_of(",()'") == std::string_view::npos;
}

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

const AttributeData& AttributeOf(const AttributeData& attribute) { return attribute; }
const AttributeData& AttributeOf(const AttributeData* attribute) { return *attribute; }

// The position in `among` of the attribute named `name`, or else of the one named so but for
// case; kNone when there is none, or several names differ from it only in case.
template <typename Attributes>
size_t OnlyNamed(const Attributes& among, std::string_view name) {
  size_t position = 0;
  for (const auto& element : among) {
    if (AttributeOf(element).name == name) return position;
    ++position;
  }
  size_t found = kNone;
  position = 0;
  for (const auto& element : among) {
    const std::string& candidate = AttributeOf(element).name;
    if (SameWord(candidate, name)) {
      if (found != kNone && AttributeOf(among[found]).name != candidate) return kNone;
      if (found == kNone) found = position;
    }
    ++position;
  }
  return found;
}

size_t CountNamed(const std::vector<std::string>& names, std::string_view name) {
  return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}
size_t CountNamed(const std::vector<const AttributeData*>& attributes, std::string_view name) {
  return static_cast<size_t>(
      std::count_if(attributes.begin(), attributes.end(),
                    [&](const AttributeData* a) { return a->name == name; }));
}
// How many attributes of the product a name alone can mean: those of that name but the merged.
size_t CountAlone(const Product& product, std::string_view name) {
  size_t count = 0;
  for (size_t i = 0; i < product.attributes.size(); ++i) {
    count += product.attributes[i]->name == name && !product.merged[i];
  }
  return count;
}

// The product of `tables`, each table's names that an earlier one has renamed apart: its name
// (or alias), "_", the name, and a number should that be taken too.
Product ProductOf(std::vector<FromTable>& tables) {
  Product product;
  std::set<std::string> taken;
  for (const FromTable& table : tables) {
    for (const AttributeData& attribute : *table.header) taken.insert(attribute.name);
  }
  for (FromTable& table : tables) {
    table.first = product.names.size();
    const std::string& prefix = table.alias.empty() ? table.name : table.alias;
    std::set<std::string_view> before(product.names.begin(), product.names.end());
    std::vector<std::string> names;
    for (const AttributeData& attribute : *table.header) {
      product.attributes.push_back(&attribute);
      product.merged.push_back(false);
      std::string name = attribute.name;
      if (before.contains(attribute.name)) {
        name = prefix + "_" + attribute.name;
        for (int n = 2; taken.contains(name); ++n) {
          name = prefix + "_" + attribute.name + std::to_string(n);
        }
        taken.insert(name);
        table.renamed = true;
      }
      names.push_back(std::move(name));
    }
    product.names.insert(product.names.end(), names.begin(), names.end());
  }
  return product;
}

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

std::string_view RelationOf(std::string_view sign) {
  if (sign == "=" || sign == "==") return "EQ";
  if (sign == "<>" || sign == "!=") return "NEQ";
  if (sign == "<") return "LT";
  if (sign == "<=") return "LTE";
  if (sign == ">") return "GT";
  if (sign == ">=") return "GTE";
  return {};
}

// The relation with its operands exchanged: a < b is b > a.
std::string_view Mirrored(std::string_view relation) {
  if (relation == "LT") return "GT";
  if (relation == "GT") return "LT";
  if (relation == "LTE") return "GTE";
  if (relation == "GTE") return "LTE";
  return relation;
}

std::string Applied(std::string_view keyword, std::string_view first, std::string_view second) {
  std::string text(keyword);
  text += "(";
  text += first;
  text += ",";
  text += second;
  text += ")";
  return text;
}

class SqlReader {
 public:
  SqlReader(std::string_view query, const SqlTables& tables, size_t longest, SqlReading& reading)
      : tokens_(SqlTokens(query)), tables_(tables), longest_(longest), reading_(reading) {}

  // Whether the line begins as SQL: SELECT first (or a slip of it, as "selct": the line is SQL
  // all the same, and writing the keyword right would only leave SQL), FROM after it. SELECT with
  // "(" after it is relalg's select, whatever follows.
  bool LooksLikeSql(std::string_view query) {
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

  TextSpan FirstSelect() const {
    return {tokens_[first_].span.begin, tokens_[afterFirst_ - 1].span.end};
  }

  // The whole line: queries joined by set operations, then an optional ";".
  std::optional<std::string> Statement() {
    std::optional<std::string> query = Compound();
    if (!query) return std::nullopt;
    while (At(SqlKind::kSemicolon)) ++at_;
    if (!At(SqlKind::kEnd)) return CannotRead();
    return query;
  }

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

  // Says how `clause` is written, once: at the end, or at position `at` of what is said so far.
  void Said(Clause clause, size_t at = static_cast<size_t>(-1)) {
    const std::string words(ClauseInWords(clause));
    if (std::find(reading_.clauses.begin(), reading_.clauses.end(), words) ==
        reading_.clauses.end()) {
      reading_.clauses.insert(reading_.clauses.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(at, reading_.clauses.size())),
                              words);
    }
  }
  std::nullopt_t Note(std::string note) {
    if (std::find(reading_.notes.begin(), reading_.notes.end(), note) == reading_.notes.end()) {
      reading_.notes.push_back(std::move(note));
    }
    return std::nullopt;
  }
  std::nullopt_t CannotRead() {
    const SqlToken& token = Here();
    if (token.kind == SqlKind::kEnd) return Note("the SQL ends before the query does");
    return Note("the SQL cannot be read as the six operators from " + Quoted(token.text) + " on");
  }
  // Whether `text`, a piece of the prefix form, is short enough; a note when it is not.
  bool Fits(const std::string& text) {
    if (text.size() <= longest_) return true;
    Note("the query in prefix form would be longer than the checker writes");
    return false;
  }

  // Queries joined by UNION, EXCEPT, MINUS and INTERSECT (which binds closer), left to right,
  // in parentheses or not: a stack of the operations not yet applied and one of their operands.
  std::optional<std::string> Compound() {
    enum class SetOperation : uint8_t { kParenthesis, kUnion, kMinus, kIntersect };
    auto binding = [](SetOperation operation) {
      return operation == SetOperation::kIntersect     ? 2
             : operation == SetOperation::kParenthesis ? 0
                                                       : 1;
    };
    std::vector<SetOperation> operations;
    std::vector<std::string> operands;
    auto apply = [&] {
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
      return Fits(first);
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
      SetOperation operation;
      if (AtWord("UNION")) {
        operation = SetOperation::kUnion;
        Said(Clause::kUnion);
      } else if (AtWord("EXCEPT") || AtWord("MINUS")) {
        operation = SetOperation::kMinus;
        Said(AtWord("EXCEPT") ? Clause::kExcept : Clause::kMinus);
      } else if (AtWord("INTERSECT")) {
        operation = SetOperation::kIntersect;
        Said(Clause::kIntersect);
      } else {
        break;
      }
      ++at_;
      if (AtWord("ALL")) {
        return Note("relalg's union, minus and intersection keep each row once: there is no " +
                    Quoted("ALL"));
      }
      Take("DISTINCT");
      while (!operations.empty() && binding(operations.back()) >= binding(operation)) {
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
  std::optional<std::string> Query() {
    at_ = at_ == first_ ? afterFirst_ : at_ + 1;        // SELECT
    const size_t saidBefore = reading_.clauses.size();  // where the column list is said
    sharedRead_ = false;
    const bool distinct = Take("DISTINCT");
    Take("ALL");
    if (AtWord("TOP")) return Note("relalg has no TOP or LIMIT: a query gives every row it keeps");
    std::vector<SelectItem> items;
    if (!SelectList(items)) return std::nullopt;
    if (!Take("FROM")) {
      if (At(SqlKind::kEnd)) return Note("a query of relalg reads a table: this SQL has no FROM");
      return CannotRead();
    }
    std::vector<FromTable> tables;
    std::vector<std::pair<size_t, size_t>> conditions;  // token ranges of ON and WHERE
    if (!FromList(tables, conditions)) return std::nullopt;
    if (Take("WHERE")) {
      Said(Clause::kWhere);
      const size_t begin = at_;
      SkipCondition();
      if (at_ == begin) return CannotRead();
      conditions.emplace_back(begin, at_);
    }
    if (!NothingRelalgLacks()) return std::nullopt;
    const size_t end = at_;
    Product header = ProductOf(tables);
    std::vector<std::string> parts;
    if (!JoinedOn(tables, header, parts)) return std::nullopt;
    for (const auto& [begin, last] : conditions) {
      at_ = begin;
      std::optional<std::string> part = Condition(last, tables, header);
      if (!part) return std::nullopt;
      parts.push_back(std::move(*part));
    }
    // AND takes two conditions: AND(c1,AND(c2,c3)).
    std::string condition;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
      condition = condition.empty() ? *part : Applied("AND", *part, condition);
      if (!Fits(condition)) return std::nullopt;
    }
    at_ = end;
    std::vector<std::string> names, given;
    if (!Columns(items, tables, header, names, given)) return std::nullopt;
    const bool projected = names != header.names || distinct;
    if (projected && !Projectable(names, header)) return std::nullopt;
    // Only now is it known whether the query reads a name that two tables share.
    std::string query = tables.front().name;
    for (size_t i = 1; i < tables.size(); ++i) {
      std::optional<std::string> table =
          sharedRead_ && tables[i].renamed ? Renaming(tables[i], header) : tables[i].name;
      if (!table) return std::nullopt;
      query = "product(" + query + ", " + *table + ")";
    }
    if (!condition.empty()) query = "select(" + query + ", " + condition + ")";
    if (tables.size() == 1 && condition.empty() && !projected && given == names) {
      Said(Clause::kTableAlone);
    }
    if (projected) {
      Said(Clause::kColumns, saidBefore);
      query = "project(" + query;
      for (const std::string& name : names) query += ", " + name;
      query += ")";
      Note(distinct ? "project keeps each distinct row once, so DISTINCT needs no word of its own"
                    : "project keeps each distinct row once, as SELECT DISTINCT does");
    }
    if (!Fits(query)) return std::nullopt;
    if (given == names) return query;
    Said(Clause::kAs);
    return Renamed(query, given, tables.front().alias);
  }

  // Whether `names` can be written as a projection list that reads each as meant: no name that
  // cannot stand in a list, none that two attributes of the product have.
  bool Projectable(const std::vector<std::string>& names, const Product& header) {
    for (const std::string& name : names) {
      if (!WritableName(name) || CountNamed(header.names, name) != 1) {
        Note(Quoted(name) + " cannot be named alone in a projection of relalg");
        return false;
      }
      // A name a rename gives, or one that tables share: the renames must be written.
      if (CountNamed(header.attributes, name) != 1) sharedRead_ = true;
    }
    return true;
  }

  // The rename that gives a table's attributes the names they have in the product.
  std::optional<std::string> Renaming(const FromTable& table, const Product& product) {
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

  static std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
      text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
      text += names[i];
    }
    return text;
  }

  // The SELECT list, up to FROM.
  bool SelectList(std::vector<SelectItem>& items) {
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

  std::nullopt_t Function(const SqlToken& name) {
    const bool aggregate =
        std::any_of(std::begin(kAggregates), std::end(kAggregates),
                    [&](std::string_view word) { return SameWord(name.text, word); });
    if (aggregate) {
      return Note(
          "relalg has no aggregates (COUNT, SUM, AVG, MIN, MAX): its operators give "
          "rows, never a count or a sum");
    }
    return Note("relalg has no functions such as " + Quoted(name.text) +
                ": it compares and keeps values as they stand");
  }

  // FROM's tables, joined by commas and JOINs; the ranges of ON's conditions.
  bool FromList(std::vector<FromTable>& tables,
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
  bool UsingList(std::vector<std::string>& names) {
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
  bool JoinedOn(const std::vector<FromTable>& tables, Product& product,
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
        const bool once =
            later != kNone && (*table.header)[later].name == name &&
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
  bool Table(std::vector<FromTable>& tables) {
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
  std::optional<size_t> TableNamed(std::string_view word) const {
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

  // Past a condition: up to a word that begins another clause, a "," or ")" outside its
  // parentheses, a ";" or the end.
  void SkipCondition() {
    int depth = 0;
    for (;; ++at_) {
      const SqlToken& token = Here();
      if (token.kind == SqlKind::kEnd || token.kind == SqlKind::kSemicolon) return;
      if (token.kind == SqlKind::kOpen) ++depth;
      if (token.kind == SqlKind::kClose && --depth < 0) return;
      if (depth == 0 && (token.kind == SqlKind::kComma || EndsCondition(token))) return;
    }
  }

  // After WHERE: the clauses relalg has no counterpart for.
  bool NothingRelalgLacks() {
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

  // The condition in tokens [at_, end), in prefix form: a stack of the connectives not yet
  // applied (NOT binds closest, then AND, then OR; AND and OR nest to the right, as
  // AND(a,AND(b,c))) and one of the conditions they join.
  std::optional<std::string> Condition(size_t end, const std::vector<FromTable>& tables,
                                       const Product& header) {
    enum class Connective : uint8_t { kParenthesis, kOr, kAnd, kNot };
    std::vector<Connective> connectives;
    std::vector<std::string> parts;
    auto apply = [&] {
      const Connective connective = connectives.back();
      connectives.pop_back();
      if (connective == Connective::kNot) {
        parts.back() = "NOT(" + parts.back() + ")";
      } else {
        std::string second = std::move(parts.back());
        parts.pop_back();
        parts.back() = Applied(connective == Connective::kAnd ? "AND" : "OR", parts.back(), second);
      }
      return Fits(parts.back());
    };
    bool conditionNext = true;
    while (at_ < end) {
      if (conditionNext) {
        if (Take("NOT")) {
          connectives.push_back(Connective::kNot);
        } else if (At(SqlKind::kOpen)) {
          if (Is(tokens_[at_ + 1], "SELECT")) {
            return Note(
                "relalg has no subqueries: a query inside another is written as an "
                "operator's argument");
          }
          connectives.push_back(Connective::kParenthesis);
          ++at_;
        } else if (AtWord("EXISTS")) {
          return Note(
              "relalg has no subqueries: a query inside another is written as an "
              "operator's argument");
        } else {
          std::optional<std::string> comparison = Comparison(tables, header);
          if (!comparison) return std::nullopt;
          parts.push_back(std::move(*comparison));
          conditionNext = false;
        }
        continue;
      }
      if (At(SqlKind::kClose)) {
        while (!connectives.empty() && connectives.back() != Connective::kParenthesis) {
          if (!apply()) return std::nullopt;
        }
        if (connectives.empty()) return CannotRead();
        connectives.pop_back();
        ++at_;
        continue;
      }
      const Connective connective = AtWord("AND")  ? Connective::kAnd
                                    : AtWord("OR") ? Connective::kOr
                                                   : Connective::kParenthesis;
      if (connective == Connective::kParenthesis) return CannotRead();
      ++at_;
      // Right to left: only what binds closer is applied now.
      while (!connectives.empty() && connectives.back() > connective) {
        if (!apply()) return std::nullopt;
      }
      connectives.push_back(connective);
      conditionNext = true;
    }
    if (conditionNext || at_ != end) return CannotRead();
    while (!connectives.empty()) {
      if (connectives.back() == Connective::kParenthesis) return CannotRead();
      if (!apply()) return std::nullopt;
    }
    return std::move(parts.back());
  }

  // One comparison: a sign between two operands, IN (...) or BETWEEN ... AND ...; or one
  // written in relalg's own form already, EQ(a,b).
  std::optional<std::string> Comparison(const std::vector<FromTable>& tables,
                                        const Product& header) {
    static constexpr std::string_view kRelations[] = {"EQ", "NEQ", "LT", "LTE", "GT", "GTE"};
    const std::string& keyword = Here().text;
    if (Here().kind == SqlKind::kWord && tokens_[at_ + 1].kind == SqlKind::kOpen &&
        std::find(std::begin(kRelations), std::end(kRelations), keyword) != std::end(kRelations)) {
      at_ += 2;
      std::optional<Operand> left = ReadOperand(tables, header);
      if (!left) return std::nullopt;
      if (!At(SqlKind::kComma)) return CannotRead();
      ++at_;
      std::optional<Operand> right = ReadOperand(tables, header);
      if (!right) return std::nullopt;
      if (!At(SqlKind::kClose)) return CannotRead();
      ++at_;
      return Compared(*left, keyword, *right);
    }
    std::optional<Operand> left = ReadOperand(tables, header);
    if (!left) return std::nullopt;
    if (At(SqlKind::kSign)) {
      const std::string_view relation = RelationOf(Here().text);
      if (relation.empty()) return CannotRead();
      ++at_;
      std::optional<Operand> right = ReadOperand(tables, header);
      if (!right) return std::nullopt;
      return Compared(*left, relation, *right);
    }
    const bool negated = Take("NOT");
    std::optional<std::string> comparison;
    if (Take("IN")) {
      comparison = InList(*left, tables, header);
    } else if (Take("BETWEEN")) {
      comparison = Between(*left, tables, header);
    } else if (AtWord("LIKE") || AtWord("ILIKE") || AtWord("GLOB") || AtWord("REGEXP") ||
               AtWord("SIMILAR")) {
      return Note(
          "relalg has no LIKE: a condition compares whole values, with EQ, NEQ, LT, "
          "LTE, GT or GTE");
    } else if (AtWord("IS")) {
      return Note("relalg has no NULL: every cell holds a number or a text");
    } else {
      return CannotRead();
    }
    if (!comparison) return std::nullopt;
    return negated ? "NOT(" + *comparison + ")" : *comparison;
  }

  // x IN (a, b, c): OR(EQ(x,a),OR(EQ(x,b),EQ(x,c))), since OR takes two conditions.
  std::optional<std::string> InList(const Operand& left, const std::vector<FromTable>& tables,
                                    const Product& header) {
    if (!At(SqlKind::kOpen)) return CannotRead();
    ++at_;
    if (AtWord("SELECT")) {
      return Note(
          "relalg has no subqueries: a query inside another is written as an "
          "operator's argument");
    }
    std::vector<std::string> equal;
    while (true) {
      std::optional<Operand> value = ReadOperand(tables, header);
      if (!value) return std::nullopt;
      std::optional<std::string> comparison = Compared(left, "EQ", *value);
      if (!comparison) return std::nullopt;
      equal.push_back(std::move(*comparison));
      if (At(SqlKind::kClose)) break;
      if (!At(SqlKind::kComma)) return CannotRead();
      ++at_;
    }
    ++at_;
    std::string nested = std::move(equal.back());
    for (size_t i = equal.size() - 1; i-- > 0;) {
      nested = Applied("OR", equal[i], nested);
      if (!Fits(nested)) return std::nullopt;
    }
    return nested;
  }

  // x BETWEEN a AND b: AND(GTE(x,a),LTE(x,b)).
  std::optional<std::string> Between(const Operand& left, const std::vector<FromTable>& tables,
                                     const Product& header) {
    std::optional<Operand> low = ReadOperand(tables, header);
    if (!low || !Take("AND")) return low ? CannotRead() : std::nullopt;
    std::optional<Operand> high = ReadOperand(tables, header);
    if (!high) return std::nullopt;
    std::optional<std::string> atLeast = Compared(left, "GTE", *low);
    std::optional<std::string> atMost = Compared(left, "LTE", *high);
    if (!atLeast || !atMost) return std::nullopt;
    return Applied("AND", *atLeast, *atMost);
  }

  // An operand: a column, a whole number or a text.
  std::optional<Operand> ReadOperand(const std::vector<FromTable>& tables, const Product& header) {
    const SqlToken& token = Here();
    if (token.kind == SqlKind::kText) {
      ++at_;
      return Operand{Operand::Kind::kText, token.text};
    }
    if (token.kind == SqlKind::kQuotedName) {
      ++at_;
      // "genre" is a column in SQL, and a text in the dialects that take double quotes so.
      if (std::optional<Column> attribute = Attribute(token.text, tables, header, false)) {
        return Operand{Operand::Kind::kAttribute, attribute->name, attribute->numeric};
      }
      return Operand{Operand::Kind::kText, token.text};
    }
    if (token.kind != SqlKind::kWord || IsClauseWord(token.text)) {
      CannotRead();
      return std::nullopt;
    }
    if (tokens_[at_ + 1].kind == SqlKind::kOpen) {
      Function(token);
      return std::nullopt;
    }
    if (IsWholeNumber(token.text)) {
      ++at_;
      std::string number = token.text;
      if (number.front() == '+') number.erase(0, 1);
      return Operand{Operand::Kind::kNumber, number};
    }
    if (IsOtherNumber(token.text)) {
      Note("relalg's numbers are whole: " + Quoted(token.text) + " has no counterpart");
      return std::nullopt;
    }
    if (SameWord(token.text, "NULL")) {
      Note("relalg has no NULL: every cell holds a number or a text");
      return std::nullopt;
    }
    std::optional<Column> attribute = Attribute(token.text, tables, header, true);
    if (!attribute) return std::nullopt;
    ++at_;
    return Operand{Operand::Kind::kAttribute, attribute->name, attribute->numeric};
  }

  // The attribute a column names: itself, or T.column where T is a table (or its alias) of
  // FROM; by its exact name, or the one name equal to it but for case. A column alone only where
  // no other table of FROM has its name, as SQL reads it; the column as the product names it,
  // only where no other attribute of the product has that name, since relalg reads the first of
  // a name in a condition and the last in a projection. With `say`, a note when there is none.
  std::optional<Column> Attribute(std::string_view column, const std::vector<FromTable>& tables,
                                  const Product& header, bool say) {
    auto unique = [&](size_t position) -> std::optional<Column> {
      const std::string& name = header.names[position];
      if (CountNamed(header.names, name) == 1) {
        sharedRead_ = sharedRead_ || CountNamed(header.attributes, name) != 1;
        return Column{name, header.attributes[position]->IsNumeric()};
      }
      if (say) {
        Note(Quoted(name) + " is the name of more than one attribute of the product: " +
             "relalg tells them apart only after a rename");
      }
      return std::nullopt;
    };
    if (const size_t position = OnlyNamed(header.attributes, column); position != kNone) {
      const std::string& name = header.attributes[position]->name;
      if (name == column || column.find('.') == std::string_view::npos) {
        if (CountAlone(header, name) == 1) return unique(position);
        if (say) {
          Note(Quoted(name) + " is an attribute of more than one table of FROM: write which, as " +
               "in T." + name);
        }
        return std::nullopt;
      }
    }
    const size_t dot = column.find('.');
    if (dot != std::string_view::npos) {
      const std::string_view qualifier = column.substr(0, dot), name = column.substr(dot + 1);
      const FromTable* table = nullptr;
      for (const FromTable& from : tables) {
        const bool named = from.alias.empty()
                               ? SameWord(from.name, qualifier)
                               : SameWord(from.alias, qualifier) || SameWord(from.name, qualifier);
        if (!named) continue;
        if (table != nullptr) {
          if (say) Note(Quoted(qualifier) + " names more than one table of the FROM clause");
          return std::nullopt;
        }
        table = &from;
      }
      if (table != nullptr) {
        if (const size_t position = OnlyNamed(*table->header, name); position != kNone) {
          return unique(table->first + position);
        }
      }
    }
    if (say) {
      std::string names;
      for (const FromTable& table : tables) names += (names.empty() ? "" : " or ") + table.name;
      Note(Quoted(column) + " names no attribute of " + names);
    }
    return std::nullopt;
  }

  // A comparison written in prefix form, the attribute first: a text literal in its quotes, a
  // number as it is; a number written as a text is a number for a numeric attribute.
  std::optional<std::string> Compared(Operand left, std::string_view relation, Operand right) {
    using Kind = Operand::Kind;
    if (left.kind != Kind::kAttribute && right.kind != Kind::kAttribute) {
      return Note(
          "relalg compares an attribute with a literal or with another attribute, "
          "never two literals");
    }
    if (left.kind != Kind::kAttribute) {
      std::swap(left, right);
      relation = Mirrored(relation);
    }
    std::string operand;
    if (right.kind == Kind::kAttribute) {
      if (left.numeric != right.numeric) {
        return Note(Quoted(left.text) + " and " + Quoted(right.text) +
                    " are of different kinds: relalg compares a number with a number, a text "
                    "with a text");
      }
      operand = right.text;
    } else if (left.numeric) {
      if (right.kind == Kind::kText && !IsWholeNumber(right.text)) {
        return Note(Quoted(left.text) + " is a number, and " + Quoted(right.text) + " is not one");
      }
      operand = right.text;
      if (operand.front() == '+') operand.erase(0, 1);
    } else {
      if (right.kind == Kind::kNumber) {
        return Note(Quoted(left.text) + " is a text: a text literal is written in quotes");
      }
      if (right.text.find('\'') != std::string::npos) {
        return Note("a text with a quote inside cannot be written as a literal of relalg");
      }
      operand = "'" + right.text + "'";
    }
    return Applied(relation, left.text, operand);
  }

  // The attributes the SELECT list names (`names`) and the names it gives them (`given`: its
  // aliases, or the names themselves); false with a note when one cannot be read.
  bool Columns(const std::vector<SelectItem>& items, const std::vector<FromTable>& tables,
               const Product& header, std::vector<std::string>& names,
               std::vector<std::string>& given) {
    for (const SelectItem& item : items) {
      if (item.column != nullptr) {
        std::optional<Column> attribute = Attribute(item.column->text, tables, header, true);
        if (!attribute) return false;
        if (item.aliasWithoutAs && Attribute(item.alias, tables, header, false)) {
          // SELECT title year: SQL reads year as title's new name; a comma was likely meant.
          Note(Quoted(item.alias) + " after " + Quoted(item.column->text) +
               " is its new name in SQL: a comma between them was probably meant");
          return false;
        }
        names.push_back(attribute->name);
        given.push_back(item.alias.empty() ? attribute->name : item.alias);
        continue;
      }
      // * or T.*: every attribute of the product, or of T.
      const FromTable* only = nullptr;
      if (!item.table.empty()) {
        for (const FromTable& table : tables) {
          const bool named = (!table.alias.empty() && SameWord(table.alias, item.table)) ||
                             SameWord(table.name, item.table);
          if (!named) continue;
          if (only != nullptr) {
            Note(Quoted(item.table) + " names more than one table of the FROM clause");
            return false;
          }
          only = &table;
        }
        if (only == nullptr) {
          Note(Quoted(item.table + ".*") + " names no table of the FROM clause");
          return false;
        }
      }
      for (const FromTable& table : tables) {
        if (only != nullptr && &table != only) continue;
        for (size_t i = 0; i < table.header->size(); ++i) {
          // SELECT * of a natural join has each name joined on once; T.* has all of T's.
          if (only == nullptr && header.merged[table.first + i]) continue;
          names.push_back(header.names[table.first + i]);
          given.push_back(header.names[table.first + i]);
        }
      }
    }
    return true;
  }

  // rename(query, NAME(given...)): every attribute gets its name, in order, and the table the
  // name FROM gave it, `name`; a note with the form when FROM gave none.
  std::optional<std::string> Renamed(const std::string& query,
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

}  // namespace

std::optional<SqlReading> ReadSql(std::string_view query, const SqlTables& tables, size_t longest) {
  if (query.size() > longest) return std::nullopt;
  SqlReading reading;
  SqlReader reader(query, tables, longest, reading);
  if (!reader.LooksLikeSql(query)) return std::nullopt;
  reading.place = reader.FirstSelect();
  if (std::optional<std::string> prefix = reader.Statement()) reading.prefix = std::move(*prefix);
  return reading;
}
