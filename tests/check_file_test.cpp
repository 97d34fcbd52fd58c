// The file's structure: line 1 and 2, headers, rows and their cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check_cases.h"
#include "eval/driver.h"
#include "run_binary.h"

namespace relalg_test {

std::vector<CheckCase> FileCases() {
  const std::string header = "Employee\n\nEmployee(id int, name char(20))\n";
  return {
      // A comma missing in the header shifts every cell: 1942 stands under genre only as read.
      // The header's comma is the slip, and what the row says is said under it.
      {"cells_of_a_row_that_does_not_line_up",
       "project(F, genre)\n\nF(id int, title char(40) year int, genre char(12))\n"
       "1,'Casablanca',1942,'drama'\n",
       {"3:26: warning [header-missing-comma] fix 3:25+0=,"},
       {"so at 4:16: a text cell without single quotes"},
       1,
       "input.txt",
       {},
       "project(F, genre)\n\nF(id int, title char(40), year int, genre char(12))\n"
       "1,'Casablanca',1942,'drama'\n"},
      // Without the header's slip, the cell left out is: the cells after it have moved one place
      // to the left, and what they say under the attributes they fall under is said under it.
      {"cells_of_a_short_row",
       "project(F, genre)\n\nF(id int, title char(40), year int, genre char(12))\n"
       "1,1942,'drama'\n",
       {"4:15: warning [too-few-cells]"},
       {"so at 4:3: a text cell without single quotes", "so at 4:8: a numeric cell in quotes",
        "the cell of 'title' seems left out: write its value after the cell of 'id'"},
       1},
      // Either text may be the one left out: the note does not pick one.
      {"cells_of_a_short_row_in_doubt",
       "project(F, c)\n\nF(a char(5), b char(5), c int)\n'x',5\n",
       {"4:6: warning [too-few-cells]"},
       {"a cell seems left out before the cells that do not fit their attributes"},
       1},
      {"tables_from_line_one",
       "Employee(id int, name char(20))\n1,'x'\n2,'y'\n",
       {"1:1: error [unknown-operator]", "2:1: warning [line-two-not-empty]",
        "3:1: warning [header-without-parenthesis]"},
       {"start the tables on line 3"},
       2},
      // The query fails only because the table is lost: its error is said under the slip.
      {"line_two_header",
       "Employee\nEmployee(id int, name char(20))\n1,'x'\n",
       {"2:1: error [table-on-line-two] fix 2:1+0=\n", "3:1: warning [header-without-parenthesis]"},
       {"leave line 2 empty and start the table on line 3", "so relalg fails at 1:1: 'Employee'"},
       2},
      // Moved to line 3, the header lets the query find its table, but the row then reaches a
      // comparison of a number with a text: it fails elsewhere, so the move is not offered.
      {"line_two_header_whose_fix_fails_where_a_row_reaches",
       "select(E, EQ(id,name))\nE(id int, name char(5))\n1,'x'\n",
       {"1:8: error [unknown-table]", "2:1: warning [table-on-line-two]",
        "3:1: warning [header-without-parenthesis]"},
       {},
       2},
      // With line 3 empty, the moved header heads a table of no rows before the others.
      {"line_two_header_before_an_empty_line",
       "project(E, id)\nE(id int)\n\nF(a int)\n1\n",
       {"2:1: error [table-on-line-two] fix 2:1+0=\n"},
       {"so relalg fails at 1:9"},
       2,
       "input.txt",
       {},
       "project(E, id)\n\nE(id int)\n\nF(a int)\n1\n"},
      {"line_two_continues_query",
       "project(Employee,\nid)\n\nEmployee(id int)\n1\n",
       {"1:8: error [unclosed-parenthesis]", "2:1: warning [query-continues-on-line-two]"},
       {},
       2},
      // The query one line down: it moves up, and the empty query's error is said under that.
      {"line_one_empty",
       "\nEmployee\n\nEmployee(id int)\n1\n",
       {"1:1: error [query-not-on-line-one] fix 1:1+0=Employee & 2:1+8="},
       {"move the query to line 1", "so relalg fails at 1:1"},
       2,
       "input.txt",
       {},
       "Employee\n\n\nEmployee(id int)\n1\n"},
      // What is on line 2 is no query there: moved up, it would fail otherwise, so it is not.
      {"line_one_empty_before_a_row",
       "\n1,'x'\n\nEmployee(id int)\n1\n",
       {"1:1: error [empty-argument]", "1:1: warning [query-not-on-line-one]"},
       {},
       2},
      {"line_one_comment",
       "# my query\nEmployee\n\nEmployee(id int)\n1\n",
       {"1:1: error [unknown-table]", "1:1: warning [query-not-on-line-one]"},
       {},
       2},
      {"header_without_empty_line",
       header + "1,'x'\nDepartment(id int, title char(20))\n10,'y'\n",
       {"5:1: warning [header-read-as-row] fix 5:1+0=\n"},
       {"put an empty line before it"},
       1,
       "input.txt",
       {},
       header + "1,'x'\n\nDepartment(id int, title char(20))\n10,'y'\n"},
      // The fix cuts R short, so that minus(S, R) keeps a row that reaches a comparison relalg
      // cannot make: tried over the tables already loaded, with R cut, it is not offered.
      {"header_without_empty_line_whose_fix_would_fail",
       "select(minus(S, R), AND(EQ(id,1), GT(id,name)))\n\nR(id int, name char(5))\n2,'b'\n"
       "T(id int, name char(5))\n1,'a'\n\nS(id int, name char(5))\n1,'a'\n2,'b'\n",
       {"1:35: warning [kinds-differ]", "5:1: warning [header-read-as-row]"},
       {},
       1},
      // A fix cannot take the empty line out: the rows after it move up one line each, and the
      // empty line ends up after the table, before the next one.
      {"row_after_empty_line",
       header + "1,'x'\n\n2,'y'\n3,'z'\n\nDepartment(id int)\n10\n",
       {"6:1: warning [row-after-empty-line] fix 5:1+0=2,'y' & 6:1+5=3,'z' & 7:1+5="},
       {"remove the empty line 5 above it", "so at 7:1: table \"2,'y'\" has no attributes"},
       1,
       "input.txt",
       {},
       header + "1,'x'\n2,'y'\n3,'z'\n\n\nDepartment(id int)\n10\n"},
      {"row_after_empty_line_at_the_end",
       header + "1,'x'\n\n2,'y'",
       {"6:1: warning [row-after-empty-line] fix 5:1+0=2,'y' & 6:1+5="},
       {"remove the empty line 5 above it"},
       1,
       "input.txt",
       {},
       header + "1,'x'\n2,'y'\n"},
      // Two empty lines: moving the rows up one line would leave one of them, so no fix.
      {"row_after_two_empty_lines",
       header + "1,'x'\n\n\n2,'y'\n",
       {"7:1: warning [row-after-empty-line]"},
       {"remove the empty line 6 above it"},
       1},
      // The declarations written after the name with no parentheses: the table is named by the
      // line up to the first "(" of a type, or by the whole line, and the query cannot find it.
      {"attributes_without_parentheses",
       "project(select(F, GT(year,1950)), title)\n\nF id int, title char(40), year int\n"
       "1,'Casablanca',1942\n2,'Vertigo',1958\n",
       {"3:1: error [attributes-without-parentheses] fix 3:2+1=( & 3:35+0=)"},
       {"put the attributes between parentheses after 'F'", "so relalg fails at 1:16"},
       2,
       "input.txt",
       {},
       "project(select(F, GT(year,1950)), title)\n\nF(id int, title char(40), year int)\n"
       "1,'Casablanca',1942\n2,'Vertigo',1958\n"},
      {"attributes_without_parentheses_closed",
       "project(F, title)\n\nF  id int, title text)\n1,'Casablanca'\n",
       {"3:1: error [attributes-without-parentheses] fix 3:2+2=("},
       {"so relalg reads them as part of the table's name"},
       2,
       "input.txt",
       {},
       "project(F, title)\n\nF(id int, title text)\n1,'Casablanca'\n"},
      // Words that are no declarations are no header of this kind.
      {"name_and_words_without_parentheses",
       "T\n\nT of films\n",
       {"1:1: error [unknown-table]", "3:1: warning [header-without-parenthesis]"},
       {},
       2},
      // The tables first and the query last: the query moves to line 1, and what relalg made of
      // the lines in between (a query of a header, a skipped row, a table of no attributes)
      // follows from it, its failure too.
      {"query_after_tables",
       "F(id int, title char(40))\n1,'Casablanca'\n2,'Vertigo'\n3,'Alien'\n\n"
       "G(id int)\n1\n\nproject(F, title)\n",
       {"1:1: error [query-after-tables] fix 1:1+0=project(F, title)\n\n & 9:1+17="},
       {"move the query from line 9 to line 1", "so at 2:1: relalg skips line 2",
        "so relalg fails at 1:1: 'F' is not one of the six operators"},
       2,
       "input.txt",
       {},
       "project(F, title)\n\nF(id int, title char(40))\n1,'Casablanca'\n2,'Vertigo'\n"
       "3,'Alien'\n\nG(id int)\n1\n\n\n"},
      // A query on line 1 is the query, whatever comes after the tables.
      {"second_query_after_tables",
       "project(F, title)\n\nF(id int, title char(40))\n1,'Casablanca'\n\nproject(F, id)\n",
       {},
       {},
       0},
      {"cell_counts",
       header + "1\n2,'x',3\n",
       {"4:2: warning [too-few-cells]", "5:7: warning [too-many-cells]"},
       {},
       1},
      {"comma_in_quotes", header + "1,'Kiss, Anna'\n", {"4:8: warning [comma-in-quotes]"}, {}, 1},
      {"text_cells",
       header + "1,Kiss Anna\n2,\"Nagy\"\n3,x'Toth'\n",
       {"4:3: warning [unquoted-text-cell] fix 4:3+9='Kiss Anna'",
        "5:3: warning [other-quotes-in-cell] fix 5:3+6='Nagy'",
        "6:3: warning [text-outside-quotes]"},
       {"write 'Kiss Anna'"},
       1},
      // Only the outer pair of marks stands for the single quotes: inner ones are the text's.
      {"other_quotes_around_inner_quotes",
       "select(E, EQ(name,'Kiss \"Bogi\" Anna'))\n\nE(id int, name char(20))\n"
       "1,\"Kiss \"Bogi\" Anna\"\n",
       {"4:3: warning [other-quotes-in-cell] fix 4:3+18='Kiss \"Bogi\" Anna'"},
       {},
       1,
       "input.txt",
       {},
       "select(E, EQ(name,'Kiss \"Bogi\" Anna'))\n\nE(id int, name char(20))\n"
       "1,'Kiss \"Bogi\" Anna'\n"},
      {"numeric_cells",
       header + "'8','a'\n12abc,'b'\n4200.5,'c'\n99999999999,'d'\n",
       {"4:1: warning [quoted-number-cell] fix 4:1+3=8", "5:1: warning [not-a-plain-integer]",
        "6:1: warning [not-a-plain-integer]", "7:1: warning [number-out-of-range]"},
       {"write 8", "reads as 12", "reads as 4200"},
       1},
      {"types_that_look_numeric",
       "R\n\nR(a INT, b float, c decimal(10,2), d int)\n'1','2','3','x',4\n",
       {"3:5: warning [numeric-looking-type] fix 3:5+3=int",
        "3:12: warning [numeric-looking-type] fix 3:12+5=int", "3:31: warning [comma-in-type]"},
       {"write a int"},
       1},
      {"numeric_type_in_capitals",
       "select(P, GT(age,18))\n\nP(name char(10), age INT)\n'a',17\n'b',19\n'c',20\n'd',30\n",
       {"3:22: warning [numeric-looking-type] fix 3:22+3=int"},
       {"note: write age int\n", "so 4 numbers written in this column without quotes read as texts",
        "so at 1:18: '18' is not an attribute"},
       1,
       "input.txt",
       {},
       "select(P, GT(age,18))\n\nP(name char(10), age int)\n'a',17\n'b',19\n'c',20\n'd',30\n"},
      {"line_of_spaces",
       header + "1,'x'\n\n   \n",
       {"6:1: warning [line-of-spaces] fix 6:1+3="},
       {},
       1},
      {"lone_quote", header + "1,'Kiss\n", {"4:3: warning [lone-quote] fix 4:3+5='Kiss'"}, {}, 1},
      {"second_table_of_a_name",
       header + "1,'x'\n\nEmployee(id int)\n2\n",
       {"6:1: warning [duplicate-table]"},
       {},
       1},
      {"row_findings_are_capped",
       header + "'1','a'\n'2','b'\n'3','c'\n'4','d'\n'5','e'\n'6','f'\n",
       {"4:1: warning [quoted-number-cell] fix 4:1+3=1",
        "5:1: warning [quoted-number-cell] fix 5:1+3=2",
        "6:1: warning [quoted-number-cell] fix 6:1+3=3", "7:1: note [more-rows-of-kind]"},
       {},
       1},
      {"crlf_lines",
       "Employee\r\n\r\nEmployee(id int, name char(20))\r\n1,Kiss\r\n",
       {"4:3: warning [unquoted-text-cell] fix 4:3+4='Kiss'"},
       {},
       1,
       "input.txt",
       {},
       "Employee\r\n\r\nEmployee(id int, name char(20))\r\n1,'Kiss'\r\n"},
  };
}

// Slips of the file's structure that explain what follows them: the query's error and what the
// rows after them say are folded under them, and only their own fix is offered.
std::vector<CheckCase> StructureCases() {
  const std::string club = "Club(id int, name char(30), founded int)\n1,'Ferencvaros',1899\n";
  const std::string player = "Player(id int, name char(30), born int)\n1,'Varga',2003\n";
  return {
      {"header_without_empty_line_explains_the_query",
       "project(Player, name)\n\n" + club + player,
       {"5:1: error [header-read-as-row] fix 5:1+0=\n"},
       {"so relalg fails at 1:9: 'Player'"},
       2,
       "input.txt",
       {},
       "project(Player, name)\n\n" + club + "\n" + player},
      // The rows after a misread header are the next table's: their cells are not mended as
      // this table's ('Varga' as a number, 2003 as a text).
      {"rows_of_a_misread_header_follow_from_it",
       "project(Player, name)\n\n" + club + "   \nPlayer(name char(30), born int)\n'Varga',2003\n",
       {"5:1: error [spaces-for-empty-line] fix 5:1+3="},
       {"so at 6:1: with no empty line before it", "so at 7:9: a text cell without single quotes",
        "so relalg fails at 1:9"},
       2,
       "input.txt",
       {},
       "project(Player, name)\n\n" + club + "\nPlayer(name char(30), born int)\n'Varga',2003\n"},
      // Among rows, an empty line would cut the table in two: no fix.
      {"spaces_line_among_rows",
       "Club\n\n" + club + "  \n2,'Ujpest',1885\n",
       {"5:1: warning [spaces-for-empty-line]"},
       {"remove the line, or write the row it was meant to hold"},
       1},
      // A cell left out: the text column gets the year, which is no text slip of its own.
      {"cell_left_out",
       "select(Club, GT(founded,1890))\n\n" + club + "2,1885\n",
       {"5:7: warning [too-few-cells]"},
       {"so at 5:3: a text cell without single quotes"},
       1},
      // A text cell without quotes in a short row is still its own slip, though its fix is in
      // doubt there.
      {"short_row_with_a_text_slip",
       "Club\n\n" + club + "2,Ujpest\n",
       {"5:3: warning [unquoted-text-cell]", "5:9: warning [too-few-cells]"},
       {},
       1},
      {"carriage_returns_alone",
       "project(Club, name)\r\rClub(id int, name char(30))\r1,'Fradi'\r",
       {"1:20: error [carriage-return-line-ends] fix 1:20+1=\n & 1:21+1=\n & 1:49+1=\n & "
        "1:59+1=\n"},
       {"end every line with LF", "so relalg fails at 1:9"},
       2,
       "input.txt",
       {},
       "project(Club, name)\n\nClub(id int, name char(30))\n1,'Fradi'\n"},
      // One CR alone among LF line ends joins two rows: the row it makes says nothing of its own.
      {"carriage_return_among_rows",
       "select(Club, EQ(id,2))\n\nClub(id int, name char(30))\n1,'Fradi'\r2,'Ujpest'\n3,'Vasas'\n",
       {"4:10: warning [carriage-return-line-ends] fix 4:10+1=\n"},
       {"so at 4:3: the bytes outside the quotes"},
       1,
       "input.txt",
       {},
       "select(Club, EQ(id,2))\n\nClub(id int, name char(30))\n1,'Fradi'\n2,'Ujpest'\n3,'Vasas'\n"},
      // A CR alone that joins two rows of a table of one text makes a row that says nothing of
      // its own; a CR inside a text, where the pieces are no rows, is the text's.
      {"carriage_return_in_a_row_that_says_nothing",
       "select(Club, EQ(name,'Vasas'))\n\nClub(name char(30))\n'Fradi'\r'Vasas'\n'Ujpest'\n",
       {"4:8: warning [carriage-return-line-ends] fix 4:8+1=\n"},
       {"end every line with LF"},
       1,
       "input.txt",
       {},
       "select(Club, EQ(name,'Vasas'))\n\nClub(name char(30))\n'Fradi'\n'Vasas'\n'Ujpest'\n"},
      {"carriage_return_inside_a_text",
       "project(Club, name)\n\nClub(id int, name char(30))\n1,'Fra\rdi'\n",
       {},
       {},
       0},
      {"header_missing_comma",
       "project(Club, nev)\n\nClub(id int nev char(30))\n1,'Fradi'\n2,'Ujpest'\n",
       {"3:13: error [header-missing-comma] fix 3:12+0=,"},
       {"put a comma before 'nev'", "so at 4:3: the row has more cells",
        "so relalg fails at 1:15"},
       2,
       "input.txt",
       {},
       "project(Club, nev)\n\nClub(id int, nev char(30))\n1,'Fradi'\n2,'Ujpest'\n"},
      // A header mended, the query runs whatever the rows: its headers decide, with no whole run.
      {"header_missing_comma_in_the_second_table",
       "project(product(A, B), y)\n\nA(a int)\n1\n\nB(x int y char(5))\n2,'q'\n",
       {"6:9: error [header-missing-comma] fix 6:8+0=,"},
       {"so relalg fails at 1:24"},
       2,
       "input.txt",
       {},
       "project(product(A, B), y)\n\nA(a int)\n1\n\nB(x int, y char(5))\n2,'q'\n"},
      // Mended, the header lets the projection through, but a row then reaches EQ(a,b), which
      // compares a number with a text: the query fails elsewhere, so the fix is not offered.
      {"header_missing_comma_whose_fix_fails_where_a_row_reaches",
       "select(project(R, a, b), EQ(a,b))\n\nR(a int b char(5))\n1,'x'\n",
       {"1:22: error [project-unknown-attribute]", "3:9: warning [header-missing-comma]"},
       {},
       2},
      {"semicolons_in_header_and_rows",
       "project(Club, name)\n\nClub(id int; name char(30))\n1;'Fradi'\n2;'Ujpest'\n",
       {"3:12: error [semicolon-separator] fix 3:12+1=, & 4:2+1=, & 5:2+1=,"},
       {"1 attribute where 2 are declared", "so relalg fails at 1:15"},
       2,
       "input.txt",
       {},
       "project(Club, name)\n\nClub(id int, name char(30))\n1,'Fradi'\n2,'Ujpest'\n"},
      {"semicolons_in_rows",
       "select(Club, EQ(id,2))\n\nClub(id int, name char(30))\n1;'Fradi'\n2;'Ujpest;Dozsa'\n",
       {"4:2: warning [semicolon-separator] fix 4:2+1=, & 5:2+1=,"},
       {"1 cell where 'Club' has 2"},
       1,
       "input.txt",
       {},
       "select(Club, EQ(id,2))\n\nClub(id int, name char(30))\n1,'Fradi'\n2,'Ujpest;Dozsa'\n"},
      // Types of SQL: integer is a number and varchar(20) a text, as meant; a colon joins the
      // name, and year holds texts where the column holds numbers.
      {"types_of_sql",
       "select(Club, GT(founded,1890))\n\nClub(id integer, name: text, founded year, city "
       "varchar(20))\n1,'Fradi',1899,'Budapest'\n2,'Ujpest',1885,'Budapest'\n",
       {"3:22: warning [colon-after-attribute] fix 3:22+1=",
        "3:38: warning [numeric-looking-type] fix 3:38+4=int"},
       {"so at 1:25: '1890' is not an attribute"},
       1,
       "input.txt",
       {},
       "select(Club, GT(founded,1890))\n\nClub(id integer, name text, founded int, city "
       "varchar(20))\n1,'Fradi',1899,'Budapest'\n2,'Ujpest',1885,'Budapest'\n"},
      {"colon_explains_the_query",
       "project(Club, name)\n\nClub(id int, name: char(30))\n1,'Fradi'\n",
       {"3:18: error [colon-after-attribute] fix 3:18+1="},
       {"so relalg fails at 1:15"},
       2,
       "input.txt",
       {},
       "project(Club, name)\n\nClub(id int, name char(30))\n1,'Fradi'\n"},
      // Correct as written: a year of texts, SQL's words for numbers and texts, a ";" in a text,
      // a declaration that goes on after its type.
      {"correct_types_and_separators",
       "project(Season, label)\n\nSeason(id integer, label year, note varchar(20), tag char(5) "
       "not null)\n1,'2003/04','a;b','x'\n",
       {},
       {},
       0},
  };
}

TEST(Check, FileStructure) {
  for (const CheckCase& c : StructureCases()) RunCheckCase(c);
}

// The byte where a SARIF position (1-based line, 1-based column in code points) stands in `text`,
// whose lines end at "\n" as relalg reads them.
size_t OffsetOfCodePoint(const std::string& text, size_t line, size_t column) {
  size_t at = 0;
  for (size_t l = 1; l < line; ++l) at = text.find('\n', at) + 1;
  for (size_t c = 1; c < column && at < text.size() && text[at] != '\n'; ++c) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// `input` with every replacement of the SARIF document's fixes applied, as an editor applies
// them: by line and code-point column, from the last to the first.
std::string AppliedFromSarif(const std::string& input, const nlohmann::json& sarif) {
  struct Edit {
    size_t begin, end;
    std::string text;
  };
  std::vector<Edit> edits;
  for (const nlohmann::json& result : sarif["runs"][0]["results"]) {
    if (!result.contains("fixes")) continue;
    for (const nlohmann::json& change : result["fixes"][0]["artifactChanges"]) {
      for (const nlohmann::json& replacement : change["replacements"]) {
        const nlohmann::json& region = replacement["deletedRegion"];
        edits.push_back({OffsetOfCodePoint(input, region["startLine"], region["startColumn"]),
                         OffsetOfCodePoint(input, region["endLine"], region["endColumn"]),
                         replacement["insertedContent"]["text"]});
      }
    }
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
  std::string text = input;
  for (const Edit& edit : edits) text.replace(edit.begin, edit.end - edit.begin, edit.text);
  return text;
}

// The result table at the end of a report: the text after its last empty line.
std::string ResultOf(const std::string& report) {
  const size_t gap = report.rfind("\n\n");
  return gap == std::string::npos ? report : report.substr(gap + 2);
}

// The fixes of the structural slips, taken from relalg-check's SARIF and applied by their
// columns: relalg then gives the rows the author meant.
TEST(Check, StructureFixesFromSarifGiveTheMeantRows) {
  for (const CheckCase& c : StructureCases()) {
    if (c.meant.empty()) continue;
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "input.txt", c.input);
    const RunResult run = RunProgram(dir, RELALG_CHECK_BINARY, "--format=sarif input.txt");
    const std::string fixed = AppliedFromSarif(c.input, nlohmann::json::parse(run.console));
    EXPECT_EQ(fixed, c.meant);
    std::string report, meantReport, console;
    EXPECT_EQ(RunInMemory(fixed, report, console), 0) << fixed;
    ASSERT_EQ(RunInMemory(c.meant, meantReport, console), 0);
    EXPECT_EQ(ResultOf(report), ResultOf(meantReport));
  }
}

TEST(Check, FileFindings) {
  for (const CheckCase& c : FileCases()) RunCheckCase(c);
}

}  // namespace relalg_test
