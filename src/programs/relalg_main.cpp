// relalg: evaluates the relational algebra query of a text database and writes a report.
//
//   relalg INPUT OUTPUT
//
// See README.md for the input format, the query language and the messages.
#include <cstdio>
#include <new>
#include <string>

#include "eval/driver.h"
#include "support/output.h"

int main(int argc, char** argv) {
  // A reader of OUTPUT or of the console that leaves early, or a file-size limit, makes writes
  // fail, which the run reports.
  KeepWriteFailuresAsErrors();
  std::string console;
  int status;
  try {
    status = RunCommandLine(argc, argv, console);
  } catch (const std::bad_alloc&) {
    // Not even the console text found memory.
    std::fputs("Nincs eleg memoria!\n", stdout);
    std::fflush(stdout);
    return 1;
  }
  std::fwrite(console.data(), 1, console.size(), stdout);
  // A console that cannot be written cannot tell of success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return status == 0 ? 1 : status;
  return status;
}
