// relalg: evaluates the relational algebra query of a text database and writes a report.
//
//   relalg INPUT OUTPUT
//
// See README.md for the input format, the query language and the messages.
#include <cstdio>
#include <string>

#include "eval/driver.h"

int main(int argc, char** argv) {
  std::string console;
  int status = RunCommandLine(argc, argv, console);
  std::fwrite(console.data(), 1, console.size(), stdout);
  std::fflush(stdout);
  return status;
}
