// The language server in process: framing, the answers to bad messages, and diagnostics, quick
// fixes, completion and hover on a small document. Checks run at once here (no debounce thread);
// tests/lsp/ drives the real binary with editor clients.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check/sql_view.h"
#include "lsp/message_reader.h"
#include "lsp/server.h"

namespace {

using Json = nlohmann::json;

// A client that gets the framing wrong once loses that message at most, never the ones after it.
TEST(MessageReader, FramesInPiecesAndFindsTheNextHeaderAfterAFault) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<std::string> out;  // bodies, "!" for a skipped header part, "big" for a body
                                   // over the limit
    size_t mostBody = MessageReader::kDefaultMostBody;
  } cases[] = {
      {{"Content-Length: 2\r\n\r\n{}"}, {"{}"}},
      {{"Content-Le", "ngth: 3\r", "\n\r\n[1", "]"}, {"[1]"}},
      {{"content-length:1\r\nContent-Type: x\r\n\r\n1Content-Length: 1\r\n\r\n2"}, {"1", "2"}},
      {{"Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\n3"}, {"!", "3"}},
      {{"Content-Length: -1\r\n\r\nContent-Length: 1\r\n\r\n4"}, {"!", "4"}},
      {{"Content-Length: 5\r\n\r\nabc"}, {}},  // waits for the rest
      {{std::string(70000, 'x')}, {"!"}},
      // A length given too short: the rest of the body is passed over.
      {{"Content-Length: 3\r\n\r\n[1,2]Content-Length: 2\r\n\r\n{}"}, {"[1,", "{}"}},
      // Too long: the body ends where the next header begins, without waiting for more bytes.
      {{"Content-Length: 90\r\n\r\n[1]Content-Length: 2\r\n", "\r\n{}"}, {"[1]", "{}"}},
      // No Content-Length at all.
      {{"Content-Type: x\r\n\r\n[1]Content-Length: 2\r\n\r\n{}"}, {"!", "{}"}},
      // Lines ended by "\n" alone.
      {{"Content-Length: 3\n\n[1]Content-Length: 2\r\n\r\n{}"}, {"[1]", "{}"}},
      // Over the limit: reported once, its bytes dropped as they come.
      {{"Content-Length: 99999999999999999999\r\n\r\n"}, {"big"}},
      {{"Content-Length: 12\r\n\r\n[1,", "2,3,4,56]", "Content-Length: 2\r\n\r\n{}"}, {"big", "{}"}, 10},
  };
  for (const Case& c : cases) {
    MessageReader reader(c.mostBody);
    std::vector<std::string> out;
    std::string body;
    for (const std::string& piece : c.pieces) {
      reader.Feed(piece);
      for (MessageReader::Status status;
           (status = reader.Next(body)) != MessageReader::Status::kNeedMore;) {
        out.push_back(status == MessageReader::Status::kMessage    ? body
                      : status == MessageReader::Status::kTooLarge ? "big"
                                                                   : "!");
      }
    }
    EXPECT_EQ(out, c.out) << c.pieces.front().substr(0, 40);
  }
}

