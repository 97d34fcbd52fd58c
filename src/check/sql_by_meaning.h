// A query written in SQL, read as a student who knows SQL means it, and written with the six
// operators: SELECT ... FROM ... WHERE ... is a projection of a selection of a product.
//
// relalg reads a line such as SELECT title FROM Film WHERE genre = 'scifi' as an operator it
// does not know, or as a table no file holds. Read as SQL instead, every piece of such a query
// that has a certain counterpart is written in prefix form:
//   SELECT [DISTINCT] * | item, ...      an item: a column or T.column, [AS] alias; or T.*
//   FROM T [[AS] alias], ...              also [INNER] JOIN T ON condition, CROSS JOIN T,
//                                         NATURAL JOIN T, JOIN T USING (names)
//   WHERE condition                       =, ==, <>, !=, <, <=, >, >= (and ≠ ≤ ≥), AND, OR,
//                                         NOT, parentheses, [NOT] IN (v, ...),
//                                         [NOT] BETWEEN a AND b, EQ(a,b) and its kin;
//                                         texts in '...' or in a document's quotes (‘...’)
//   ... UNION | EXCEPT | MINUS | INTERSECT ...   between two such queries, in parentheses or not
// and a ";" at the end. Keywords are read in any case; a table or a column is the one the file
// names so, or the one name that differs from it only in case. relalg tells attributes apart by
// name alone, so where the query reads a name that two of its tables have (T.column, or
// t.column after FROM T t), the later table's shared names are renamed apart (m2.mid after
// FROM Member m1, Member m2 is m2_mid, of rename(Member, m2(m2_mid, ...))); a column alone that
// two tables have is ambiguous, as in SQL. What relalg has no counterpart for (aggregates,
// GROUP BY, ORDER BY, LIKE, NULL, outer joins, subqueries) is named in a note, with no prefix
// form.
//
// The reader only reads and writes text, with loops over the tokens and explicit stacks; whether
// the query it writes runs is for the caller to prove.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/text_span.h"
#include "tables/table_header.h"

// The file's tables, by name (the first of a name is the one relalg reads).
struct SqlTables {
  const std::vector<std::string>& names;
  const std::vector<TableHeader>& headers;
};

struct SqlReading {
  TextSpan place;  // the first SELECT, as written
  // How each clause read is written in relalg, in the order they first appear:
  // "WHERE is select", "the column list is project".
  std::vector<std::string> clauses;
  // What relalg lacks, what could not be read and why, and where relalg differs from SQL.
  std::vector<std::string> notes;
  // The whole query in prefix form; empty when some piece has no certain counterpart.
  std::string prefix;
};

// The reading of `query` as SQL; nothing when it does not begin as SQL does (SELECT, in any
// case or with a slip of its letters, and no "(" right after it; then FROM) or is longer than
// `longest` bytes. A prefix form longer than
// `longest` is not written.
std::optional<SqlReading> ReadSql(std::string_view query, const SqlTables& tables, size_t longest);
