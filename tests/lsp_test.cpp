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

#include "lsp/message_reader.h"
#include "lsp/server.h"

namespace {

using Json = nlohmann::json;

TEST(MessageReader, FramesInPiecesAndSkipsBadHeaders) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<std::string> out;  // bodies, or "!" for a skipped header part
  } cases[] = {
      {{"Content-Length: 2\r\n\r\n{}"}, {"{}"}},
      {{"Content-Le", "ngth: 3\r", "\n\r\n[1", "]"}, {"[1]"}},
      {{"content-length:1\r\nContent-Type: x\r\n\r\n1Content-Length: 1\r\n\r\n2"}, {"1", "2"}},
      {{"Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\n3"}, {"!", "3"}},
      {{"Content-Length: -1\r\n\r\nContent-Length: 1\r\n\r\n4"}, {"!", "4"}},
      {{"Content-Length: 99999999999999999999\r\n\r\n"}, {"!"}},
      {{"Content-Length: 5\r\n\r\nabc"}, {}},  // waits for the rest
      {{std::string(70000, 'x')}, {"!"}},
  };
  for (const Case& c : cases) {
    MessageReader reader;
    std::vector<std::string> out;
    std::string body;
    for (const std::string& piece : c.pieces) {
      reader.Feed(piece);
      for (MessageReader::Status status;
           (status = reader.Next(body)) != MessageReader::Status::kNeedMore;) {
        out.push_back(status == MessageReader::Status::kMessage ? body : "!");
      }
    }
    EXPECT_EQ(out, c.out) << c.pieces.front().substr(0, 40);
  }
}

class Server {
 public:
  Server() : server_([this](const std::string& body) { sent_.push_back(Json::parse(body)); },
                     LanguageServer::Settings{false, {}}) {}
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
