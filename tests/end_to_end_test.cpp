// End-to-end cases: input file, query, expected report bytes, console bytes and exit status, all
// run through the real binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_binary.h"

namespace relalg_test {
namespace {

using namespace std::string_literals;

// Has no line break at its end, unlike the "Hiba ..." messages; the console is compared as a
// whole, so adding one here would fail the cases that succeed.
const std::string kSuccess = "Sikeres vegrehajtas.";

// An aggregate filled by position, so a new field belongs at the end, with a default, or the
// tables of cases below shift. The name is a plain pointer, and its text must outlive the run.
struct FileCase {
  const char* name;
  std::string input;
  std::string report;
  std::string console;
  int status;
  const char* moreArguments = "";  // after the two paths
};

// Gives the case a scratch directory of its own, so no output of an earlier case can be mistaken
// for this one's. The report is compared for failing queries too, since the echoed tables are
// written even when no result follows. The checks are EXPECTs, so one run shows status, console
// and report differences together.
void RunFileCase(const FileCase& c) {
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  WriteFile(dir / "input.txt", c.input);
  RunResult run = RunRelalg(dir, std::string("input.txt output.txt ") + c.moreArguments);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.console, c.console);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(ReadFile(dir / "output.txt"), c.report);
}

// Row lines that look like the rows they hold and are not, among lines that are, and what they
// echo as, whether their table is kept (R below) or only echoed (S).
const std::string kOddLines =
    "1,'x'\n007,'x'\r\n-0,'x'\n+5,'x'\r\n2147483648,'x'\n-2147483648,'x'\r\n1234567890,'x'\n"
    "-2147483649,'y'\n5,'x' \n5,'x',\n6,'x'\r\n7,x\n";
// Line for line with kOddLines: 007 echoes as 7, -0 as 0 and +5 as 5; 2147483648 is held at
// 2147483647 and -2147483649 at -2147483648. A space or comma after the last cell is dropped, and
// the bare x of the last line gains quotes. A line added to one constant needs its echo added to
// the other.
const std::string kEchoedRows =
    "1,'x'\n7,'x'\n0,'x'\n5,'x'\n2147483647,'x'\n-2147483648,'x'\n1234567890,'x'\n"
    "-2147483648,'y'\n5,'x'\n5,'x'\n6,'x'\n7,'x'\n";

// How input files are loaded and echoed.
TEST(EndToEnd, Loading) {
  // The last line has no line break, and the space in "2, 'y'" is there to be lost: the row echoes
  // as 2,'y'.
  const std::string example = "R\n\nR(a int, b char(10))\n1,'x'\n2, 'y'\n\nS(c int)\n3";
  // The shape of a report: the query line, an empty line, each table followed by an empty line,
  // then the result, here R once more.
  const std::string exampleReport =
      "R\n\nR(a int, b char(10))\n1,'x'\n2,'y'\n\nS(c int)\n3\n\nR(a int, b "
      "char(10))\n1,'x'\n2,'y'\n";
  std::string exampleCrLf;
  // Turns each line break into CR LF. The case below also appends a final one, which the LF text
  // lacks, and still expects the same report.
  for (char c : example) exampleCrLf += c == '\n' ? "\r\n"s : std::string(1, c);

  // The second line of the input is skipped whatever it holds, so in second_line_header_is_lost
  // the line R(a int) makes no table and S is the first. After that, the line following an empty
  // one is a header even if it looks like a row: the lone 2 echoes as 2(). Where the query fails,
  // the report stops after the echoed tables and their empty line.
  const FileCase cases[] = {
      {"eight_line_example", example, exampleReport, kSuccess, 0},
      {"crlf_reads_as_lf", exampleCrLf + "\r\n", exampleReport, kSuccess, 0},
      {"further_arguments_are_ignored", example, exampleReport, kSuccess, 0, "third fourth"},
      {"second_line_header_is_lost", "S\nR(a int)\nS(b int)\n1\n",
       "S\n\nS(b int)\n1\n\nS(b int)\n1\n", kSuccess, 0},
      {"many_empty_lines_between_and_after_blocks", "R\n\n\n\nR(a int)\n1\n\n\n\nS(b int)\n2\n\n\n",
       "R\n\nR(a int)\n1\n\nS(b int)\n2\n\nR(a int)\n1\n", kSuccess, 0},
      {"empty_line_inside_block_starts_a_table", "R\n\nR(a int)\n1\n\n2\n",
       "R\n\nR(a int)\n1\n\n2()\n\nR(a int)\n1\n", kSuccess, 0},
      {"space_only_lines_are_not_empty", "R\n\nR(a int, b char(3))\n  \n\n  \n",
       "R\n\nR(a int, b char(3))\n0,''\n\n  ()\n\nR(a int, b char(3))\n0,''\n", kSuccess, 0},
      {"header_as_last_line", "R\n\nR(a int)", "R\n\nR(a int)\n\nR(a int)\n", kSuccess, 0},
      {"query_line_only", "R", "R\n\n", "Hiba a lekerdezesben: R\n", 1},
      {"empty_file", "", "\n\n", "Hiba a lekerdezesben: \n", 1},
      {"first_of_two_tables_named_alike", "R\n\nR(a int)\n1\n\nR(b char(2))\n'z'\n",
       "R\n\nR(a int)\n1\n\nR(b char(2))\n'z'\n\nR(a int)\n1\n", kSuccess, 0},
      {"space_around_a_name_is_part_of_the_query", "R \n\nR(a int)\n1\n", "R \n\nR(a int)\n1\n\n",
       "Hiba a lekerdezesben: R \n", 1},
      {"lone_cr_is_an_ordinary_byte", "R\n\nR(a char(5))\n'x\ry'\n",
       "R\n\nR(a char(5))\n'x\ry'\n\nR(a char(5))\n'x\ry'\n", kSuccess, 0},
      {"bytes_are_bytes",
       "R\xff\n\nR\xff(a\0"s
       "b char(3))\n'\x80\0"s
       "z'\n",
       "R\xff\n\nR\xff(a\0"s
       "b char(3))\n'\x80\0"s
       "z'\n\nR\xff(a\0"s
       "b char(3))\n'\x80\0"s
       "z'\n",
       kSuccess, 0},
      {"header_line_forms",
       "plain\n\nR(a int, b char(10))\n\nT( id integer , label varchar(30) )\n\nR (a int)\n\n"
       "P(pos point, tag char(2))\n\nQ(x int) trailing words\n\nE(d char(5) not null)\n\nplain\n",
       "plain\n\nR(a int, b char(10))\n\nT(id int, label varchar(30))\n\nR (a int)\n\n"
       "P(pos int, tag char(2))\n\nQ(x int)\n\nE(d char(5))\n\nplain()\n\nplain()\n",
       kSuccess, 0},
      {"row_line_forms",
       "R\n\nR(a int, b char(10))\n1,'x'\n2, 'y'\n3 ,'a b'\n-4,'it's'\n5,plain\n6,' padded '\n"
       "x7,'z'\n'8','w'\n9,'p,q'\n10,'w',extra\n11,,'v'\n +12abc,abc'\n",
       "R\n\nR(a int, b char(10))\n1,'x'\n2,'y'\n3,'a b'\n-4,'it's'\n5,'plain'\n6,' padded '\n"
       "0,'z'\n0,'w'\n9,'p'\n10,'w'\n11,'v'\n12,''\n\n"
       "R(a int, b char(10))\n1,'x'\n2,'y'\n3,'a b'\n-4,'it's'\n5,'plain'\n6,' padded '\n"
       "0,'z'\n0,'w'\n9,'p'\n10,'w'\n11,'v'\n12,''\n",
       kSuccess, 0},
      {"lines_echoed_as_their_rows_print",
       "R\n\nR(a int, b char(3))\n" + kOddLines + "\nS(a int, b char(3))\n" + kOddLines,
       "R\n\nR(a int, b char(3))\n" + kEchoedRows + "\nS(a int, b char(3))\n" + kEchoedRows +
           "\nR(a int, b char(3))\n" + kEchoedRows,
       kSuccess, 0},
      // Forms the format leaves open: missing cells, integers out of range, empty and
      // declaration-less attribute pieces, bare type words, rows of a table without attributes.
      {"open_forms",
       "R\n\nR(a int, b char(3), c int)\n7\n99999999999,'q',-99999999999\n\nE()\n\nF(a)\n'v'\n\n"
       "G(d date, e INT)\n'x','y'\n\nH(a int,,b int,)\n1,2\n\nZ\nfoo\nbar\n",
       "R\n\nR(a int, b char(3), c int)\n7,'',0\n2147483647,'q',-2147483648\n\nE()\n\nF(a "
       ")\n'v'\n\n"
       "G(d date, e INT)\n'x','y'\n\nH(a int, b int)\n1,2\n\nZ()\n\n\n\n"
       "R(a int, b char(3), c int)\n7,'',0\n2147483647,'q',-2147483648\n",
       kSuccess, 0},
  };
  for (const FileCase& c : cases) RunFileCase(c);
}

// The database that the query cases run on.
const std::string kDatabase =
    "N(v int)\n3\n1\n\n"
    "M(w int)\n2\n3\n2\n\n"
    "R(a int, b int, name char(10))\n1,2,'Ann'\n2,3,'Bob'\n1,3,'ab'\n1,2,'Ann'\n0,5,'B'\n\n"
    "S(c int, d char(3))\n2,'x'\n5,'z'\n\n"
    "T(d char(3), c int)\n'x',2\n";

// The constructor's defaults let a succeeding case be written as query and result alone; failing
// cases are built by Fails and Silent, which set the status to 1.
struct QueryCase {
  QueryCase(std::string q, std::string r, std::string c = "", int s = 0)
      : query(std::move(q)), result(std::move(r)), console(std::move(c)), status(s) {}
  std::string query;
  std::string result;   // the printed result table; empty when the run ends early
  std::string console;  // empty means the success message
  int status;
};

// Uses kDatabase both as input and as its own expected echo. This holds only while kDatabase is
// written exactly as relalg prints tables: a row such as 2, 'x' would echo without its space and
// fail the cases all at once.
void RunQueryCases(const std::vector<QueryCase>& cases) {
  for (const QueryCase& c : cases) {
    std::string prefix = c.query + "\n\n" + kDatabase + "\n";
    // An empty console stands for the success message only with status 0; with status 1 it stays
    // empty, which is what Silent relies on. The name points into c.query, which lives through the
    // call.
    RunFileCase({c.query.c_str(), c.query + "\n\n" + kDatabase, prefix + c.result,
                 c.console.empty() && c.status == 0 ? kSuccess : c.console, c.status});
  }
}

// The text is the piece the message quotes, often an inner one: minus(N, minus(S,T)) fails with
// minus(S,T). Its spaces count, as in "N " for union(N ,M).
QueryCase Fails(std::string query, std::string text) {
  return {query, "", "Hiba a lekerdezesben: " + text + "\n", 1};
}
// A query that ends with status 1 and prints nothing; the status must be given, or RunQueryCases
// would expect the success message.
QueryCase Silent(std::string query) { return {query, "", "", 1}; }

const std::string kN = "N(v int)\n3\n1\n";
// Only the header, so that a selection case appends the rows it expects, or none.
const std::string kR = "R(a int, b int, name char(10))\n";
// The rows of R with a = 1 in R's own order; the repeated 'Ann' row stays, since a selection
// removes no duplicates.
const std::string kRowsA1 = "1,2,'Ann'\n1,3,'ab'\n1,2,'Ann'\n";

TEST(EndToEnd, ExpressionsUnionAndDifference) {
  // Rows of the second argument that the first lacks come first, once each, then the first
  // argument's rows unchanged. N holds 3, 1 and M holds 2, 3, 2, so one 2 precedes 3, 1;
  // union(M,N) puts 1 before 2, 3, 2 and keeps both 2s.
  const std::string unionNM = "N(v int)\n2\n3\n1\n";
  // The second argument is evaluated first: union(join(N,M),nosuch) reports nosuch, while
  // union(nosuch,join(N,M)) ends as silently as join(N,M) alone. A difference keeps the duplicates
  // of its first argument: minus(M,N) leaves both 2s.
  RunQueryCases({
      {"N", kN},
      {"union(N,M)", unionNM},
      {"union (N, M)", unionNM},
      {"  union(N,M)", unionNM},
      {"union(N,M", unionNM},
      {"union(N,M) ", unionNM},
      {"union(M,N)", "M(w int)\n1\n2\n3\n2\n"},
      {"union(N,N)", kN},
      {"minus(M,N)", "M(w int)\n2\n2\n"},
      {"minus(N,M)", "N(v int)\n1\n"},
      {"minus(M,M)", "M(w int)\n"},
      {"minus(union(N,M), M)", "N(v int)\n1\n"},
      // an empty argument on either side
      {"union(N, select(M, EQ(w,9)))", kN},
      {"union(select(N, EQ(v,9)), M)", "N(v int)\n2\n3\n"},
      {"minus(select(N, EQ(v,9)), M)", "N(v int)\n"},
      {"minus(N, select(M, EQ(w,9)))", kN},
      {"product(select(R, EQ(name,'(')), S)", "R(a int, b int, name char(10), c int, d char(3))\n"},
      Fails("union(N ,M)", "N "),
      Fails("union(N, M )", "M "),
      Fails("join(N)", "join(N)"),
      Fails("union(N,  )", ""),  // the second argument is the empty text
      Fails("union(N,   ", "union(N,   "),
      Fails("union(join(N,M),nosuch)", "nosuch"),
      Fails("union(N,S)", "union(N,S)"),
      Fails("minus(S,T)", "minus(S,T)"),
      Fails("minus(N, minus(S,T))", "minus(S,T)"),
      Silent("Union(N,M)"),
      Silent("\tunion(N,M)"),
      Silent("join(N,M)"),
      Silent("union(nosuch,join(N,M))"),
  });
}

TEST(EndToEnd, ProductProjectionAndRenaming) {
  // A product runs through the second table for each row of the first. A projection sorts its rows
  // and drops duplicates, so R's five rows give four; renaming keeps order and duplicates. Where a
  // name occurs twice the last one counts: in product(S,T) the c taken is T's, giving 2 and not 2,
  // 5.
  RunQueryCases({
      {"product(N,S)", "N(v int, c int, d char(3))\n3,2,'x'\n3,5,'z'\n1,2,'x'\n1,5,'z'\n"},
      {"product(N,N)", "N(v int, v int)\n3,3\n3,1\n1,3\n1,1\n"},
      {"product(N,select(N, EQ(v,9)))", "N(v int, v int)\n"},
      {"project(product(S,T), c)", "S(c int)\n2\n"},
      {"project(R, name, a)", "R(name char(10), a int)\n'Ann',1\n'B',0\n'Bob',2\n'ab',1\n"},
      {"project(R, a, a)", "R(a int, a int)\n0,0\n1,1\n2,2\n"},
      {"project(R, a, b, )", "R(a int, b int)\n0,5\n1,2\n1,3\n2,3\n"},
      {"project(M,w)", "M(w int)\n2\n3\n"},
      {"rename(R, X(p, q, r))",
       "X(p int, q int, r char(10))\n1,2,'Ann'\n2,3,'Bob'\n1,3,'ab'\n1,2,'Ann'\n0,5,'B'\n"},
      {"rename(N, X (z))", "X (z int)\n3\n1\n"},
      {"rename(N, X(z ,y))", "X(z  int)\n3\n1\n"},
      {"rename(S, X(,y))", "X( int, y char(3))\n2,'x'\n5,'z'\n"},
      {"rename(S, X(p,q)", "X(p int, q char(3))\n2,'x'\n5,'z'\n"},
      {"project(rename(S, X(,y)), y, ,y)", "X(y char(3),  int, y char(3))\n'x',2,'x'\n'z',5,'z'\n"},
      Fails("project(R, a ,b)", "project(R, a ,b)"),
      Fails("project(R, a, ,b)", "project(R, a, ,b)"),
      Fails("project(R,  )", "project(R,  )"),
      Fails("project(R, zz)", "project(R, zz)"),
      Fails("rename(R, X(p))", "rename(R, X(p))"),
      Fails("rename(N, X)", "rename(N, X)"),
  });
}

TEST(EndToEnd, Selection) {
  const std::string ann = "1,2,'Ann'\n1,2,'Ann'\n";
  const std::string all = "1,2,'Ann'\n2,3,'Bob'\n1,3,'ab'\n1,2,'Ann'\n0,5,'B'\n";
  // Texts compare byte by byte with their quotes: 'ab' is greater than 'ab c' because the closing
  // quote (0x27) sorts after a space (0x20). A space after the comma belongs to the operand, so in
  // EQ(a, b) the second operand is not the attribute b but reads as the number 0, as '5' in quotes
  // does, and the row with a = 0 is found. OR(EQ(a,1),EQ(1,2)) fails only once the row with a = 2
  // reaches its second part.
  RunQueryCases({
      {"select(R, EQ(a,1))", kR + kRowsA1},
      {"select(R, AND(EQ(a,1),OR(EQ(b,2),EQ(b,3))))", kR + kRowsA1},
      {"select(R, NOT(NOT(EQ(a,1))))", kR + kRowsA1},
      {"select(R, EQ(a, 1))", kR + kRowsA1},
      {"select(R, EQ(a,1", kR + kRowsA1},
      {"select(R, EQ(1,a))", kR + kRowsA1},
      {"select(R, EQ(name,'Ann'))", kR + ann},
      {"select(R, EQ('Ann',name))", kR + ann},
      {"select(R, AND(EQ(a,1), EQ(b,2)))", kR + ann},
      {"select(R, EQ(name,Ann))", kR},
      {"select(R, EQ(name, 'Ann'))", kR},
      {"select(R, NOT( EQ(a,1)))", kR},
      {"select(R, EQ(name,'x,y'))", kR},
      {"select(R, EQ(a, b))", kR + "0,5,'B'\n"},
      {"select(R, EQ(a,'5'))", kR + "0,5,'B'\n"},
      {"select(R, LT(1,a))", kR + "2,3,'Bob'\n"},
      {"select(R, GT(name,'ab c'))", kR + "1,3,'ab'\n"},
      {"select(R, LT(name,'a'))", kR + "1,2,'Ann'\n2,3,'Bob'\n1,2,'Ann'\n0,5,'B'\n"},
      {"select(R, LT(name,5))", kR + all},
      {"select(R, eq(a,1))", kR + all},
      {"select(R, EQ (a,1))", kR + all},
      {"select(R, OR(EQ(name,')'),EQ(a,2)))", kR + "2,3,'Bob'\n"},
      {"select(R, EQ(a,b))", kR},
      {"select(N, LT(v,99999999999))", kN},
      {"select(N, GT(v,-99999999999))", kN},
      // Pieces that are never reached are never judged.
      {"select(R, AND(EQ(a,7),EQ(1,2)))", kR},
      {"select(select(N, EQ(v,9)), EQ(1,2))", "N(v int)\n"},
      Fails("select(R, EQ(1,2))", "EQ(1,2)"),
      Fails("select(R, XX(1,2))", "XX(1,2)"),
      Fails("select(R, EQ(zz,1))", "EQ(zz,1)"),
      Fails("select(R, EQ(a,name))", "EQ(a,name)"),
      Fails("select(R, AND(EQ(a,1)))", "AND(EQ(a,1))"),
      Fails("select(R, OR(EQ(a,1),EQ(1,2)))", "EQ(1,2)"),
      Fails("select(R, EQ(a 1))", "EQ(a 1)"),
      Fails("select(R, a)", "a"),
  });
}

// Command line and file handling.
TEST(EndToEnd, CommandLineAndFiles) {
  const std::string input = "R\n\nR(a int)\n1\n";
  const std::string report = "R\n\nR(a int)\n1\n\nR(a int)\n1\n";
  {
    ScratchDir dir;
    WriteFile(dir / "in.txt", input);
    for (const char* args : {"", "in.txt"}) {
      RunResult run = RunRelalg(dir, args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console, "Nincs eleg parameter!");
    }
    // Nothing but the input and the captured console streams.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / ""))
      ++entries;
    // The input and two captured streams; a fourth entry would mean that a run without enough
    // arguments had created a file. The count has to precede the next run, which writes out.txt.
    EXPECT_EQ(entries, 3u);

    RunResult extra = RunRelalg(dir, "in.txt out.txt more args");
    EXPECT_EQ(extra.status, 0);
    EXPECT_EQ(extra.console, kSuccess);
    EXPECT_EQ(ReadFile(dir / "out.txt"), report);
  }
  {  // a missing input leaves an existing output alone
    ScratchDir dir;
    WriteFile(dir / "out.txt", "keep");
    RunResult run = RunRelalg(dir, "missing.txt out.txt");
    // Status 2 is kept for an input that cannot be read; missing arguments, failing queries and
    // output errors give 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.console, "Hiba az inputfajllal!\n");
    EXPECT_EQ(ReadFile(dir / "out.txt"), "keep");
  }
  {  // a folder as input: nothing is created
    ScratchDir dir;
    std::filesystem::create_directory(dir / "folder");
    // On POSIX systems a folder can be opened for reading and fails only when read, so a
    // successful open is not yet reason to create the output.
    RunResult run = RunRelalg(dir, "folder out.txt");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.console, "Hiba az inputfajllal!\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
  }
  {  // an output that cannot be created
    ScratchDir dir;
    WriteFile(dir / "in.txt", input);
    RunResult run = RunRelalg(dir, "in.txt no/such/folder/out.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, "Hiba az outputfajllal!\n");
  }
  {  // the input named as output, directly or through a link, is never truncated
    ScratchDir dir;
    WriteFile(dir / "in.txt", input);
    // The target is relative to the link's own folder, so it names the in.txt beside it.
    std::filesystem::create_symlink("in.txt", dir / "link.txt");
    // Three ways to name one file; comparing the paths as text would catch only the first.
    for (const char* args : {"in.txt in.txt", "in.txt ./in.txt", "in.txt link.txt"}) {
      RunResult run = RunRelalg(dir, args);
      EXPECT_EQ(run.status, 1) << args;
      EXPECT_EQ(run.console, "Hiba az outputfajllal!\n") << args;
      // Also what lets the next spelling start from the same input, as the three share one folder.
      EXPECT_EQ(ReadFile(dir / "in.txt"), input) << args;
    }
  }
  {  // a write that fails is never reported as success
    ScratchDir dir;
    WriteFile(dir / "in.txt", input);
    // On Linux /dev/full opens normally and refuses each write for lack of space, so the error
    // shows only when buffered bytes are written out, after the query itself has succeeded.
    RunResult run = RunRelalg(dir, "in.txt /dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, "Hiba az outputfajllal!\n");
    EXPECT_EQ(run.errors, "");
  }
}

// The bundled examples produce the reports stored beside them.
TEST(EndToEnd, Examples) {
  // The macro has to expand to a string literal, as it is joined to "/examples" at compile time.
  const std::filesystem::path examples = RELALG_SOURCE_DIR "/examples";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ScratchDir dir;
    // Works on a copy, so the run writes nothing into the examples folder.
    std::filesystem::copy_file(entry.path(), dir / "input.txt");
    RunResult run = RunRelalg(dir, "input.txt output.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, kSuccess);
    std::filesystem::path expected = entry.path();
    expected.replace_extension(".expected");
    EXPECT_EQ(ReadFile(dir / "output.txt"), ReadFile(expected));
    ++checked;
  }
  // Without this, a folder with no .txt files would pass with nothing compared.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace relalg_test
