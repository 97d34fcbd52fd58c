// The model answer a teacher compares submissions with, and what relalg-check says about it.
//
// --model INPUT gives an input file (a query and its tables): it is checked and evaluated here,
// as a submission is, and its result is the model answer. --expect REPORT gives a report relalg
// wrote, whose last table is the model answer (expect.h reads it); a file given there that is an
// input file rather than a report is told apart here by evaluating it, so that its last table is
// never taken for a result silently.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/expect.h"
#include "check/finding.h"

// Why a model input whose check is `findings` gave no result, as a phrase after its name: "holds
// no result: relalg fails on it at 1:8: ..." or "cannot be evaluated: not enough memory".
std::string ModelWithoutResult(const std::vector<Finding>& findings);

// What to tell the teacher about a model input that gave a result with `findings` (a slip in the
// model answer shows in every comparison), as a phrase after its name; empty for none.
std::string ModelRemark(std::string_view name, const std::vector<Finding>& findings);

// Whether `report`, whose last table reads as `last`, reads as a report relalg wrote: the result
// of its query over its own tables (the echo of the input's tables) is its last table, compared
// as results are or line by line as printed. Empty when it
// does, or when that cannot be told (its query fails there, as the query line of a report
// written by hand may; a table without attributes, whose rows the echo writes as empty lines;
// not enough memory); otherwise why not, as a phrase after its name.
std::string ReportReadsAsInput(std::string_view report, const ResultRows& last);

// The hint after a REPORT that cannot be read as a report: how to give an input file instead,
// for one that reads as an input file or, where that is not known, for one that may be.
std::string ModelHint(std::string_view name, bool inputFile);
