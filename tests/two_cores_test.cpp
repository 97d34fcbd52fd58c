// Work split between two threads gives exactly what the one-thread path gives.
//
// Loading takes row lines in runs of whatever the input has read and splits a run between two
// threads; printing a large table and sorting the two tables of a union or a difference are split
// too. Each case runs once with nothing split (the one-thread reference) and again under
// settings that split everything and read the file a few bytes at a time, so that runs start and
// end at every position: inside a line, between "\r" and "\n", at the line end right before an
// empty line, at the end of a block. Report, console text and exit status must not change.
#include "support/two_cores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "eval/driver.h"
#include "run_binary.h"

namespace relalg_test {
namespace {

struct Outcome {
  int status;
  std::string console;
  std::string report;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "status " << outcome.status << ", console \"" << outcome.console << "\", report\n"
       << outcome.report;
}

// Runs the program on `input` as a file, the way the command line does.
Outcome RunFile(const ScratchDir& dir, const std::string& input, const WorkTuning& tuning) {
  WriteFile(dir / "input.txt", input);
  const std::string in = (dir / "input.txt").string(), out = (dir / "output.txt").string();
  const char* argv[] = {"relalg", in.c_str(), out.c_str()};
  Outcome outcome;
  outcome.status = RunCommandLine(3, argv, outcome.console, tuning);
  outcome.report = ReadFile(dir / "output.txt");
  return outcome;
}

Outcome RunMemory(const std::string& input, const WorkTuning& tuning) {
  Outcome outcome;
  outcome.status = RunInMemory(input, outcome.report, outcome.console, tuning);
  return outcome;
}

WorkTuning OneThread() {
  WorkTuning tuning;
  tuning.parallelMinimum = SIZE_MAX;
  return tuning;
}

WorkTuning SplitEverything(size_t readBlock, size_t printRows) {
  WorkTuning tuning;
  tuning.readBlock = readBlock;
  tuning.parallelMinimum = 1;
  tuning.printRows = printRows;
  return tuning;
}

// `count` row lines of R(id int, grp int, name char(20), city char(12)), in a scrambled order
// and with repeated rows, each ending with `lineEnd`.
std::string Rows(int count, int seed, const std::string& lineEnd) {
  static const char* const kCities[] = {"Szeged", "Pecs", "Eger", "Gyor", "Erd"};
  std::string rows;
  for (int i = 0; i < count; ++i) {
    int id = (i * 37 + seed) % (count / 2 + 1);
    rows += std::to_string(id) + "," + std::to_string(id % 7 - 3) + ",'name " +
            std::to_string(id % 11) + "','" + kCities[id % 5] + "'" + lineEnd;
  }
  return rows;
}

std::string Database(const std::string& query, const std::string& lineEnd) {
  const std::string header = "(id int, grp int, name char(20), city char(12))" + lineEnd;
  return query + lineEnd + lineEnd + "R" + header + Rows(120, 1, lineEnd) + lineEnd + "S" + header +
         Rows(90, 5, lineEnd) + lineEnd + "U" + header + Rows(60, 3, lineEnd) +
         // a short row, cells with one quote and with more, spaces, and a last line without its
         // line end
         lineEnd + "T(a int, b char(5))" + lineEnd + "1" + lineEnd + " 2 ,x'y" + lineEnd +
         "3,'a'b'c" + lineEnd + lineEnd + lineEnd + "V(a int)" + lineEnd + "-4";
}

const char* const kQueries[] = {
    "R",
    "union(R,S)",
    "minus(R,S)",
    "minus(S,R)",
    "project(R, grp, city)",
    "select(R, AND(GT(grp,0),OR(EQ(city,'Szeged'),LT(id,20))))",
    "product(T,V)",
    "union(S,Q)",  // a table that does not exist: the report ends early
};

TEST(TwoCores, SameReportAtEveryRunBoundary) {
  ScratchDir dir;
  for (const char* lineEnd : {"\n", "\r\n"}) {
    for (const char* query : kQueries) {
      const std::string input = Database(query, lineEnd);
      SCOPED_TRACE(std::string(query) + (lineEnd[0] == '\r' ? " CR LF" : " LF"));
      const Outcome reference = RunFile(dir, input, OneThread());
      ASSERT_EQ(reference, RunMemory(input, OneThread()));
      for (size_t readBlock : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17, 23, 31, 47, 64, 100}) {
        SCOPED_TRACE("read block " + std::to_string(readBlock));
        ASSERT_EQ(RunFile(dir, input, SplitEverything(readBlock, 1 + readBlock % 3)), reference);
      }
      ASSERT_EQ(RunMemory(input, SplitEverything(1, 2)), reference);
    }
  }
}

// Blocks of many rows read in large runs: the runs cut blocks and lines wherever the read block
// ends, and the second thread's half of each run is long.
TEST(TwoCores, SameReportForLargeBlocks) {
  ScratchDir dir;
  const std::string header = "(id int, grp int, name char(20), city char(12))\n";
  for (const char* query : {"union(R,S)", "minus(R,S)", "R"}) {
    const std::string input = std::string(query) + "\n\nR" + header + Rows(20000, 1, "\n") + "\nS" +
                              header + Rows(15000, 2, "\r\n");
    SCOPED_TRACE(query);
    const Outcome reference = RunFile(dir, input, OneThread());
    EXPECT_EQ(reference.status, 0);
    for (size_t readBlock : {size_t{4093}, size_t{65536}, size_t{1} << 20}) {
      SCOPED_TRACE("read block " + std::to_string(readBlock));
      EXPECT_EQ(RunFile(dir, input, SplitEverything(readBlock, 777)), reference);
    }
  }
}

}  // namespace
}  // namespace relalg_test
