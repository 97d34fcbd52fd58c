// Structure-aware queries over a few fixed tables, each evaluated twice: by the program and by
// the recursive reference evaluation built from the definitions (naive argument split, operators
// by sorted insertion). Results, and the errors, must agree exactly. Inputs are capped at 4 KiB:
// a query made of that many choices is already deeper than the generator nests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "eval/database.h"
#include "fuzz_gen.h"
#include "query/error.h"
#include "reference_ops.h"

namespace {

std::string Outcome(const DataBase& database, const std::string& query, bool reference) {
  try {
    Table result = reference ? ReferenceExec(database, query) : database.Exec(query);
    std::string printed;
    {
      Output out(&printed);
      result.PrintTable(out);
      out.Flush();
    }
    return "ok " + printed;
  } catch (const QueryError& error) {
    return error.kind() == QueryError::Kind::kUnknownOperator ? "unknown"
                                                              : "undefined " + error.text();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  ByteChoices in(data, size);
  int products = 0;
  std::string query = Query(in, 0, products);
  std::string input = query + "\n\n" + FuzzDatabase();
  LineReader reader(input);
  DataBase database(reader);
  if (Outcome(database, query, false) != Outcome(database, query, true)) std::abort();
  return 0;
}