class Server {
 public:
  explicit Server(size_t readingSlack = LanguageServer::Settings{}.readingSlack)
      : server_([this](const std::string& body) { sent_.push_back(Json::parse(body)); },
                LanguageServer::Settings{false, {}, readingSlack}) {}
  // Sends a message and returns what the server sent in answer.
  std::vector<Json> Send(const std::string& body) {
    sent_.clear();
    server_.Handle(body);
    return sent_;
  }
  std::vector<Json> Send(const Json& message) { return Send(message.dump()); }
  std::vector<Json> Send(const char* body) { return Send(std::string(body)); }
  Json Request(const std::string& method, Json params) {
    std::vector<Json> answers =
        Send(Json{{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", params}});
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? Json() : answers.back();
  }
  LanguageServer& Get() { return server_; }

 private:
  std::vector<Json> sent_;
  LanguageServer server_;
  int id_ = 0;
};

const char* kUri = "file:///school.ra";
const std::string kText =
    "project(student, nmae)\n"
    "\n"
    "Student(id int, name char(20), city char(12))\n"
    "1,'Kiss Anna','Szeged'\n";

Json Notification(const std::string& method, Json params) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

TEST(LanguageServer, AnswersBadMessagesWithErrors) {
  Server server;
  struct Case {
    std::string body;
    int code;  // 0: no answer
  } before[] = {
      {"{not json", -32700},
      {"[1,2]", -32600},
      {R"({"jsonrpc":"2.0","id":{"x":1},"method":"initialize"})", -32600},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})", -32002},
      {R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{}})", 0},
  };
  for (const Case& c : before) {
    std::vector<Json> answers = server.Send(c.body);
    if (c.code == 0) {
      EXPECT_TRUE(answers.empty()) << c.body;
    } else {
      ASSERT_EQ(answers.size(), 1u) << c.body;
      EXPECT_EQ(answers[0]["error"]["code"], c.code) << c.body;
    }
  }
  Json init = server.Request("initialize", Json{{"capabilities", Json::object()}});
  EXPECT_TRUE(init["result"]["capabilities"]["hoverProvider"]);
  Case after[] = {
      {R"({"jsonrpc":"2.0","id":7,"method":"no/such"})", -32601},
      {R"({"jsonrpc":"2.0","method":"no/such"})", 0},
      {R"({"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":{"textDocument":{}}})",
       -32602},
      {R"({"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{"textDocument":{"uri":"x"},"position":{"line":0,"character":0}}})",
       -32602},
      {R"({"jsonrpc":"2.0","id":10,"method":"textDocument/completion","params":{"textDocument":{"uri":1}}})",
       -32602},
      {R"({"jsonrpc":"2.0","id":11,"method":"shutdown"})", 0},
      {R"({"jsonrpc":"2.0","id":12,"method":"textDocument/hover","params":{}})", -32600},
  };
  for (const Case& c : after) {
    std::vector<Json> answers = server.Send(c.body);
    if (c.code == 0) {
      for (const Json& answer : answers) EXPECT_FALSE(answer.contains("error")) << c.body;
    } else {
      ASSERT_EQ(answers.size(), 1u) << c.body;
      EXPECT_EQ(answers[0]["error"]["code"], c.code) << c.body;
    }
  }
  EXPECT_FALSE(server.Get().Exited());
  server.Send(R"({"jsonrpc":"2.0","method":"exit"})");
  EXPECT_TRUE(server.Get().Exited());
  EXPECT_EQ(server.Get().ExitStatus(), 0);
}

// A body of many small values would take many times its size as a tree: it is refused once its
// tree passes the budget, and a deep one is read and destroyed without recursion. The server
// answers what comes next either way.
TEST(LanguageServer, BodiesOfManySmallValuesStayWithinTheirBudget) {
  auto repeated = [](const std::string& open, const std::string& piece, size_t times,
                     const std::string& close) {
    std::string text = open;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text + close;
  };
  struct Case {
    std::string body;
    size_t readingSlack;
    int code;
  } cases[] = {
      {repeated("[", "1,", 200000, "1]"), 1 << 20, -32600},    // refused: over the budget
      {repeated("[", "{},", 100000, "{}]"), 1 << 20, -32600},  // refused: over the budget
      {repeated("", "[", 100000, "") + std::string(100000, ']'), size_t{64} << 20,
       -32600},  // read, and not a request
  };
  for (const Case& c : cases) {
    Server server(c.readingSlack);
    server.Request("initialize", Json{{"capabilities", Json::object()}});
    std::vector<Json> answers = server.Send(c.body);
    ASSERT_EQ(answers.size(), 1u) << c.body.substr(0, 20);
    EXPECT_EQ(answers[0]["error"]["code"], c.code) << c.body.substr(0, 20);
    EXPECT_EQ(server.Request("no/such", Json::object())["error"]["code"], -32601);
  }
}

