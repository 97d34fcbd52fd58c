// relalg-sql's run: the command line, relalg's evaluation of the input, and the script.
//
//   relalg-sql INPUT [--dialect=sqlite|postgres|duckdb|standard] [--output=FILE] [--csv-dir=DIR]
//
//   status  standard output                    standard error
//   0       the script (or nothing: --output)
//   1       "Hiba a lekerdezesben: <text>\n",  usage and write errors
//           "Nincs eleg memoria!\n" or nothing
//           (relalg's texts for a query relalg
//           cannot evaluate, and no SQL)
//   2       "Hiba az inputfajllal!\n"
//   3                                          why SQL cannot state the query
#pragma once

#include <string>

// Runs relalg-sql on a command line (argv[0] is the program name). The script goes to standard
// output or to --output's file; `console` receives relalg's console text when the query cannot
// be evaluated, and `errors` relalg-sql's own messages. Returns the exit status.
int RunSqlCommandLine(int argc, const char* const* argv, std::string& console,
                      std::string& errors);
