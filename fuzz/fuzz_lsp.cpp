// The language server on arbitrary bytes: no crash, no hang, no sanitizer report, whatever a
// client sends.
//
// The first byte picks the form: the bytes as they would arrive on standard input (framing,
// headers and bodies all fuzzed), or a well-framed session around a fuzzed document (initialize,
// open, then completion, hover and code actions at positions taken from the bytes, an edit, and
// shutdown), so that completion and hover meet every kind of half-typed query. Checks run at
// once, on the fuzzer's thread. Inputs are capped at 16 KiB, and a document may use "product" at
// most once, as in fuzz_check: two products of fuzzed tables can be as large as memory.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/message_reader.h"
#include "lsp/server.h"

namespace {

void Feed(LanguageServer& server, std::string_view bytes) {
  MessageReader reader;
  reader.Feed(bytes);
  std::string body;
  for (MessageReader::Status status;
       !server.Exited() && (status = reader.Next(body)) != MessageReader::Status::kNeedMore;) {
    if (status == MessageReader::Status::kMessage) {
      server.Handle(body);
    } else {
      server.HandleBadHeader();
    }
  }
}

std::string Framed(const nlohmann::json& message) {
  std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

nlohmann::json Request(int id, const char* method, nlohmann::json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

// A session around `text`; the last bytes give the positions asked about.
std::string Session(std::string_view text, const uint8_t* positions, size_t count) {
  const char* uri = "file:///fuzz.relalg";
  const nlohmann::json document = {{"uri", uri}};
  std::string bytes = Framed(Request(1, "initialize", {{"capabilities", nlohmann::json::object()}}));
  bytes += Framed({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didOpen"},
                   {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}});
  int id = 2;
  for (size_t i = 0; i + 1 < count; i += 2) {
    nlohmann::json position = {{"line", positions[i] % 4}, {"character", positions[i + 1]}};
    nlohmann::json at = {{"textDocument", document}, {"position", position}};
    bytes += Framed(Request(id++, "textDocument/completion", at));
    bytes += Framed(Request(id++, "textDocument/hover", at));
    bytes += Framed(Request(id++, "textDocument/codeAction",
                            {{"textDocument", document},
                             {"range", {{"start", position}, {"end", position}}},
                             {"context", {{"diagnostics", nlohmann::json::array()}}}}));
    bytes += Framed({{"jsonrpc", "2.0"},
                     {"method", "textDocument/didChange"},
                     {"params",
                      {{"textDocument", {{"uri", uri}, {"version", id}}},
                       {"contentChanges",
                        {{{"range", {{"start", position}, {"end", position}}},
                          {"text", std::string(1, static_cast<char>(positions[i]))}}}}}}});
  }
  bytes += Framed(Request(id, "shutdown", nullptr));
  bytes += Framed({{"jsonrpc", "2.0"}, {"method", "exit"}});
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 16384) return -1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t first = bytes.find("product");
  if (first != std::string_view::npos && bytes.find("product", first + 1) != std::string_view::npos) {
    return -1;
  }
  LanguageServer server([](const std::string&) {}, LanguageServer::Settings{false, {}});
  if (data[0] % 2 == 0) {
    Feed(server, bytes);
  } else {
    // The last 8 bytes give positions; the rest is the document.
    size_t positions = std::min<size_t>(8, bytes.size());
    Feed(server, Session(bytes.substr(0, bytes.size() - positions),
                         data + size - positions, positions));
  }
  return 0;
}