// The whole loop on a stream: after a framing fault, every later request gets its own answer.
TEST(LanguageServer, FramingFaultsLoseOneMessageAtMost) {
  auto frame = [](const std::string& body, size_t length, const char* lineEnd = "\r\n") {
    return "Content-Length: " + std::to_string(length) + lineEnd + lineEnd + body;
  };
  auto request = [](int id) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "no/such"}}.dump();
  };
  const std::string lost = request(99);
  const std::string faults[] = {
      frame(lost, lost.size() - 5),
      frame(lost, lost.size() + 40),
      "Content-Type: application/vscode-jsonrpc\r\n\r\n" + lost,
      frame(lost, lost.size(), "\n"),
      frame(lost, 1000),  // over the limit given below
  };
  for (const std::string& fault : faults) {
    std::string input = fault;
    for (int id = 1; id <= 20; ++id) input += frame(request(id), request(id).size());
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(in != nullptr && out != nullptr);
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    RunLanguageServer(in, out, 500);
    std::rewind(out);
    std::string output;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) output.append(buffer, got);
    std::fclose(in);
    std::fclose(out);
    std::vector<int> answered;
    MessageReader reader;
    reader.Feed(output);
    std::string body;
    while (reader.Next(body) == MessageReader::Status::kMessage) {
      Json answer = Json::parse(body);
      if (answer["id"].is_number() && answer["id"] != 99) answered.push_back(answer["id"]);
    }
    std::vector<int> all(20);
    for (int id = 1; id <= 20; ++id) all[id - 1] = id;
    EXPECT_EQ(answered, all) << fault.substr(0, 30);
  }
}

