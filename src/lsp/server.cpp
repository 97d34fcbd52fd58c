#include "lsp/server.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "check/assist.h"
#include "check/checker.h"
#include "lsp/bounded_json.h"
#include "lsp/memory_reserve.h"
#include "lsp/message_reader.h"
#include "lsp/sql_command.h"
#include "support/output.h"

#ifndef RELALG_VERSION
#define RELALG_VERSION "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// JSON-RPC and LSP error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

// LSP enumerations.
constexpr int kSeverityError = 1, kSeverityWarning = 2, kSeverityInformation = 3;
constexpr int kItemFunction = 3, kItemField = 5, kItemClass = 7, kItemKeyword = 14;
constexpr int kPlainText = 1, kSnippet = 2;
constexpr int kSyncIncremental = 2;

std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Where line `line` (0-based) of `text` begins, or npos past the last line.
size_t LineStart(std::string_view text, size_t line) {
  size_t at = 0;
  for (size_t i = 0; i < line; ++i) {
    const void* end = std::memchr(text.data() + at, '\n', text.size() - at);
    if (end == nullptr) return std::string_view::npos;
    at = static_cast<size_t>(static_cast<const char*>(end) - text.data()) + 1;
  }
  return at;
}

size_t LineEnd(std::string_view text, size_t start) {
  size_t end = text.find('\n', start);
  return end == std::string_view::npos ? text.size() : end;
}

