// relalg-check's run over its command line, every mode but the language server (which the entry
// point starts): reads the options and the model answer, checks each INPUT and writes what it
// found in the format asked for, the text output or one machine format. The entry point hands its
// arguments over and prints nothing of its own.
#pragma once

#include <string_view>

// The exit status of the run (see --help). `version` is what --version and the machine formats
// name.
int RunCheckCommandLine(int argc, char** argv, std::string_view version);

inline constexpr int kCheckUsageStatus = 4;