TEST(LanguageServer, DiagnosticsQuickFixesCompletionAndHover) {
  Server server;
  server.Request("initialize", Json{{"capabilities", Json::object()}});
  std::vector<Json> published = server.Send(Notification(
      "textDocument/didOpen",
      Json{{"textDocument",
            Json{{"uri", kUri}, {"languageId", "relalg"}, {"version", 1}, {"text", kText}}}}));
  ASSERT_EQ(published.size(), 1u);
  const Json& diagnostics = published[0]["params"]["diagnostics"];
  ASSERT_GE(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_EQ(diagnostics[0]["range"]["start"], (Json{{"line", 0}, {"character", 8}}));
  EXPECT_EQ(diagnostics[0]["range"]["end"], (Json{{"line", 0}, {"character", 15}}));

  Json actions = server.Request(
      "textDocument/codeAction",
      Json{{"textDocument", Json{{"uri", kUri}}},
           {"range", Json{{"start", Json{{"line", 0}, {"character", 9}}},
                          {"end", Json{{"line", 0}, {"character", 9}}}}},
           {"context", Json{{"diagnostics", Json::array()}}}})["result"];
  ASSERT_GE(actions.size(), 1u);
  EXPECT_EQ(actions[0]["title"], "write Student");
  const Json& edit = actions[0]["edit"]["changes"][kUri][0];
  EXPECT_EQ(edit["newText"], "Student");
  EXPECT_EQ(edit["range"]["start"]["character"], 8);

  // The client applies the fix as an incremental change; the error goes away.
  published = server.Send(Notification(
      "textDocument/didChange",
      Json{{"textDocument", Json{{"uri", kUri}, {"version", 2}}},
           {"contentChanges",
            Json::array({Json{{"range", edit["range"]}, {"text", "Student"}}})}}));
  ASSERT_EQ(published.size(), 1u);
  for (const Json& diagnostic : published[0]["params"]["diagnostics"]) {
    EXPECT_NE(diagnostic["range"]["start"]["character"], 8);
  }

  Json completion = server.Request(
      "textDocument/completion",
      Json{{"textDocument", Json{{"uri", kUri}}},
           {"position", Json{{"line", 0}, {"character", 17}}}})["result"];
  std::vector<std::string> labels;
  for (const Json& item : completion["items"]) labels.push_back(item["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"id", "name", "city"}));

  Json hover = server.Request("textDocument/hover",
                              Json{{"textDocument", Json{{"uri", kUri}}},
                                   {"position", Json{{"line", 0}, {"character", 10}}}})["result"];
  EXPECT_EQ(hover["contents"]["value"],
            "table Student(id int, name char(20), city char(12))\n1 row, declared on line 3");
  // Positions count UTF-16 units: a character outside the basic plane is two, four bytes.
  published = server.Send(Notification(
      "textDocument/didChange",
      Json{{"textDocument", Json{{"uri", kUri}, {"version", 3}}},
           {"contentChanges",
            Json::array({Json{{"range", Json{{"start", Json{{"line", 0}, {"character", 8}}},
                                             {"end", Json{{"line", 0}, {"character", 8}}}}},
                              {"text", "\xF0\x9F\x98\x80"}}})}}));
  ASSERT_EQ(published.size(), 1u);
  const Json& range = published[0]["params"]["diagnostics"][0]["range"];
  EXPECT_EQ(range["start"]["character"], 8);
  EXPECT_EQ(range["end"]["character"], 17);  // "\xF0\x9F\x98\x80Student"
}

// Code actions are those of the findings under the request's range: a cursor on one of two
// fixable slips of a line gets that slip's fix alone.
TEST(LanguageServer, CodeActionsOfTheRangeOnly) {
  Server server;
  server.Request("initialize", Json{{"capabilities", Json::object()}});
  server.Send(
      Notification("textDocument/didOpen",
                   Json{{"textDocument", Json{{"uri", kUri},
                                              {"languageId", "relalg"},
                                              {"version", 1},
                                              {"text",
                                               "select(Student, AND(eq(id,1),gt(id,0)))\n\n"
                                               "Student(id int, name char(20))\n1,'A'\n"}}}}));
  auto titles = [&](size_t from, size_t to) {
    Json actions =
        server.Request("textDocument/codeAction",
                       Json{{"textDocument", Json{{"uri", kUri}}},
                            {"range", Json{{"start", Json{{"line", 0}, {"character", from}}},
                                           {"end", Json{{"line", 0}, {"character", to}}}}},
                            {"context", Json{{"diagnostics", Json::array()}}}})["result"];
    std::vector<std::string> found;
    for (const Json& action : actions) found.push_back(action["title"]);
    return found;
  };
  using Titles = std::vector<std::string>;
  EXPECT_EQ(titles(20, 20), (Titles{"write EQ("}));              // on "eq"
  EXPECT_EQ(titles(22, 22), (Titles{"write EQ("}));              // just after it
  EXPECT_EQ(titles(30, 30), (Titles{"write GT("}));              // on "gt"
  EXPECT_EQ(titles(0, 40), (Titles{"write EQ(", "write GT("}));  // the whole line selected
  EXPECT_EQ(titles(8, 8), Titles{});                             // on "Student"
}

// The checking thread: edits in a burst while requests are answered; the findings published
// last are those of the last version. (Under ThreadSanitizer this is the test that watches the
// server's two threads.)
TEST(LanguageServer, BackgroundChecksPublishTheLastVersion) {
  std::mutex mutex;
  std::condition_variable published;
  std::vector<Json> sent;
  LanguageServer server(
      [&](const std::string& body) {
        std::lock_guard lock(mutex);
        sent.push_back(Json::parse(body));
        published.notify_all();
      },
      LanguageServer::Settings{true, std::chrono::milliseconds(5)});
  server.Handle(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                     {"params", {{"capabilities", Json::object()}}}}
                    .dump());
  server.Handle(Notification("textDocument/didOpen",
                             Json{{"textDocument",
                                   Json{{"uri", kUri}, {"version", 1}, {"text", kText}}}})
                    .dump());
  const std::string query = "project(Student, name)";
  for (size_t i = 1; i <= query.size(); ++i) {
    server.Handle(
        Notification("textDocument/didChange",
                     Json{{"textDocument", Json{{"uri", kUri}, {"version", 1 + i}}},
                          {"contentChanges",
                           Json::array({Json{{"range", Json{{"start", {{"line", 0}, {"character", 0}}},
                                                            {"end", {{"line", 0}, {"character", 22}}}}},
                                             {"text", query.substr(0, i) +
                                                          std::string(22 - i, ' ')}}})}})
            .dump());
    server.Handle(Json{{"jsonrpc", "2.0"}, {"id", 1 + i}, {"method", "textDocument/hover"},
                       {"params", {{"textDocument", {{"uri", kUri}}},
                                   {"position", {{"line", 0}, {"character", 1}}}}}}
                      .dump());
  }
  const int last = static_cast<int>(1 + query.size());
  std::unique_lock lock(mutex);
  ASSERT_TRUE(published.wait_for(lock, std::chrono::seconds(30), [&] {
    return !sent.empty() && sent.back().value("method", "") == "textDocument/publishDiagnostics" &&
           sent.back()["params"]["version"] == last;
  }));
  size_t answers = 0;
  for (const Json& message : sent) {
    if (message.contains("id") && message["id"] != 1) ++answers;
  }
  EXPECT_EQ(answers, query.size());  // every hover answered
  EXPECT_EQ(sent.back()["params"]["diagnostics"].size(), 0u);
}

}  // namespace

// relalg.showSql answers for the document as it is after its changes, in the dialect asked for,
// with the script relalg-check --sql shows; a query relalg cannot evaluate gets no script and a
// reason, and requests that name no open document or an unknown dialect get errors.
TEST(LanguageServer, ShowSqlTranslatesTheDocumentAsItIsNow) {
  Server server;
  const Json init = server.Request("initialize", Json{{"capabilities", Json::object()}});
  EXPECT_EQ(init["result"]["capabilities"]["executeCommandProvider"]["commands"],
            Json::array({"relalg.showSql"}));
  const std::string good =
      "project(select(Student, EQ(city,'Szeged')), name)\n\n"
      "Student(id int, name char(20), city char(12))\n1,'Kiss Anna','Szeged'\n2,'B','Pecs'\n";
  server.Send(Notification(
      "textDocument/didOpen",
      Json{{"textDocument",
            Json{{"uri", kUri}, {"languageId", "relalg"}, {"version", 1}, {"text", good}}}}));
  auto showSql = [&](Json arguments) {
    return server.Request("workspace/executeCommand",
                          Json{{"command", "relalg.showSql"}, {"arguments", arguments}});
  };
  for (const char* dialect : {"sqlite", "postgres", "duckdb", "standard"}) {
    const Json answer = showSql(Json::array({kUri, Json{{"dialect", dialect}}}))["result"];
    EXPECT_EQ(answer["dialect"], dialect);
    EXPECT_EQ(answer["uri"], kUri);
    EXPECT_EQ(answer["sql"],
              TranslateForView(good, *DialectNamed(dialect), kUri).script);
  }
  const Json standard = showSql(Json::array({kUri}))["result"];
  EXPECT_EQ(standard["dialect"], "standard");
  ASSERT_TRUE(standard["sql"].is_string());
  EXPECT_NE(standard["sql"].get<std::string>().find("WHERE city = 'Szeged'"), std::string::npos);

  // An edit that makes the query fail: no script, and the diagnostics hold the error.
  std::vector<Json> published = server.Send(Notification(
      "textDocument/didChange",
      Json{{"textDocument", Json{{"uri", kUri}, {"version", 2}}},
           {"contentChanges",
            Json::array({Json{{"range", Json{{"start", Json{{"line", 0}, {"character", 15}}},
                                             {"end", Json{{"line", 0}, {"character", 22}}}}},
                              {"text", "student"}}})}}));
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["params"]["diagnostics"][0]["severity"], 1);
  const Json failing = showSql(Json::array({kUri}))["result"];
  EXPECT_TRUE(failing["sql"].is_null());
  EXPECT_EQ(failing["reason"], "relalg cannot evaluate the query; its errors say why");

  const struct {
    Json params;
    std::string message;
  } wrong[] = {
      {Json{{"command", "relalg.showSql"}, {"arguments", Json::array({"file:///other.ra"})}},
       "no open document file:///other.ra"},
      {Json{{"command", "relalg.showSql"}},
       "relalg.showSql takes the document's URI as its first argument"},
      {Json{{"command", "relalg.showSql"}, {"arguments", Json::array({7})}},
       "relalg.showSql takes the document's URI as its first argument"},
      {Json{{"command", "relalg.showSql"},
            {"arguments", Json::array({kUri, Json{{"dialect", "mysql"}}})}},
       "the dialect is one of sqlite, postgres, duckdb or standard"},
      {Json{{"command", "relalg.explain"}, {"arguments", Json::array({kUri})}},
       "no command relalg.explain"},
  };
  for (const auto& c : wrong) {
    const Json answer = server.Request("workspace/executeCommand", c.params);
    EXPECT_EQ(answer["error"]["code"], -32602) << c.params;
    EXPECT_EQ(answer["error"]["message"], c.message) << c.params;
  }
}