// The bytes of a UTF-8 sequence led by `lead`, and how many UTF-16 code units it makes.
size_t SequenceBytes(unsigned char lead) {
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Byte offset of a position (line, UTF-16 character), clamped to the line and to the text.
size_t OffsetOf(std::string_view text, size_t line, size_t character) {
  size_t start = LineStart(text, line);
  if (start == std::string_view::npos) return text.size();
  size_t end = LineEnd(text, start);
  size_t at = start, units = 0;
  while (at < end && units < character) {
    size_t bytes = std::min(SequenceBytes(static_cast<unsigned char>(text[at])), end - at);
    units += bytes == 4 ? 2 : 1;
    at += bytes;
  }
  return at;
}

// UTF-16 units between the start of a line and a byte of it.
size_t UnitsTo(std::string_view text, size_t lineStart, size_t offset) {
  size_t units = 0;
  for (size_t at = lineStart; at < offset && at < text.size();) {
    size_t bytes = SequenceBytes(static_cast<unsigned char>(text[at]));
    units += bytes == 4 ? 2 : 1;
    at += bytes;
  }
  return units;
}

Json Position(size_t line, size_t character) {
  return Json{{"line", line}, {"character", character}};
}

// The LSP range of bytes [column, column + length) of 1-based `line`, whose start is `lineStart`.
Json RangeOnLine(std::string_view text, size_t line, size_t lineStart, size_t column,
                 size_t length) {
  size_t end = lineStart == std::string_view::npos ? 0 : LineEnd(text, lineStart);
  size_t from = lineStart == std::string_view::npos ? 0 : std::min(lineStart + column - 1, end);
  size_t to = lineStart == std::string_view::npos ? 0 : std::min(from + length, end);
  size_t start = lineStart == std::string_view::npos ? 0 : lineStart;
  return Json{{"start", Position(line - 1, UnitsTo(text, start, from))},
              {"end", Position(line - 1, UnitsTo(text, start, to))}};
}

// Finds line starts for increasing line numbers with one walk over the text.
class LineWalker {
 public:
  explicit LineWalker(std::string_view text) : text_(text) {}
  size_t StartOf(size_t line) {  // 1-based; npos past the end
    if (line < line_) {
      line_ = 1;
      at_ = 0;
    }
    while (line_ < line && at_ != std::string_view::npos) {
      size_t end = text_.find('\n', at_);
      at_ = end == std::string_view::npos ? std::string_view::npos : end + 1;
      ++line_;
    }
    return at_;
  }

 private:
  std::string_view text_;
  size_t line_ = 1, at_ = 0;
};

struct Analysis {
  int version = 0;
  std::vector<Finding> findings;
};

std::shared_ptr<const Analysis> Analyze(const std::string& text, int version) {
  auto analysis = std::make_shared<Analysis>();
  analysis->version = version;
  try {
    analysis->findings = CheckInput(text, false).findings;
  } catch (const std::bad_alloc&) {
    analysis->findings.assign(1, OutOfMemoryFinding());
  } catch (const std::length_error&) {
    analysis->findings.assign(1, OutOfMemoryFinding());
  }
  return analysis;
}

// The tables and the evaluated query, for completion and hover; empty when it does not fit.
std::shared_ptr<const InputOutline> Outline(const std::string& text) {
  try {
    return std::make_shared<const InputOutline>(OutlineInput(text, true));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return nullptr;
}

struct Document {
  int version = 0;
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const Analysis> analysis;     // of this or an older version
  std::shared_ptr<const InputOutline> outline;  // of this or an older version
};

struct Job {
  int version = 0;
  std::shared_ptr<const std::string> text;
  Clock::time_point due;
};

// A request the client got wrong: answered with `code`.
struct RpcError {
  int code;
  std::string message;
};

const Json& Member(const Json& object, const char* name) {
  if (!object.is_object() || !object.contains(name)) {
    throw RpcError{kInvalidParams, std::string("missing ") + name};
  }
  return object.at(name);
}

std::string StringMember(const Json& object, const char* name) {
  const Json& value = Member(object, name);
  if (!value.is_string()) throw RpcError{kInvalidParams, std::string(name) + " is not a string"};
  return value.get<std::string>();
}

size_t CountMember(const Json& object, const char* name) {
  const Json& value = Member(object, name);
  if (!value.is_number_integer() && !value.is_number_unsigned()) {
    throw RpcError{kInvalidParams, std::string(name) + " is not an integer"};
  }
  if (value.is_number_integer() && value.get<int64_t>() < 0) {
    throw RpcError{kInvalidParams, std::string(name) + " is negative"};
  }
  return static_cast<size_t>(std::min<uint64_t>(value.get<uint64_t>(), SIZE_MAX / 4));
}

}  // namespace

class LanguageServer::Impl {
 public:
  Impl(Send send, Settings settings) : send_(std::move(send)), settings_(settings) {
    if (!settings_.background) return;
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread to be had (its stack does not fit under a memory limit, say): documents are
      // checked as their changes come, on the thread that reads the messages.
      settings_.background = false;
    }
  }
  ~Impl() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void Handle(std::string_view body) {
    BoundedJson parsed;
    try {
      switch (parsed.Read(body, 2 * body.size() + settings_.readingSlack)) {
        case BoundedJson::Outcome::kRead:
          break;
        case BoundedJson::Outcome::kNotJson:
          ReplyError(nullptr, kParseError, "the message is not JSON");
          return;
        case BoundedJson::Outcome::kOverBudget:
          ReplyError(nullptr, kInvalidRequest, "the message holds too many values to read");
          return;
      }
    } catch (const std::bad_alloc&) {
      ReplyError(nullptr, kInternalError, "out of memory");
      return;
    } catch (const std::length_error&) {
      ReplyError(nullptr, kInternalError, "out of memory");
      return;
    }
    const Json& message = parsed.Value();
    Json id = nullptr;
    bool isRequest = false;
    try {
      if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
        if (message.is_object() && message.contains("id") && !message.contains("method")) {
          return;  // an answer to a request of ours: this server sends none
        }
        throw RpcError{kInvalidRequest, "not a request or notification"};
      }
      if (message.contains("id")) {
        const Json& given = message["id"];
        if (!given.is_number_integer() && !given.is_number_unsigned() && !given.is_string()) {
          throw RpcError{kInvalidRequest, "the id is neither a number nor a string"};
        }
        id = given;
        isRequest = true;
      }
      const std::string method = message["method"].get<std::string>();
      static const Json kNoParams = Json::object();
      const Json& params = message.contains("params") ? message["params"] : kNoParams;
      Dispatch(method, params, id, isRequest);
    } catch (const RpcError& error) {
      if (isRequest || error.code == kInvalidRequest) ReplyError(id, error.code, error.message);
    } catch (const Json::exception& error) {
      if (isRequest) ReplyError(id, kInvalidParams, error.what());
    } catch (const std::bad_alloc&) {
      if (isRequest) ReplyError(id, kInternalError, "out of memory");
    } catch (const std::length_error&) {
      if (isRequest) ReplyError(id, kInternalError, "out of memory");
    }
  }

  void HandleBadHeader() {
    ReplyError(nullptr, kParseError, "a message header without a usable Content-Length");
  }
  void HandleTooLarge(size_t mostBody) noexcept {
    try {
      ReplyError(nullptr, kInvalidRequest,
                 "a message longer than " + std::to_string(mostBody) + " bytes, dropped");
    } catch (...) {
    }
  }
  void HandleOutOfMemory() noexcept {
    ReplyError(nullptr, kInternalError, "out of memory while reading a message");
  }

  bool Exited() const { return exited_; }
  int ExitStatus() const { return shutDown_ ? 0 : 1; }

 private:
  void Dispatch(const std::string& method, const Json& params, const Json& id, bool isRequest) {
    if (method == "exit") {
      exited_ = true;
      return;
    }
    if (shutDown_) {
      if (isRequest) throw RpcError{kInvalidRequest, "the server is shut down"};
      return;
    }
    if (method == "initialize") {
      if (!isRequest) return;
      Initialize(params);
      Reply(id, Capabilities());
      return;
    }
    if (!initialized_) {
      if (isRequest) throw RpcError{kServerNotInitialized, "initialize first"};
      return;
    }
    if (method == "shutdown") {
      shutDown_ = true;
      if (isRequest) Reply(id, nullptr);
    } else if (method == "textDocument/didOpen") {
      const Json& document = Member(params, "textDocument");
      Change(StringMember(document, "uri"), VersionOf(document),
             std::make_shared<const std::string>(StringMember(document, "text")));
    } else if (method == "textDocument/didChange") {
      DidChange(params);
    } else if (method == "textDocument/didClose") {
      std::string uri = StringMember(Member(params, "textDocument"), "uri");
      {
        std::lock_guard lock(mutex_);
        documents_.erase(uri);
        jobs_.erase(uri);
      }
      Notify("textDocument/publishDiagnostics", Json{{"uri", uri}, {"diagnostics", Json::array()}});
    } else if (method == "textDocument/completion") {
      if (isRequest) Reply(id, Completions(params));
    } else if (method == "textDocument/hover") {
      if (isRequest) Reply(id, HoverAnswer(params));
    } else if (method == "textDocument/codeAction") {
      if (isRequest) Reply(id, CodeActions(params));
    } else if (method == "workspace/executeCommand") {
      if (isRequest) Reply(id, ExecuteCommand(params));
    } else if (isRequest) {
      throw RpcError{kMethodNotFound, "no method " + method};
    }
    // Other notifications (initialized, $/cancelRequest, didSave, ...) need nothing.
  }

  void Initialize(const Json& params) {
    initialized_ = true;
    if (!params.is_object()) return;
    const Json* at = &params;
    for (const char* name :
         {"capabilities", "textDocument", "completion", "completionItem", "snippetSupport"}) {
      if (!at->is_object() || !at->contains(name)) return;
      at = &(*at)[name];
    }
    snippets_ = at->is_boolean() && at->get<bool>();
  }

  static Json Capabilities() {
    return Json{
        {"capabilities",
         Json{{"textDocumentSync", Json{{"openClose", true}, {"change", kSyncIncremental}}},
              {"completionProvider", Json{{"triggerCharacters", Json::array({"(", ","})}}},
              {"hoverProvider", true},
              {"codeActionProvider", Json{{"codeActionKinds", Json::array({"quickfix"})}}},
              {"executeCommandProvider", ServerCommands()}}},
        {"serverInfo", Json{{"name", "relalg-check"}, {"version", RELALG_VERSION}}}};
  }

  // relalg.showSql (lsp/sql_command.h), over the document's text as it is now.
  Json ExecuteCommand(const Json& params) {
    auto request = ReadShowSql(params);
    if (auto* wrong = std::get_if<std::string>(&request)) throw RpcError{kInvalidParams, *wrong};
    const ShowSqlRequest& showSql = std::get<ShowSqlRequest>(request);
    return ShowSqlAnswer(showSql, *Find(Json{{"textDocument", {{"uri", showSql.uri}}}}).text);
  }

  static int VersionOf(const Json& document) {
    if (document.contains("version") && document["version"].is_number_integer()) {
      return document["version"].get<int>();
    }
    return 0;
  }

  void DidChange(const Json& params) {
    const Json& document = Member(params, "textDocument");
    const std::string uri = StringMember(document, "uri");
    const Json& changes = Member(params, "contentChanges");
    if (!changes.is_array()) throw RpcError{kInvalidParams, "contentChanges is not a list"};
    std::shared_ptr<const std::string> current;
    {
      std::lock_guard lock(mutex_);
      auto found = documents_.find(uri);
      if (found == documents_.end()) return;  // a change to a document never opened
      current = found->second.text;
    }
    std::string text = *current;
    for (const Json& change : changes) {
      std::string replacement = StringMember(change, "text");
      if (!change.contains("range")) {
        text = std::move(replacement);
        continue;
      }
      const Json& range = Member(change, "range");
      size_t from = OffsetAt(text, Member(range, "start"));
      size_t to = std::max(from, OffsetAt(text, Member(range, "end")));
      text.replace(from, to - from, replacement);
    }
    Change(uri, VersionOf(document), std::make_shared<const std::string>(std::move(text)));
  }

  static size_t OffsetAt(std::string_view text, const Json& position) {
    return OffsetOf(text, CountMember(position, "line"), CountMember(position, "character"));
  }

  void Change(const std::string& uri, int version, std::shared_ptr<const std::string> text) {
    if (!settings_.background) {
      {
        std::lock_guard lock(mutex_);
        Document& document = documents_[uri];
        document.version = version;
        document.text = text;
      }
      FinishGuarded(uri, Job{version, text, Clock::now()});
      return;
    }
    {
      std::lock_guard lock(mutex_);
      Document& document = documents_[uri];
      document.version = version;
      document.text = text;
      jobs_[uri] = Job{version, std::move(text), Clock::now() + settings_.debounce};
    }
    wake_.notify_all();
  }

  // The checking thread: the job that is due first, once its pause is over.
  void Work() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (jobs_.empty()) {
        wake_.wait(lock);
        continue;
      }
      auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const auto& a, const auto& b) {
        return a.second.due < b.second.due;
      });
      if (Clock::now() < next->second.due) {
        wake_.wait_until(lock, next->second.due);
        continue;
      }
      std::string uri = next->first;
      Job job = std::move(next->second);
      jobs_.erase(next);
      lock.unlock();
      FinishGuarded(uri, job);
      lock.lock();
    }
  }

  // Out of memory while findings are turned into diagnostics or sent: that version's findings are
  // not published, and the next change checks again.
  void FinishGuarded(const std::string& uri, const Job& job) {
    try {
      Finish(uri, job);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }

  // Checks a job's text and publishes its findings, then outlines it for completion and hover;
  // each result is dropped when a newer version came meanwhile.
  void Finish(const std::string& uri, const Job& job) {
    std::shared_ptr<const Analysis> analysis = Analyze(*job.text, job.version);
    QuietJson diagnostics(Diagnostics(*job.text, *analysis));
    {
      std::lock_guard lock(mutex_);
      if (!IsCurrent(uri, job.version)) return;
      documents_[uri].analysis = analysis;
      Notify("textDocument/publishDiagnostics",
             Json{{"uri", uri}, {"version", job.version}, {"diagnostics", std::move(*diagnostics)}});
      if (jobs_.count(uri) != 0) return;
    }
    std::shared_ptr<const InputOutline> outline = Outline(*job.text);
    std::lock_guard lock(mutex_);
    if (outline && IsCurrent(uri, job.version)) documents_[uri].outline = std::move(outline);
  }

  bool IsCurrent(const std::string& uri, int version) const {
    auto found = documents_.find(uri);
    return found != documents_.end() && found->second.version == version;
  }

  static Json Diagnostics(std::string_view text, const Analysis& analysis) {
    QuietJson diagnostics(Json::array());
    LineWalker lines(text);
    for (const Finding& finding : analysis.findings) {
      std::string message = finding.message;
      for (const std::string& note : finding.notes) message += "\nnote: " + note;
      Json diagnostic{
          {"range", RangeOnLine(text, finding.line, lines.StartOf(finding.line), finding.column,
                                finding.length)},
          {"severity", finding.severity == Finding::Severity::kError     ? kSeverityError
                       : finding.severity == Finding::Severity::kWarning ? kSeverityWarning
                                                                         : kSeverityInformation},
          {"source", "relalg-check"},
          {"message", message}};
      if (!finding.id.empty()) diagnostic["code"] = std::string(finding.id);
      diagnostics->push_back(std::move(diagnostic));
    }
    return std::move(*diagnostics);
  }

  // The document a request names, with the last analysis it has.
  Document Find(const Json& params) {
    std::string uri = StringMember(Member(params, "textDocument"), "uri");
    std::lock_guard lock(mutex_);
    auto found = documents_.find(uri);
    if (found == documents_.end()) throw RpcError{kInvalidParams, "no open document " + uri};
    return found->second;
  }

  Json Completions(const Json& params) {
    Document document = Find(params);
    const std::string& text = *document.text;
    const Json& position = Member(params, "position");
    if (CountMember(position, "line") != 0)
      return Json{{"isIncomplete", false}, {"items", Json::array()}};
    size_t offset = OffsetAt(text, position);
    std::vector<Completion> completions =
        document.outline ? CompleteAt(*document.outline, text, offset) : CompleteAt(text, offset);
    QuietJson items(Json::array());
    for (const Completion& completion : completions) {
      // Clients sort by sortText: keep the order that puts the likely words first.
      std::string order = std::to_string(items->size());
      order.insert(0, 6 - std::min<size_t>(order.size(), 6), '0');
      int kind = completion.kind == Completion::Kind::kOperator           ? kItemFunction
                 : completion.kind == Completion::Kind::kConditionKeyword ? kItemKeyword
                 : completion.kind == Completion::Kind::kTable            ? kItemClass
                                                                          : kItemField;
      const bool snippet = completion.snippet && snippets_;
      Json range{{"start", Position(0, UnitsTo(text, 0, completion.replaceBegin))},
                 {"end", Position(0, UnitsTo(text, 0, completion.replaceEnd))}};
      Json item{{"label", completion.label},
                {"kind", kind},
                {"detail", completion.detail},
                {"sortText", order},
                {"filterText", completion.label},
                {"insertTextFormat", snippet ? kSnippet : kPlainText},
                {"textEdit", Json{{"range", std::move(range)},
                                  {"newText", snippet ? completion.insert : completion.label}}}};
      if (!completion.documentation.empty()) item["documentation"] = completion.documentation;
      items->push_back(std::move(item));
    }
    return Json{{"isIncomplete", false}, {"items", std::move(*items)}};
  }

  Json HoverAnswer(const Json& params) {
    Document document = Find(params);
    const std::string& text = *document.text;
    size_t offset = OffsetAt(text, Member(params, "position"));
    std::optional<Hover> hover;
    if (document.outline) {
      hover = HoverAt(*document.outline, text, offset);
    } else {
      hover = HoverAt(InputOutline{SummarizeTables(text), std::nullopt}, text, offset);
    }
    if (!hover) return nullptr;
    size_t line = static_cast<size_t>(std::count(text.begin(), text.begin() + hover->begin, '\n'));
    size_t lineStart = LineStart(text, line);
    return Json{{"contents", Json{{"kind", "plaintext"}, {"value", hover->text}}},
                {"range", Json{{"start", Position(line, UnitsTo(text, lineStart, hover->begin))},
                               {"end", Position(line, UnitsTo(text, lineStart, hover->end))}}}};
  }

  Json CodeActions(const Json& params) {
    Document document = Find(params);
    QuietJson actions(Json::array());
    // Fixes apply to the text they were made for.
    if (!document.analysis || document.analysis->version != document.version) return std::move(*actions);
    const std::string& text = *document.text;
    const std::string uri = StringMember(Member(params, "textDocument"), "uri");
    // The fixes of the findings whose piece the range touches (a cursor inside it or just after
    // it, or a selection over it): the menu offers what is under the cursor, not the whole line.
    const Json& range = Member(params, "range");
    const size_t from = OffsetAt(text, Member(range, "start"));
    const size_t to = std::max(from, OffsetAt(text, Member(range, "end")));
    LineWalker lines(text);
    for (const Finding& finding : document.analysis->findings) {
      if (finding.fixes.empty()) continue;
      const size_t lineStart = lines.StartOf(finding.line);
      if (lineStart == std::string::npos) continue;
      const size_t begin = lineStart + finding.column - 1;
      if (begin > to || begin + finding.length < from) continue;
      Json edits = Json::array();
      for (const Fix& fix : finding.fixes) {
        edits.push_back(Json{
            {"range", RangeOnLine(text, fix.line, lines.StartOf(fix.line), fix.column, fix.length)},
            {"newText", fix.replacement}});
      }
      std::string title = finding.notes.empty() ? "apply the fix" : finding.notes.front();
      if (title.starts_with("did you mean ") && finding.fixes.size() == 1) {
        title = "write " + finding.fixes.front().replacement;
      }
      actions->push_back(Json{{"title", title},
                             {"kind", "quickfix"},
                             {"isPreferred", true},
                             {"edit", Json{{"changes", Json{{uri, std::move(edits)}}}}}});
    }
    return std::move(*actions);
  }

  void Reply(const Json& id, Json result) {
    Write(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
  }
  // The answer to a request that failed, or to a message that could not be read. It is sent from
  // the handlers of failures, out of memory among them, so a failure to send it is dropped: the
  // client's own timeout is all that is left then.
  void ReplyError(const Json& id, int code, const std::string& message) noexcept {
    try {
      Write(Json{
          {"jsonrpc", "2.0"}, {"id", id}, {"error", Json{{"code", code}, {"message", message}}}});
    } catch (...) {
    }
  }
  void Notify(const char* method, Json params) {
    Write(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  void Write(Json message) {
    QuietJson quiet(std::move(message));
    std::string body = Dump(*quiet);
    std::lock_guard lock(sendMutex_);
    send_(body);
  }

  Send send_;
  Settings settings_;
  bool initialized_ = false;
  std::atomic<bool> shutDown_ = false;
  std::atomic<bool> exited_ = false;
  bool snippets_ = false;

  std::mutex mutex_;  // guards documents_, jobs_ and stopping_
  std::condition_variable wake_;
  std::map<std::string, Document> documents_;
  std::map<std::string, Job> jobs_;
  bool stopping_ = false;
  std::mutex sendMutex_;
  std::thread worker_;  // last: started when everything it uses is ready
};

LanguageServer::LanguageServer(Send send, Settings settings)
    : impl_(std::make_unique<Impl>(std::move(send), settings)) {}
LanguageServer::~LanguageServer() = default;
void LanguageServer::Handle(std::string_view body) { impl_->Handle(body); }
void LanguageServer::HandleBadHeader() { impl_->HandleBadHeader(); }
void LanguageServer::HandleTooLarge(size_t mostBody) { impl_->HandleTooLarge(mostBody); }
void LanguageServer::HandleOutOfMemory() { impl_->HandleOutOfMemory(); }
bool LanguageServer::Exited() const { return impl_->Exited(); }
int LanguageServer::ExitStatus() const { return impl_->ExitStatus(); }

int RunLanguageServer(std::FILE* in, std::FILE* out, size_t mostBody) {
  // A client that goes away must not end the server with a signal in the middle of a write.
  KeepWriteFailuresAsErrors();
  LanguageServer server(
      [out](const std::string& body) {
        std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        std::fwrite(header.data(), 1, header.size(), out);
        std::fwrite(body.data(), 1, body.size(), out);
        std::fflush(out);
      },
      LanguageServer::Settings{});
  MemoryReserve reserve;
  std::optional<MessageReader> reader(std::in_place, mostBody);
  std::vector<char> buffer(1 << 20);
  std::string body;
  const int fd = fileno(in);
  while (!server.Exited()) {
    ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    try {
      reader->Feed(std::string_view(buffer.data(), static_cast<size_t>(got)));
      for (MessageReader::Status status;
           !server.Exited() && (status = reader->Next(body)) != MessageReader::Status::kNeedMore;) {
        if (status == MessageReader::Status::kMessage) {
          server.Handle(body);
        } else if (status == MessageReader::Status::kTooLarge) {
          server.HandleTooLarge(mostBody);
        } else {
          server.HandleBadHeader();
        }
      }
    } catch (const std::bad_alloc&) {
      // No room for the bytes that have come: they are dropped, and the reader finds the next
      // header among those that follow.
      reader.emplace(mostBody);
      body = std::string();
      server.HandleOutOfMemory();
    } catch (const std::length_error&) {
      reader.emplace(mostBody);
      body = std::string();
      server.HandleOutOfMemory();
    }
    if (!reserve.Restore()) {
      // Going on without the reserve could end in an abort at the next failure: stop instead.
      std::fputs("relalg-check: out of memory, the language server stops\n", stderr);
      return 1;
    }
  }
  return server.Exited() ? server.ExitStatus() : 1;
}
