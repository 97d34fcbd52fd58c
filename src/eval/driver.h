// The run of the program: command line, files, console messages and exit status.
//
//   status  console text                     when
//   0       "Sikeres vegrehajtas."           the report is complete
//   1       "Nincs eleg parameter!"          fewer than two paths on the command line
//   2       "Hiba az inputfajllal!\n"        the input cannot be opened or read (or is a folder)
//   1       "Hiba az outputfajllal!\n"       the output cannot be opened or written, or it is the
//                                            input file itself
//   1       "Hiba a lekerdezesben: <text>\n" a piece of the query cannot be evaluated
//   1       "Nincs eleg memoria!\n"          a table or result does not fit in memory
//   1       (nothing)                        an operator name that is not a keyword
#pragma once

#include <string>
#include <string_view>

#include "support/two_cores.h"

// The message of a run that runs out of memory, as the console shows it (followed by a line
// end); tools that say how relalg would end quote it from here.
inline constexpr std::string_view kOutOfMemoryMessage = "Nincs eleg memoria!";

// Runs the program on a command line (argv[0] is the program name); `console` receives what the
// program prints. Returns the exit status. `tuning` says how large work is cut (see WorkTuning).
int RunCommandLine(int argc, const char* const* argv, std::string& console,
                   const WorkTuning& tuning = kDefaultWorkTuning);

// Runs the program on an input held in memory, collecting the report in `report`; used by the
// fuzz targets and the tests. Returns the exit status.
int RunInMemory(std::string_view input, std::string& report, std::string& console,
                const WorkTuning& tuning = kDefaultWorkTuning);
