// The end-to-end cases of relalg-check, shared by the test file of each family of findings: a
// case is an input, the findings it must get (with their fixes, read from the checker itself),
// phrases of the output and the exit status, run through the real binary.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace relalg_test {

// Three tables over which most query cases are written.
extern const std::string kTables;
std::string WithQuery(const std::string& query);

struct CheckCase {
  const char* name;
  std::string input;  // written to input.txt
  // Every finding, in order: "LINE:COL: severity [id]", and when it offers a fix, " fix " and its
  // edits: "LINE:COL+LENGTH=replacement", joined by " & ".
  std::vector<std::string> findings;
  std::vector<std::string> phrases;  // further text the output must hold (messages, notes)
  int status;
  std::string args = "input.txt";
  std::vector<std::pair<std::string, std::string>> files = {};  // further files
  // What the input meant, where that is clear: the input as its author intended it. With all
  // the case's fixes applied, relalg must give the result it gives for this input.
  std::string meant = {};
};

// Runs relalg-check on the case's input and compares its findings, phrases and status.
void RunCheckCase(const CheckCase& c);

// Each family's table of cases, for the tests that apply every case's fixes (check_test.cpp).
std::vector<CheckCase> FileCases();
std::vector<CheckCase> StructureCases();
std::vector<CheckCase> NearCases();
std::vector<CheckCase> MeaningCases();
std::vector<CheckCase> SyntaxCases();
std::vector<CheckCase> QueryTextCases();
std::vector<CheckCase> TableNamesCases();
std::vector<CheckCase> ShapesCases();
std::vector<CheckCase> ProjectionCases();
std::vector<CheckCase> RenameCases();
std::vector<CheckCase> ComparisonsCases();
std::vector<CheckCase> LiteralsCases();
std::vector<CheckCase> SqlCases();

// `input` with every replacement of a SARIF document's fixes applied by line and code-point
// column, as an editor applies them; and the result table at the end of a report
// (check_file_test.cpp).
std::string AppliedFromSarif(const std::string& input, const nlohmann::json& sarif);
std::string ResultOf(const std::string& report);

}  // namespace relalg_test
