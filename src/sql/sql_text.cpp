/*
 * Turns names, texts and pieces of a query into forms that can stand in an SQL script, and rejects
 * texts that cannot. Nothing is kept between calls except one constant word set. Utf8Length is the
 * base of the checks: IsUtf8 walks a text with it, CommentText uses it to find bytes to replace,
 * and CheckTextFor turns a failed check into an Untranslatable. Quoting and checking are separate
 * steps, so a caller that quotes a text has to check it too.
 */
#include "sql/sql_text.h"

#include <cstring>
#include <unordered_set>

namespace {

// How much of a query piece a comment quotes.
constexpr size_t kCommentBytes = 160;

// Words that some engine reserves, or reads as more than a name, in lower case: a name that is
// one of them is written in double quotes.
bool IsKeyword(std::string_view lower) {
  // Built on the first call and kept; the entries are views of string literals, so a lookup copies
  // nothing. The match is exact, so an argument with capitals is never found.
  static const std::unordered_set<std::string_view> keywords = {
      "abort", "action", "add", "after", "all", "alter", "always", "analyse", "analyze", "and",
      "any", "array", "as", "asc", "asymmetric", "attach", "authorization", "autoincrement",
      "before", "begin", "between", "bigint", "binary", "bit", "boolean", "both", "by",
      "cascade", "case", "cast", "char", "character", "check", "collate", "collation", "column",
      "commit", "concurrently", "conflict", "constraint", "create", "cross", "current",
      "current_catalog", "current_date", "current_role", "current_schema", "current_time",
      "current_timestamp", "current_user", "database", "date", "day", "dec", "decimal",
      "default", "deferrable", "deferred", "delete", "desc", "describe", "detach", "distinct",
      "do", "drop", "each", "else", "end", "escape", "except", "exclude", "exclusive", "exists",
      "explain", "extract", "fail", "false", "fetch", "filter", "first", "float", "following",
      "for", "foreign", "freeze", "from", "full", "generated", "glob", "grant", "group",
      "groups", "having", "hour", "if", "ignore", "ilike", "immediate", "in", "index",
      "indexed", "initially", "inner", "insert", "instead", "int", "integer", "intersect",
      "interval", "into", "is", "isnull", "join", "key", "last", "lateral", "leading", "left",
      "like", "limit", "localtime", "localtimestamp", "match", "materialized", "minute",
      "month", "national", "natural", "nchar", "no", "none", "not", "nothing", "notnull",
      "null", "nulls", "numeric", "of", "offset", "on", "only", "or", "order", "others",
      "outer", "over", "overlaps", "partition", "pivot", "placing", "plan", "position",
      "pragma", "preceding", "primary", "qualify", "query", "raise", "range", "real",
      "recursive", "references", "regexp", "reindex", "release", "rename", "replace",
      "restrict", "returning", "right", "rollback", "row", "rows", "savepoint", "second",
      "select", "session_user", "set", "setof", "similar", "smallint", "some", "struct",
      "symmetric", "table", "tablesample", "temp", "temporary", "text", "then", "ties", "time",
      "timestamp", "to", "trailing", "transaction", "treat", "trigger", "trim", "true",
      "unbounded", "union", "unique", "unpivot", "update", "user", "using", "vacuum", "values",
      "varchar", "variadic", "verbose", "view", "virtual", "when", "where", "window", "with",
      "within", "without", "year", "zone"};
  return keywords.contains(lower);
}

}  // namespace

std::string Lower(std::string_view text) {
  std::string lower(text);
  // Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 sequence pass through
  // untouched.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string Identifier(std::string_view name) {
  // An empty name or a leading digit rules out the bare form at once, and a capital does so in the
  // loop, since engines may fold the case of an unquoted name. So id_2 stays bare, while Id, 2nd
  // and order are quoted, and a"b becomes "a""b".
  bool bare = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    bare = bare && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  }
  // The keyword set is asked only once the name is known to be lower case, which is what IsKeyword
  // needs.
  if (bare && !IsKeyword(name)) return std::string(name);
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

// The caller must pass i < text.size(), as the lead byte is read before any length check.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  // The second byte's range is narrowed for four leads: E0 and F0 would otherwise admit overlong
  // forms, ED the surrogates, and F4 code points above U+10FFFF. For example, E0 80 80 fails
  // because 80 is below A0.
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Tested before the later bytes are read: a three-byte lead at i = 4 of a 5-byte text gives 7 >
  // 5, hence 0.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // A NUL byte passes here as valid, which is why CheckTextFor looks for it separately.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// True when every byte of `text` is ASCII and none is NUL: no further check is needed. One
// branch-free pass, since the tables' texts are checked before anything is written.
bool PlainAscii(std::string_view text) {
  unsigned char unusual = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Subtracting 1 as unsigned folds both tests into one: NUL wraps to a huge value and 0x80
    // becomes 0x7F, both flagged, while 0x7F becomes 0x7E and passes.
    unusual |= static_cast<unsigned char>((byte - 1u) >= 0x7Fu);
  }
  return unusual == 0;
}

// A piece of the query as a comment can hold it: one line, valid UTF-8, at most kCommentBytes.
std::string CommentText(std::string_view text) {
  std::string safe;
  for (size_t i = 0; i < text.size();) {
    // The limit is tested before a piece is added, so no sequence is cut in half: at 159 bytes a
    // four-byte one still goes in, making 163, and the dots follow if text is left.
    if (safe.size() >= kCommentBytes) {
      safe += "...";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A line break would end a "--" comment and leave the rest of the piece to be read as SQL.
    if (c < 0x20 || c == 0x7F) {
      safe += ' ';
      ++i;
      continue;
    }
    const size_t length = c < 0x80 ? 1 : Utf8Length(text, i);
    if (length == 0) {
      safe += '?';
      // Moves on by one byte only, so a valid sequence right after the bad byte is still kept.
      ++i;
      continue;
    }
    safe.append(text.substr(i, length));
    i += length;
  }
  return safe;
}

std::string_view DialectName(SqlDialect dialect) {
  switch (dialect) {
    case SqlDialect::kSqlite:
      return "sqlite";
    case SqlDialect::kPostgres:
      return "postgres";
    case SqlDialect::kDuckdb:
      return "duckdb";
    case SqlDialect::kStandard:
      return "standard";
  }
  return "";
}

void CheckTextFor(SqlDialect dialect, std::string_view text, std::string_view what) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
    throw Untranslatable(std::string(what) + " holds a NUL byte, which SQL texts cannot hold");
  }
  // For sqlite the NUL test above is the only one.
  if (dialect != SqlDialect::kSqlite && !IsUtf8(text)) {
    throw Untranslatable(std::string(what) + " is not UTF-8, which " +
                         std::string(DialectName(dialect)) +
                         " texts must be (the sqlite dialect keeps any bytes)");
  }
}

std::string QuotedLiteral(std::string_view text) {
  std::string literal = "'";
  // Backslashes and all other bytes are copied as they are; it's becomes 'it''s'.
  for (char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  literal += '\'';
  return literal;
}

std::optional<SqlDialect> DialectNamed(std::string_view name) {
  // The match is exact, so SQLite finds nothing. The spellings live in DialectName alone, but a
  // new dialect must be added to this list as well.
  for (SqlDialect dialect :
       {SqlDialect::kSqlite, SqlDialect::kPostgres, SqlDialect::kDuckdb, SqlDialect::kStandard}) {
    if (DialectName(dialect) == name) return dialect;
  }
  return std::nullopt;
}
