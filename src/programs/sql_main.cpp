// relalg-sql: writes the query of an input file as one SQL script (the tables it uses and one
// SELECT with relalg's result rows, in relalg's order).
//
//   relalg-sql INPUT [--dialect=sqlite|postgres|duckdb|standard] [--output=FILE] [--csv-dir=DIR]
//
// See docs/sql.md and man/relalg-sql.1.
#include <csignal>
#include <cstdio>
#include <string>

#include "sql/run.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::string console, errors;
  const int status = RunSqlCommandLine(argc, argv, console, errors);
  std::fwrite(console.data(), 1, console.size(), stdout);
  std::fwrite(errors.data(), 1, errors.size(), stderr);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return status == 0 ? 1 : status;
  return status;
}
