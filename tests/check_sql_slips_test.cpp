// Queries written in SQL, read as SQL means them and written with the six operators.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check_cases.h"
#include "eval/driver.h"
#include "run_binary.h"

namespace relalg_test {
namespace {

// Students, courses and who took which: no attribute name is in two of Student, Course and
// Enrolled, so that joins need no rename; Alumni shares Student's names and kinds.
const std::string kSchool =
    "Student(sid int, name char(20), city char(12), year int)\n"
    "1,'Kiss Anna','Szeged',2001\n"
    "2,'Nagy Bence','Budapest',2002\n"
    "3,'Toth Csilla','Szeged',2001\n"
    "4,'Kiss Anna','Pecs',2003\n"
    "\n"
    "Course(code char(6), title char(20), credits int)\n"
    "'MAT1','Analysis',5\n"
    "'INF2','Databases',4\n"
    "\n"
    "Enrolled(student int, course char(6), grade int)\n"
    "1,'MAT1',5\n"
    "1,'INF2',4\n"
    "2,'MAT1',3\n"
    "3,'INF2',5\n"
    "\n"
    "Alumni(name char(20), city char(12))\n"
    "'Kiss Anna','Szeged'\n"
    "'Szabo Dora','Gyor'\n";

std::string School(const std::string& query) { return query + "\n\n" + kSchool; }

// A case whose one finding is sql-query with the fix that writes `meant` over the whole line.
CheckCase Rewritten(const char* name, const std::string& sql, const std::string& meant,
                    std::vector<std::string> phrases = {}) {
  return {name,
          School(sql),
          {"1:" + std::to_string(sql.find_first_not_of(" (") + 1) + ": error [sql-query] fix 1:1+" +
           std::to_string(sql.size()) + "=" + meant},
          std::move(phrases),
          2,
          "input.txt",
          {},
          School(meant)};
}

// A case named as SQL with no fix, and the note that says why.
CheckCase NoFix(const char* name, const std::string& sql, const std::string& why) {
  return {name, School(sql), {"1:1: error [sql-query]"}, {why}, 2};
}

}  // namespace

std::vector<CheckCase> SqlCases() {
  return {
      Rewritten("where_and_columns", "SELECT name FROM Student WHERE city = 'Szeged'",
                "project(select(Student, EQ(city,'Szeged')), name)",
                {"this is SQL, which relalg does not read: in relalg, the column list is "
                 "project and WHERE is select [sql-query]",
                 "project keeps each distinct row once, as SELECT DISTINCT does"}),
      Rewritten("every_column_is_the_table", "SELECT * FROM Student", "Student",
                {"a table's name alone gives all its rows"}),
      Rewritten("columns_in_table_order_need_no_projection",
                "SELECT sid, name, city, year FROM Student WHERE year > 2001",
                "select(Student, GT(year,2001))"),
      Rewritten("distinct", "SELECT DISTINCT name FROM Student", "project(Student, name)",
                {"project keeps each distinct row once, so DISTINCT needs no word of its own"}),
      Rewritten("distinct_star", "SELECT DISTINCT * FROM Alumni", "project(Alumni, name, city)"),
      // Keywords in any case, a ";" at the end, the signs of comparison SQL has.
      Rewritten("lower_case_and_semicolon", "select * from Student where year >= 2002;",
                "select(Student, GTE(year,2002))"),
      Rewritten("not_equal_both_ways",
                "SELECT * FROM Student WHERE city <> 'Szeged' AND year != 2002",
                "select(Student, AND(NEQ(city,'Szeged'),NEQ(year,2002)))"),
      Rewritten("signs_of_paper", "SELECT * FROM Student WHERE year \u2265 2002 AND sid \u2260 4",
                "select(Student, AND(GTE(year,2002),NEQ(sid,4)))"),
      // AND binds closer than OR, NOT closer than both; AND and OR take two conditions each.
      Rewritten("precedence_and_parentheses",
                "SELECT name FROM Student WHERE NOT (city = 'Szeged' OR year < 2002) AND sid > 0",
                "project(select(Student, AND(NOT(OR(EQ(city,'Szeged'),LT(year,2002))),GT(sid,0))),"
                " name)"),
      Rewritten("three_ands_nest",
                "SELECT * FROM Student WHERE sid > 0 AND year > 2000 OR city = 'Pecs' AND "
                "year < 2005 AND sid < 9",
                "select(Student, OR(AND(GT(sid,0),GT(year,2000)),AND(EQ(city,'Pecs'),AND(LT(year,"
                "2005),LT(sid,9)))))"),
      Rewritten("in_list", "SELECT * FROM Student WHERE city IN ('Szeged', 'Pecs', 'Gyor')",
                "select(Student, OR(EQ(city,'Szeged'),OR(EQ(city,'Pecs'),EQ(city,'Gyor'))))"),
      Rewritten("not_in_list", "SELECT * FROM Student WHERE sid NOT IN (1, 3)",
                "select(Student, NOT(OR(EQ(sid,1),EQ(sid,3))))"),
      Rewritten("between", "SELECT name FROM Student WHERE year BETWEEN 2001 AND 2002",
                "project(select(Student, AND(GTE(year,2001),LTE(year,2002))), name)"),
      // The literal first: the attribute goes first, the relation mirrored.
      Rewritten("literal_first", "SELECT * FROM Student WHERE 2002 < year",
                "select(Student, GT(year,2002))"),
      // SQL's '' inside a text, a number written as a text for a numeric attribute.
      Rewritten("number_in_quotes", "SELECT * FROM Student WHERE year = '2001'",
                "select(Student, EQ(year,2001))"),
      Rewritten("double_quoted_text", "SELECT * FROM Student WHERE city = \"Szeged\"",
                "select(Student, EQ(city,'Szeged'))"),
      // Texts in the quotes of a document, comparisons half written in relalg's own form.
      Rewritten(
          "typographic_quotes",
          "SELECT name FROM Student WHERE city = \u201ESzeged\u201D OR city = \u2018Pecs\u2019",
          "project(select(Student, OR(EQ(city,'Szeged'),EQ(city,'Pecs'))), name)"),
      Rewritten("prefix_comparisons_inside",
                "SELECT name FROM Student WHERE EQ(city,'Szeged') AND GT(year, 2000)",
                "project(select(Student, AND(EQ(city,'Szeged'),GT(year,2000))), name)"),
      // Joins: the product selected where the condition holds; qualified names that are
      // unambiguous lose their qualifier.
      Rewritten("join_on_with_where",
                "SELECT Student.name, grade FROM Student JOIN Enrolled ON Student.sid = "
                "Enrolled.student WHERE grade = 5",
                "project(select(product(Student, Enrolled), AND(EQ(sid,student),EQ(grade,5))), "
                "name, grade)",
                {"JOIN ... ON is select over product"}),
      Rewritten("aliases_and_a_list_of_tables",
                "SELECT s.name, c.title FROM Student s, Enrolled AS e, Course c WHERE s.sid = "
                "e.student AND e.course = c.code",
                "project(select(product(product(Student, Enrolled), Course), AND(EQ(sid,student),"
                "EQ(course,code))), name, title)",
                {"a list of tables is product"}),
      Rewritten("inner_join_twice",
                "SELECT title FROM Student INNER JOIN Enrolled ON sid = student INNER JOIN "
                "Course ON course = code WHERE name = 'Kiss Anna'",
                "project(select(product(product(Student, Enrolled), Course), AND(EQ(sid,student),"
                "AND(EQ(course,code),EQ(name,'Kiss Anna')))), title)"),
      // Names two tables share: those of the later table renamed apart where the query reads
      // one of them, as relalg tells attributes apart by name alone.
      Rewritten("shared_names_renamed_apart",
                "SELECT Student.name FROM Student, Alumni WHERE Student.city = Alumni.city",
                "project(select(product(Student, rename(Alumni, Alumni(Alumni_name, "
                "Alumni_city))), EQ(city,Alumni_city)), name)",
                {"the names Alumni shares with a table before it are renamed: Alumni_name and "
                 "Alumni_city"}),
      Rewritten("self_join",
                "SELECT s1.name, s2.sid FROM Student s1 JOIN Student s2 ON s1.name = s2.name "
                "WHERE s1.sid < s2.sid",
                "project(select(product(Student, rename(Student, s2(s2_sid, s2_name, s2_city, "
                "s2_year))), AND(EQ(name,s2_name),LT(sid,s2_sid))), name, s2_sid)"),
      // A natural join and USING: the product selected where the names joined on are equal,
      // each of them once in *.
      Rewritten("natural_join", "SELECT * FROM Student NATURAL JOIN Alumni",
                "project(select(product(Student, rename(Alumni, Alumni(Alumni_name, "
                "Alumni_city))), AND(EQ(name,Alumni_name),EQ(city,Alumni_city))), sid, name, "
                "city, year)",
                {"a natural join is select over product"}),
      Rewritten("join_using", "SELECT name, Alumni.city FROM Student JOIN Alumni USING (name)",
                "project(select(product(Student, rename(Alumni, Alumni(Alumni_name, "
                "Alumni_city))), EQ(name,Alumni_name)), name, Alumni_city)"),
      Rewritten("natural_join_of_tables_that_share_no_name",
                "SELECT title FROM Course NATURAL JOIN Alumni",
                "project(product(Course, Alumni), title)"),
      Rewritten("shared_names_not_read", "SELECT * FROM Student CROSS JOIN Alumni",
                "product(Student, Alumni)"),
      Rewritten("cross_join", "SELECT * FROM Course CROSS JOIN Alumni", "product(Course, Alumni)",
                {"CROSS JOIN is product"}),
      Rewritten("one_table_of_a_product", "SELECT Course.* FROM Course, Alumni",
                "project(product(Course, Alumni), code, title, credits)"),
      // Set operations: SELECT * of a table is the table itself, its names as they are.
      Rewritten("union", "SELECT name, city FROM Student UNION SELECT * FROM Alumni",
                "union(project(Student, name, city), Alumni)", {"UNION is union"}),
      Rewritten("except_in_parentheses",
                "(SELECT name, city FROM Student) EXCEPT (SELECT * FROM Alumni);",
                "minus(project(Student, name, city), Alumni)", {"EXCEPT is minus"}),
      Rewritten("intersect_binds_closer",
                "SELECT * FROM Alumni UNION SELECT name, city FROM Student INTERSECT SELECT * "
                "FROM Alumni",
                "union(Alumni, minus(project(Student, name, city), minus(project(Student, name, "
                "city), Alumni)))"),
      // AS: rename gives every attribute its name, in order, and the table the alias FROM gives.
      Rewritten("as_with_the_table_named", "SELECT name AS who, city AS town FROM Student AS S",
                "rename(project(Student, name, city), S(who, town))", {"AS is rename"}),
      Rewritten("as_for_some", "SELECT sid, name AS who, city, year FROM Student Pupil",
                "rename(Student, Pupil(sid, who, city, year))"),
      // A table's name in another case: the one it can only be, proven over the file's headers
      // since the loading keeps only the tables the line names.
      Rewritten("table_in_another_case", "SELECT NAME FROM student WHERE CITY = 'Pecs'",
                "project(select(Student, EQ(city,'Pecs')), name)"),
      // SELECT misspelt is SQL all the same: writing the keyword right would leave SQL.
      Rewritten("select_misspelt", "selct name, city from Student", "project(Student, name, city)"),
      // relalg's operator name runs to the first space, a byte that starts no character included.
      Rewritten("select_with_a_stray_byte", "s\xB5lect * from Student", "Student"),
      // A stray byte before it is part of that name: the line is SQL all the same, and the
      // near-name rule must not write select over the name.
      Rewritten("select_after_a_stray_byte", "\x01select * from Student", "Student"),
      // Named as SQL, with what relalg lacks, and no fix.
      NoFix("aggregate", "SELECT city, COUNT(*) FROM Student GROUP BY city",
            "relalg has no aggregates (COUNT, SUM, AVG, MIN, MAX)"),
      NoFix("group_by", "SELECT city FROM Student GROUP BY city", "relalg has no GROUP BY"),
      NoFix("order_by", "SELECT name FROM Student ORDER BY year", "relalg has no ORDER BY"),
      NoFix("limit", "SELECT name FROM Student LIMIT 2", "relalg has no TOP or LIMIT"),
      NoFix("like", "SELECT * FROM Student WHERE name LIKE 'Kiss%'", "relalg has no LIKE"),
      NoFix("is_null", "SELECT * FROM Student WHERE city IS NULL", "relalg has no NULL"),
      NoFix("subquery", "SELECT name FROM Student WHERE sid IN (SELECT student FROM Enrolled)",
            "relalg has no subqueries"),
      NoFix("outer_join", "SELECT * FROM Student LEFT JOIN Enrolled ON sid = student",
            "relalg has no outer joins"),
      NoFix("using_a_name_one_side_lacks", "SELECT name FROM Student JOIN Enrolled USING (sid)",
            "'sid' is not the name of one attribute on each side of the join"),
      NoFix("union_all", "SELECT name FROM Student UNION ALL SELECT name FROM Alumni",
            "there is no 'ALL'"),
      NoFix("fraction", "SELECT * FROM Student WHERE year > 2001.5",
            "relalg's numbers are whole: '2001.5' has no counterpart"),
      NoFix("computed_column", "SELECT name, 1 FROM Student", "it has no column of a constant"),
      // Pieces that are read but have no certain counterpart.
      NoFix("as_without_a_table_name", "SELECT name AS who FROM Student",
            "rename(project(Student, name), NEWNAME(who)), with a name for NEWNAME"),
      NoFix("a_comma_left_out", "SELECT name city FROM Student",
            "'city' after 'name' is its new name in SQL: a comma between them was probably meant"),
      NoFix("name_in_both_tables", "SELECT name FROM Student, Alumni",
            "'name' is an attribute of more than one table of FROM: write which, as in T.name"),
      NoFix("no_such_column", "SELECT nmae FROM Student", "'nmae' names no attribute of Student"),
      NoFix("no_such_table", "SELECT * FROM Pupil", "'Pupil' is no table of the file"),
      NoFix("text_for_a_number", "SELECT * FROM Student WHERE year = 'recent'",
            "'year' is a number, and 'recent' is not one"),
      NoFix("unquoted_text", "SELECT * FROM Student WHERE city = Szeged",
            "'Szeged' names no attribute of Student"),
      NoFix("shapes_differ", "SELECT name FROM Student UNION SELECT * FROM Enrolled",
            "in prefix form it is union(project(Student, name), Enrolled), and relalg cannot "
            "evaluate that either"),
      NoFix("unreadable_rest", "SELECT name FROM Student WHERE year > 2000 year",
            "the SQL cannot be read as the six operators from 'year' on"),
      // Correct queries are never SQL slips: relalg's select in any spacing, words of SQL in a
      // literal, and a table whose name is a line of SQL.
      {"correct_select_with_space", School("select (Student, EQ(city,'Szeged'))"), {}, {}, 0},
      {"correct_sql_in_a_literal",
       School("select(Student, EQ(name,'SELECT name FROM Student'))"),
       {},
       {},
       0},
      {"correct_table_named_as_sql",
       "SELECT name FROM T\n\nSELECT name FROM T(a int)\n1\n",
       {},
       {},
       0},
  };
}

TEST(Check, SqlFindings) {
  for (const CheckCase& c : SqlCases()) RunCheckCase(c);
}

// The fixes read from relalg-check's SARIF and applied by their columns, as an editor applies
// them: relalg then gives the rows the SQL means, written out here by hand.
TEST(Check, SqlFixesFromSarifGiveTheMeantRows) {
  const struct {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"SELECT name FROM Student WHERE city = 'Szeged'",
       "Student(name char(20))\n'Kiss Anna'\n'Toth Csilla'\n"},
      {"SELECT DISTINCT city FROM Student",
       "Student(city char(12))\n'Budapest'\n'Pecs'\n'Szeged'\n"},
      {"select * from Student where city not in ('Szeged', 'Budapest');",
       "Student(sid int, name char(20), city char(12), year int)\n4,'Kiss Anna','Pecs',2003\n"},
      {"SELECT sid FROM Student WHERE NOT year BETWEEN 2002 AND 2003", "Student(sid int)\n1\n3\n"},
      {"SELECT c.title FROM Student s JOIN Enrolled e ON s.sid = e.student JOIN Course c ON "
       "e.course = c.code WHERE s.name = 'Nagy Bence'",
       "Student(title char(20))\n'Analysis'\n"},
      {"SELECT * FROM Course, Alumni",
       "Course(code char(6), title char(20), credits int, name char(20), city char(12))\n"
       "'MAT1','Analysis',5,'Kiss Anna','Szeged'\n'MAT1','Analysis',5,'Szabo Dora','Gyor'\n"
       "'INF2','Databases',4,'Kiss Anna','Szeged'\n'INF2','Databases',4,'Szabo Dora','Gyor'\n"},
      {"SELECT name, city FROM Student UNION SELECT * FROM Alumni",
       "Student(name char(20), city char(12))\n'Kiss Anna','Pecs'\n'Kiss Anna','Szeged'\n"
       "'Nagy Bence','Budapest'\n'Szabo Dora','Gyor'\n'Toth Csilla','Szeged'\n"},
      {"SELECT name, city FROM Student INTERSECT SELECT * FROM Alumni",
       "Student(name char(20), city char(12))\n'Kiss Anna','Szeged'\n"},
      {"SELECT name, city FROM Student WHERE year < 2003 EXCEPT SELECT * FROM Alumni",
       "Student(name char(20), city char(12))\n'Nagy Bence','Budapest'\n'Toth Csilla','Szeged'\n"},
      {"SELECT a.name, b.city FROM Student a, Student b WHERE a.name = b.name AND a.sid <> b.sid",
       "Student(name char(20), b_city char(12))\n'Kiss Anna','Pecs'\n'Kiss Anna','Szeged'\n"},
      {"SELECT * FROM Student NATURAL JOIN Alumni",
       "Student(sid int, name char(20), city char(12), year int)\n1,'Kiss Anna','Szeged',2001\n"},
      {"SELECT name AS who, city AS town FROM Student AS S WHERE year = 2001",
       "S(who char(20), town char(12))\n'Kiss Anna','Szeged'\n'Toth Csilla','Szeged'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    ScratchDir dir;
    const std::string input = School(c.sql);
    WriteFile(dir / "input.txt", input);
    const RunResult run = RunProgram(dir, RELALG_CHECK_BINARY, "--format=sarif input.txt");
    const std::string fixed = AppliedFromSarif(input, nlohmann::json::parse(run.console));
    std::string report, console;
    ASSERT_EQ(RunInMemory(fixed, report, console), 0) << fixed;
    EXPECT_EQ(ResultOf(report), c.rows) << fixed;
  }
}

}  // namespace relalg_test
