// Hostile files: very large inputs, very long lines, many tables, wide tables, huge and deeply
// nested queries. Each must end with a documented outcome (and, in the sanitizer build, without
// a sanitizer report), never a crash or a message on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_binary.h"

namespace relalg_test {
namespace {

const std::string kSuccess = "Sikeres vegrehajtas.";

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string Tail(const std::filesystem::path& path, size_t bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  auto size = static_cast<size_t>(in.tellg());
  size_t start = size > bytes ? size - bytes : 0;
  in.seekg(static_cast<std::streamoff>(start));
  std::string tail(size - start, '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return tail;
}

TEST(HostileFiles, TwoHundredMegabyteInput) {
  ScratchDir dir;
  const std::string query = "select(R, EQ(a,-1))";
  size_t rows = 0;
  {
    std::ofstream out(dir / "input.txt", std::ios::binary);
    out << query << "\n\nR(a int, b char(40))\n";
    std::string block;
    for (size_t i = 0; i < 5'000'000; ++i) {
      block +=
          std::to_string(i) + ",'row number " + std::to_string(i % 1000) + " of the big table'\n";
      ++rows;
      if (block.size() > (1 << 20)) {
        out << block;
        block.clear();
      }
    }
    out << block;
  }
  const auto inputSize = std::filesystem::file_size(dir / "input.txt");
  ASSERT_GT(inputSize, 200'000'000u);
  RunResult run = RunRelalg(dir, "input.txt output.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, kSuccess);
  EXPECT_EQ(run.errors, "");
  // The rows are already in printed form, so the report is the input, an empty line and the
  // empty result's header line.
  EXPECT_EQ(std::filesystem::file_size(dir / "output.txt"),
            inputSize + std::string("\nR(a int, b char(40))\n").size());
  const std::string ending =
      "\n4999999,'row number 999 of the big table'\n\nR(a int, b char(40))\n";
  EXPECT_EQ(Tail(dir / "output.txt", ending.size()), ending);
}

TEST(HostileFiles, FiftyMegabyteLine) {
  ScratchDir dir;
  const std::string text = Repeat("x", 50'000'000);
  WriteFile(dir / "input.txt", "R\n\nR(a int, b char(9))\n7,'" + text + "'\n");
  RunResult run = RunRelalg(dir, "input.txt output.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, kSuccess);
  const std::string row = "7,'" + text + "'\n";
  EXPECT_EQ(ReadFile(dir / "output.txt"),
            "R\n\nR(a int, b char(9))\n" + row + "\nR(a int, b char(9))\n" + row);
}

TEST(HostileFiles, BytesOfEveryValueInNamesAndTexts) {
  using namespace std::string_literals;
  ScratchDir dir;
  const std::string name = "R\x01\xff\x80"s;
  const std::string attribute = "a\0\xfe"s;
  const std::string text = "\0\x7f\x80\xff\t\r"s;
  const std::string header = name + "(" + attribute + " char(9), n int)";
  const std::string query = "select(" + name + ", EQ(" + attribute + ",'" + text + "'))";
  WriteFile(dir / "input.txt", query + "\n\n" + header + "\n'" + text + "',1\n'other',2\n");
  RunResult run = RunRelalg(dir, "input.txt output.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, kSuccess);
  EXPECT_EQ(ReadFile(dir / "output.txt"), query + "\n\n" + header + "\n'" + text +
                                              "',1\n'other',2\n\n" + header + "\n'" + text +
                                              "',1\n");
}

TEST(HostileFiles, HundredThousandTables) {
  ScratchDir dir;
  std::string input = "T99999\n\n";
  std::string report = "T99999\n";
  for (int i = 0; i < 100'000; ++i) {
    const std::string number = std::to_string(i);
    std::string block = "T";
    block += number;
    block += "(a int)\n";
    block += number;
    block += '\n';
    input += block;
    input += '\n';
    report += '\n';
    report += block;
  }
  WriteFile(dir / "input.txt", input);
  RunResult run = RunRelalg(dir, "input.txt output.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "output.txt"), report + "\nT99999(a int)\n99999\n");
}

TEST(HostileFiles, TenThousandAttributes) {
  ScratchDir dir;
  std::string header = "W(";
  std::string row;
  for (int i = 0; i < 10'000; ++i) {
    header += i ? ", a" : "a";
    header += std::to_string(i);
    header += " int";
    if (i != 0) row += ',';
    row += std::to_string(i);
  }
  header += ")";
  const std::string query = "project(select(W, EQ(a5000,5000)), a9999, a0)";
  WriteFile(dir / "input.txt", query + "\n\n" + header + "\n" + row + "\n");
  RunResult run = RunRelalg(dir, "input.txt output.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "output.txt"),
            query + "\n\n" + header + "\n" + row + "\n\nW(a9999 int, a0 int)\n9999,0\n");
}

TEST(HostileFiles, MegabyteQueries) {
  const std::string database = "\n\nR(a int)\n1\n2\n3\n";
  {  // a valid one: a long OR chain
    ScratchDir dir;
    const size_t depth = 1'000'000 / 12;
    const std::string condition = Repeat("OR(EQ(a,0),", depth) + "EQ(a,2)" + Repeat(")", depth);
    WriteFile(dir / "input.txt", "select(R, " + condition + ")" + database);
    RunResult run = RunRelalg(dir, "input.txt output.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Tail(dir / "output.txt", 12), "\nR(a int)\n2\n");
  }
  {  // a megabyte that names nothing: the message quotes it whole
    ScratchDir dir;
    const std::string garbage = Repeat("x(", 500'000);
    WriteFile(dir / "input.txt", garbage + database);
    RunResult run = RunRelalg(dir, "input.txt output.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, "Hiba a lekerdezesben: " + garbage + "\n");
    EXPECT_EQ(run.errors, "");
  }
}

// Giant queries: the query's index costs a few bytes per comma, parenthesis, quote or run of
// spaces and nothing for other bytes, so a 50 MB literal runs within a limit of 8 (relalg) or 16
// (relalg-check, which holds the query more than once) times its size, half of which is the
// values' share. A projection list of millions of names makes a result of
// millions of attributes, which holds a header entry per attribute, so it gets no limit here.
TEST(HostileFiles, GiantQueries) {
  const std::string database = "\n\nR(a int, b char(5))\n1,'x'\n";
  {
    ScratchDir dir;
    WriteFile(dir / "input.txt",
              "select(R,EQ(b,'" + Repeat("x", 50'000'000) + "'))" + database);
    const std::string args = "input.txt output.txt";
    RunResult run = kLimitsApply ? RunProgramUnderLimit(dir, RELALG_BINARY, args, 400)
                                 : RunRelalg(dir, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, kSuccess);
    EXPECT_EQ(Tail(dir / "output.txt", 22), "\n\nR(a int, b char(5))\n");
    RunResult check = kLimitsApply
                          ? RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "input.txt", 800)
                          : RunProgram(dir, RELALG_CHECK_BINARY, "input.txt");
    EXPECT_EQ(check.status, 0) << check.console;
    EXPECT_EQ(check.errors, "");
  }
  {
    ScratchDir dir;
    const size_t names = 2'500'000;  // 5 MB of query
    WriteFile(dir / "input.txt", "project(R," + Repeat("a,", names - 1) + "a)" + database);
    RunResult run = RunRelalg(dir, "input.txt output.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, kSuccess);
    EXPECT_EQ(Tail(dir / "output.txt", 2 * names + 1), "\n" + Repeat("1,", names - 1) + "1\n");
    RunResult check = RunProgram(dir, RELALG_CHECK_BINARY, "input.txt");
    EXPECT_LE(check.status, 1) << check.console;
    EXPECT_EQ(check.errors, "");
  }
}

// A list that names attributes tens of thousands of times makes rows as long: the distinct rows
// are found on the source rows, by the columns the list names, and only those are gathered. The
// first place of each name decides the order (b before a for "b,a,b,a,..."); equal rows, even
// far apart in the source, come once.
TEST(HostileFiles, WideProjectionKeepsEachRowOnceInOrder) {
  const std::string table = "R(a int, b char(5))\n2,'x'\n1,'y'\n2,'z'\n1,'x'\n3,'y'\n2,'x'\n";
  struct Case {
    std::string repeated;  // the list repeats these names, commas between
    size_t times;
    std::string header;             // the result's attributes for one repetition
    std::vector<std::string> rows;  // the result's cells for one repetition, row by row
  };
  const Case cases[] = {
      {"a", 70'000, "a int", {"1", "2", "3"}},
      {"b,a", 35'000, "b char(5), a int", {"'x',1", "'x',2", "'y',1", "'y',3", "'z',2"}},
      {"a,b,a",
       25'000,
       "a int, b char(5), a int",
       {"1,'x',1", "1,'y',1", "2,'x',2", "2,'z',2", "3,'y',3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeated);
    ScratchDir dir;
    const std::string query =
        "project(R," + Repeat(c.repeated + ",", c.times - 1) + c.repeated + ")";
    WriteFile(dir / "input.txt", query + "\n\n" + table);
    RunResult run = RunRelalg(dir, "input.txt output.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, kSuccess);
    std::string expected =
        query + "\n\n" + table + "\nR(" + Repeat(c.header + ", ", c.times - 1) + c.header + ")\n";
    for (const std::string& row : c.rows) {
      expected += Repeat(row + ",", c.times - 1) + row + "\n";
    }
    EXPECT_EQ(ReadFile(dir / "output.txt"), expected);
  }
}

// Projection lists of 50 MB: 25 million names make a result of as many attributes. A header holds
// each distinct attribute once, the list's names are read from the query's text rather than kept,
// and the header's handles serve as the projection's columns, so both programs run in memory of
// the order of the query (before, 64 bytes per attribute, the list took 2.4 GB in relalg and
// 3.7 GB in relalg-check). Under the sanitizers no limit applies and every access is checked, so
// the lists are 2 million names (4 MB): still millions of attributes, far past every buffer's
// first size, in a tenth of the time; the plain build runs the full size under its limit.
TEST(HostileFiles, FiftyMegabyteProjectionLists) {
  const std::string database = "\n\nR(a int, b char(5))\n1,'x'\n";
  const size_t names = kSanitized ? 2'000'000 : 25'000'000;
  struct Case {
    std::string repeated;  // the list repeats these names, commas between, `names` in all
    std::string header;    // the result's attributes for one repetition, as printed
    std::string row;       // the result's cells for one repetition
  };
  const Case cases[] = {{"a", "a int", "1"}, {"a,b", "a int, b char(5)", "1,'x'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeated);
    ScratchDir dir;
    const size_t times = c.repeated == "a" ? names : names / 2;
    const std::string list = Repeat(c.repeated + ",", times - 1) + c.repeated;
    const std::string query = "project(R," + list + ")";
    WriteFile(dir / "input.txt", query + database);
    const std::string args = "input.txt output.txt";
    // Under a limit of address space the values' range takes half, so 512 MiB is the run's (it
    // needs about 0.3 GB; the header of 64 bytes per attribute alone took 1.6 GB).
    RunResult run =
        kLimitsApply ? RunProgramUnderLimit(dir, RELALG_BINARY, args, 1024) : RunRelalg(dir, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, kSuccess);
    EXPECT_EQ(run.errors, "");
    const std::string ending =
        ", " + c.header + ")\n" + Repeat(c.row + ",", times - 1) + c.row + "\n";
    EXPECT_EQ(Tail(dir / "output.txt", ending.size()), ending);
    // The query line, the table, an empty line, then "R(" and the attributes joined by ", ",
    // ")\n", and the row's cells joined by ",", "\n".
    const size_t headerSize = 2 + times * (c.header.size() + 2) - 2 + 2;
    const size_t rowSize = times * (c.row.size() + 1);
    EXPECT_EQ(std::filesystem::file_size(dir / "output.txt"),
              query.size() + database.size() + 1 + headerSize + rowSize);
    RunResult check = kLimitsApply
                          ? RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "input.txt", 1024)
                          : RunProgram(dir, RELALG_CHECK_BINARY, "input.txt");
    EXPECT_EQ(check.status, 0) << check.console.substr(0, 500);
    EXPECT_EQ(check.errors, "");
  }
}

// The sanitizer's allocator reports a failed operator new and aborts instead of throwing
// std::bad_alloc, so this outcome can only be seen in a plain build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RELALG_ALLOCATOR_ABORTS 1
#endif
#endif

TEST(HostileFiles, ResultTooLargeForMemory) {
#ifdef RELALG_ALLOCATOR_ABORTS
  GTEST_SKIP() << "the sanitizer's allocator aborts where the system's throws std::bad_alloc";
#endif
  ScratchDir dir;
  std::string input = "product(R,product(R,R))\n\nR(a int)\n";
  std::string rows;
  for (int i = 0; i < 100'000; ++i) rows += std::to_string(i) + "\n";
  WriteFile(dir / "input.txt", input + rows);
  RunResult run = RunRelalg(dir, "input.txt output.txt");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, "Nincs eleg memoria!\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(ReadFile(dir / "output.txt"), "product(R,product(R,R))\n\nR(a int)\n" + rows + "\n");
}

// Queries and conditions nested `depth` deep evaluate correctly, without recursion.
void CheckDeepNesting(size_t depth) {
  const std::string database = "\n\nR(a int, b char(3))\n3,'x'\n1,'y'\n2,'x'\n";
  const std::string expectedR = "R(a int, b char(3))\n3,'x'\n1,'y'\n2,'x'\n";
  struct Case {
    std::string query;
    std::string result;
  };
  {
    const Case cases[] = {
        {Repeat("union(", depth) + "R" + Repeat(",R)", depth), expectedR},
        {Repeat("union(R,", depth) + "R" + Repeat(")", depth), expectedR},
        {Repeat("minus(", depth) + "R" + Repeat(",select(R, EQ(a,9)))", depth), expectedR},
        {"select(R, " + Repeat("NOT(", depth) + "EQ(a,1)" + Repeat(")", depth) + ")",
         depth % 2 ? "R(a int, b char(3))\n3,'x'\n2,'x'\n" : "R(a int, b char(3))\n1,'y'\n"},
        {"select(R, " + Repeat("AND(EQ(b,'x'),", depth) + "GT(a,2)" + Repeat(")", depth) + ")",
         "R(a int, b char(3))\n3,'x'\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.query.substr(0, 40) + " depth " + std::to_string(depth));
      ScratchDir dir;
      WriteFile(dir / "input.txt", c.query + database);
      RunResult run = RunRelalg(dir, "input.txt output.txt");
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.console, kSuccess);
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(Tail(dir / "output.txt", c.result.size() + 1), "\n" + c.result);
    }
  }
}

TEST(HostileFiles, DeepNesting) { CheckDeepNesting(10'000); }

// A million deep in the plain build. Under the sanitizers, whose checks make each level slow and
// whose frames are several times larger, 200,000 levels are still far more than a recursive walk
// could take on an 8 MiB stack, in a fifth of the time.
TEST(HostileFiles, MillionDeepNesting) { CheckDeepNesting(kSanitized ? 200'000 : 1'000'000); }

// The reader hands out lines as views into its buffer, reads blocks of 1 MiB, doubles the buffer
// for a longer line and shrinks it again after one longer than four blocks. Rows with findings
// (a cell short, two texts without a comma, a cell too many) follow lines whose lengths fall just
// under and over each of those sizes, so that the buffer moves, grows or shrinks between a row
// and the events after it. Every face that reads a file must give what it gives for the same
// bytes on standard input, which are read whole into memory first; in the sanitizer build a
// view that outlived its bytes is also reported where it is read.
TEST(HostileFiles, LinesAroundTheReadersBlockSizes) {
  constexpr size_t kBlock = size_t{1} << 20;
  const std::string rowsWithFindings = "3\n4,'y',6\n\nS(a char(5),b char(5))\n'x''y'\n'p' 'q'\n";
  for (size_t blocks : {1, 2, 4, 5}) {
    for (long delta : {-2L, -1L, 0L, 1L}) {
      SCOPED_TRACE("blocks " + std::to_string(blocks) + ", delta " + std::to_string(delta));
      ScratchDir dir;
      const size_t length = static_cast<size_t>(static_cast<long>(blocks * kBlock) + delta);
      const std::string longRow = "1,'" + std::string(length, 'x') + "'\n";
      const std::string header = "R\n\nR(a int,b char(5))\n";
      WriteFile(dir / "input.txt", header + longRow + rowsWithFindings);
      WriteFile(dir / "model.txt", header + longRow + "2,'z'\n");
      // What a face prints for input.txt, and for the same bytes on standard input.
      auto same = [&](const std::string& options) {
        RunResult fromFile = RunProgram(dir, RELALG_CHECK_BINARY, options + " input.txt");
        RunResult fromMemory = RunProgram(dir, RELALG_CHECK_BINARY, options + " - < input.txt");
        std::string expected = fromMemory.console;
        for (size_t at = 0; (at = expected.find("<stdin>", at)) != std::string::npos;) {
          expected.replace(at, 7, "input.txt");
        }
        EXPECT_EQ(fromFile.status, fromMemory.status) << options;
        EXPECT_EQ(fromFile.console, expected) << options;
        EXPECT_EQ(fromFile.errors, "") << options;
        return fromFile;
      };
      RunResult check = same("");
      EXPECT_EQ(check.status, 1);
      EXPECT_NE(check.console.find("[texts-without-comma]"), std::string::npos);
      same("--tree --format=json");
      EXPECT_EQ(same("--model=model.txt").status, 3);  // other rows than the model's

      RunResult relalg = RunRelalg(dir, "model.txt report.txt");
      EXPECT_EQ(relalg.status, 0);
      EXPECT_EQ(relalg.errors, "");
      EXPECT_EQ(same("--expect=report.txt").status, 3);
    }
  }
}

// A file-size limit (ulimit -f, here 512 bytes: less than either output, more than the console
// texts) makes a write fail as a full disk does: relalg says so on the console with status 1,
// relalg-check on standard error with status 4; neither is ended by the signal.
TEST(HostileFiles, FileSizeLimitIsAWriteError) {
  ScratchDir dir;
  std::filesystem::copy_file(std::string(RELALG_SOURCE_DIR) + "/examples/school.txt",
                             dir / "school.txt");
  auto limited = [&](const std::string& program, const std::string& args) {
    return RunProgram(dir, "sh", "-c 'ulimit -f 1 && exec \"$0\" \"$@\"' '" + program + "' " + args);
  };
  RunResult relalg = limited(RELALG_BINARY, "school.txt report.txt");
  EXPECT_EQ(relalg.status, 1);
  EXPECT_EQ(relalg.console, "Hiba az outputfajllal!\n");
  RunResult check = limited(RELALG_CHECK_BINARY, "--tree school.txt");
  EXPECT_EQ(check.status, 4);
  EXPECT_EQ(check.errors, "relalg-check: cannot write the output\n");
}

// Language-server bodies of many small values under a memory limit: 2 MB of "[1,1,...]" under
// 48 MiB, 30 MB of "[{},{},...]" under 256 MiB (the library's own reading takes about 17 and 34
// times the body, and its destructor allocates once more). Each gets an error answer (it is no
// request; the second is over its budget), the requests around it their answers, and the server
// ends as the client asks.
TEST(HostileFiles, LanguageServerBodiesOfManySmallValuesUnderALimit) {
  if (!kLimitsApply) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  auto frame = [](const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  struct Case {
    std::string piece;
    size_t times;
    size_t mebibytes;
  } cases[] = {{"1,", 1'000'000, 48}, {"{},", 10'000'000, 256}};
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string values = "[" + Repeat(c.piece, c.times);
    values.back() = ']';
    WriteFile(dir / "messages.bin",
              frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") +
                  frame(values) + frame(R"({"jsonrpc":"2.0","id":7,"method":"shutdown"})") +
                  frame(R"({"jsonrpc":"2.0","method":"exit"})"));
    values.clear();
    RunResult run =
        RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "--lsp < messages.bin", c.mebibytes);
    EXPECT_EQ(run.status, 0) << c.piece << run.errors;
    EXPECT_NE(run.console.find(R"("id":1,"jsonrpc":"2.0","result")"), std::string::npos);
    EXPECT_NE(run.console.find(R"("error":{"code":-32600)"), std::string::npos);
    EXPECT_NE(run.console.find(R"("id":7,"jsonrpc":"2.0","result":null)"), std::string::npos);
  }
}

// A FIFO is read as a stream, once. One that is never written gives up after --timeout with
// status 4, as INPUT, MODEL or REPORT; one written late is read whole, after a word on standard
// error that relalg-check is waiting for it.
TEST(HostileFiles, FifosAreWaitedForWithinTheTimeout) {
  ScratchDir dir;
  const std::string school = std::string(RELALG_SOURCE_DIR) + "/examples/school.txt";
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& args :
       {std::string("--timeout=1 fifo"), "--timeout=1 --model=fifo '" + school + "'",
        "--timeout=1 --expect=fifo '" + school + "'"}) {
    RunResult run = RunProgram(dir, RELALG_CHECK_BINARY, args);
    EXPECT_EQ(run.status, 4) << args;
    EXPECT_EQ(run.errors, "relalg-check: cannot read fifo: nothing came in time (--timeout)\n")
        << args;
  }
  RunResult late = RunProgram(dir, "sh", "-c '(sleep 3; cat \"$1\" > fifo) & exec \"$0\" --tree fifo' '" +
                                              std::string(RELALG_CHECK_BINARY) + "' '" + school + "'");
  RunResult direct = RunProgram(dir, RELALG_CHECK_BINARY, "--tree '" + school + "'");
  EXPECT_EQ(late.status, 0);
  EXPECT_EQ(late.console, direct.console);
  EXPECT_EQ(late.errors,
            "relalg-check: waiting for fifo to be written; --timeout=SECONDS gives up\n");
}

}  // namespace
}  // namespace relalg_test
