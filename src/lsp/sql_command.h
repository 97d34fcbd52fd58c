// The language server's command relalg.showSql (workspace/executeCommand): an open document's
// query in SQL, as relalg-check --sql shows it and relalg-sql writes it.
//
//   request   {"command": "relalg.showSql", "arguments": [URI, {"dialect": NAME}?]}
//             NAME: sqlite, postgres, duckdb or standard (relalg-sql's default when left out)
//   answer    {"uri", "dialect", "sql": SCRIPT}, or with "sql": null and "reason": why there is
//             none (relalg cannot evaluate the query: the document's errors say why)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "check/sql_view.h"
#include "lsp/bounded_json.h"

inline constexpr std::string_view kShowSqlCommand = "relalg.showSql";

// The commands the server carries out, for executeCommandProvider.
Json ServerCommands();

struct ShowSqlRequest {
  std::string uri;
  std::string dialectName;
  SqlDialect dialect;
};

// The request that executeCommand's `params` make, or what is wrong with them (an unknown
// command, no URI, an unknown dialect), for an invalid-params error.
std::variant<ShowSqlRequest, std::string> ReadShowSql(const Json& params);

// The answer for `request` over the document's `text`.
Json ShowSqlAnswer(const ShowSqlRequest& request, std::string_view text);
