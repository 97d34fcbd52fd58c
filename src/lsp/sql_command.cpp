/*
 * Carries out the command that shows a document's query as SQL. ReadShowSql turns loosely typed
 * JSON parameters into a checked request or an error text, and ShowSqlAnswer translates the
 * document for that request.
 */
#include "lsp/sql_command.h"

Json ServerCommands() { return Json{{"commands", Json::array({kShowSqlCommand})}}; }

std::variant<ShowSqlRequest, std::string> ReadShowSql(const Json& params) {
  if (!params.is_object() || !params.contains("command") || !params["command"].is_string()) {
    return std::string("missing command");
  }
  const std::string command = params["command"].get<std::string>();
  if (command != kShowSqlCommand) return "no command " + command;
  const Json* arguments = params.contains("arguments") ? &params["arguments"] : nullptr;
  // The array must be known to be non-empty before its first element is read, so the order of
  // these tests matters.
  if (arguments == nullptr || !arguments->is_array() || arguments->empty() ||
      !(*arguments)[0].is_string()) {
    return std::string(kShowSqlCommand) + " takes the document's URI as its first argument";
  }
  // Starts from the default dialect, so absent options need no further work. The dereference
  // relies on DialectNamed knowing that default.
  ShowSqlRequest request{(*arguments)[0].get<std::string>(), std::string(kDefaultSqlDialect),
                         *DialectNamed(kDefaultSqlDialect)};
  if (arguments->size() < 2) return request;
  const Json& options = (*arguments)[1];
  if (!options.is_object() || !options.contains("dialect")) return request;
  const Json& dialect = options["dialect"];
  const std::optional<SqlDialect> named =
      dialect.is_string() ? DialectNamed(dialect.get<std::string>()) : std::nullopt;
  // An absent dialect means the default, but one that is unknown or not a string is an error.
  if (!named) return "the dialect is one of " + std::string(kSqlDialectNames);
  request.dialectName = dialect.get<std::string>();
  request.dialect = *named;
  return request;
}

Json ShowSqlAnswer(const ShowSqlRequest& request, std::string_view text) {
  const SqlView view = TranslateForView(text, request.dialect, request.uri);
  Json answer{{"uri", request.uri}, {"dialect", request.dialectName}};
  if (view.outcome == SqlView::Outcome::kWritten) {
    answer["sql"] = view.script;
  } else {
    // A failed translation is still a successful answer, with a null script and a reason.
    answer["sql"] = nullptr;
    answer["reason"] = view.reason;
  }
  return answer;
}
