// Runs under limits: the real programs under low address-space limits, and writing into a pipe
// whose reader leaves early or onto a full device. Every run must end in a documented outcome,
// never a signal.
#include <gtest/gtest.h>

#include <string>

#include "run_binary.h"

namespace relalg_test {
namespace {

const std::string kSuccess = "Sikeres vegrehajtas.";
const std::string kOutOfMemory = "Nincs eleg memoria!\n";

std::string SchoolExample() { return ReadFile(std::string(RELALG_SOURCE_DIR) + "/examples/school.txt"); }

// `rows` rows of R(a int, b char(20)), about 30 bytes each.
std::string Table(size_t rows) {
  std::string text = "R(a int, b char(20))\n";
  for (size_t i = 0; i < rows; ++i) {
    text += std::to_string(i * 7919 % rows) + ",'row " + std::to_string(i % 1000) + " of R'\n";
  }
  return text;
}

TEST(Limits, SmallInputRunsUnder32MiB) {
  if (!kLimitsApply) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  ScratchDir dir;
  WriteFile(dir / "input.txt", SchoolExample());
  RunResult run = RunProgramUnderLimit(dir, RELALG_BINARY, "input.txt output.txt", 32);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, kSuccess);
  RunResult check = RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "input.txt", 32);
  EXPECT_LE(check.status, 1) << check.console << check.errors;
  EXPECT_EQ(check.errors, "");
}

// An input of some megabytes under rising limits: out of memory up to some limit, then success
// under that limit and every larger one, in every run.
TEST(Limits, LargerLimitsNeverFailWhereASmallerOneRan) {
  if (!kLimitsApply) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  ScratchDir dir;
  WriteFile(dir / "input.txt", "project(R, b)\n\n" + Table(400'000) + "\nS(c int)\n1\n");
  bool ran = false;
  for (size_t limit = 16; limit <= 96; limit += 4) {
    SCOPED_TRACE(std::to_string(limit) + " MiB");
    RunResult run = RunProgramUnderLimit(dir, RELALG_BINARY, "input.txt output.txt", limit);
    EXPECT_EQ(run.errors, "");
    if (run.status == 0) {
      EXPECT_EQ(run.console, kSuccess);
      ran = true;
    } else {
      EXPECT_FALSE(ran) << "failed under a larger limit than one it ran under";
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console, kOutOfMemory);
    }
  }
  EXPECT_TRUE(ran);
}

// relalg-check under a limit too low for what it holds: an error finding, or status 4 for a
// file it cannot read for want of memory; never a signal.
TEST(Limits, CheckerSaysItRanOutOfMemory) {
  if (!kLimitsApply) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  ScratchDir dir;
  WriteFile(dir / "input.txt",
            "select(R,EQ(b,'" + std::string(8'000'000, 'x') + "'))\n\nR(a int, b char(5))\n1,'x'\n");
  RunResult query = RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "input.txt", 16);
  EXPECT_EQ(query.status, 2);
  EXPECT_NE(query.console.find("input.txt:1:1: error: there is not enough memory to check this "
                               "input (relalg may end with \"Nincs eleg memoria!\" on it too) "
                               "[out-of-memory]"),
            std::string::npos)
      << query.console;
  EXPECT_EQ(query.errors, "");

  RunResult endless = RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "- < /dev/zero", 128);
  EXPECT_EQ(endless.status, 4);
  EXPECT_EQ(endless.errors, "relalg-check: cannot read <stdin>: not enough memory\n");

  RunResult report =
      RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "--expect /dev/zero input.txt", 128);
  EXPECT_EQ(report.status, 4);
  EXPECT_EQ(report.errors, "relalg-check: cannot read /dev/zero: not enough memory\n");
}

// A model answer (--model) that does not fit: said on standard error, status 4, and no input is
// compared with it.
TEST(Limits, ModelAnswerThatDoesNotFit) {
  if (!kLimitsApply) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  ScratchDir dir;
  WriteFile(dir / "model.txt",
            "select(R,EQ(b,'" + std::string(8'000'000, 'x') + "'))\n\nR(a int, b char(5))\n1,'x'\n");
  WriteFile(dir / "input.txt", "R\n\nR(a int, b char(5))\n1,'x'\n");
  RunResult model =
      RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "--model model.txt input.txt", 16);
  EXPECT_EQ(model.status, 4);
  EXPECT_EQ(model.console, "");
  EXPECT_EQ(model.errors,
            "relalg-check: the model answer model.txt cannot be evaluated: not enough memory\n");
  RunResult endless =
      RunProgramUnderLimit(dir, RELALG_CHECK_BINARY, "--model - input.txt < /dev/zero", 128);
  EXPECT_EQ(endless.status, 4);
  EXPECT_EQ(endless.errors, "relalg-check: cannot read <stdin>: not enough memory\n");
}

// OUTPUT is a pipe whose reader stops after 10 bytes: the rest of the report cannot be written.
TEST(Limits, ReaderOfTheReportLeavingEarly) {
  ScratchDir dir;
  WriteFile(dir / "input.txt", "R\n\n" + Table(100'000));
  const std::string command = "cd '" + (dir / "").string() + "' && { '" RELALG_BINARY
                              "' input.txt /dev/fd/3 3>&1 > .console 2> .errors; echo $? > "
                              ".status; } | head -c 10 > .head";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(dir / ".status"), "1\n");
  EXPECT_EQ(ReadFile(dir / ".console"), "Hiba az outputfajllal!\n");
  EXPECT_EQ(ReadFile(dir / ".errors"), "");
  EXPECT_EQ(ReadFile(dir / ".head"), "R\n\nR(a int");
}

// The console or the checker's output cannot be written.
TEST(Limits, FullDeviceAsStandardOutput) {
  ScratchDir dir;
  WriteFile(dir / "input.txt", SchoolExample());
  const std::string in = "cd '" + (dir / "").string() + "' && ";
  const int relalg = std::system((in + "'" RELALG_BINARY "' input.txt output.txt > /dev/full").c_str());
  EXPECT_EQ(WIFEXITED(relalg) ? WEXITSTATUS(relalg) : -1, 1);
  const int check =
      std::system((in + "'" RELALG_CHECK_BINARY "' --tree input.txt > /dev/full 2> .errors").c_str());
  EXPECT_EQ(WIFEXITED(check) ? WEXITSTATUS(check) : -1, 4);
  EXPECT_EQ(ReadFile(dir / ".errors"), "relalg-check: cannot write the output\n");
}

}  // namespace
}  // namespace relalg_test
