/*
 * Runs the language server: RunLanguageServer reads bytes, cuts them into messages and passes each
 * to Handle, which parses it and lets Dispatch choose the answer. Edits go through Change, which
 * stores the new text and either checks it at once or leaves a job for the worker thread. Finish
 * stores the result of a check and publishes it, and later completion, hover and code action
 * requests read what it stored. The two threads share the documents and jobs under mutex_, while
 * sendMutex_ keeps outgoing messages whole. Texts and analyses are immutable behind shared
 * pointers, so an answer can use them without holding a lock.
 */
#include "lsp/server.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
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
#include "check/document_check.h"
#include "lsp/answers.h"
#include "lsp/bounded_json.h"
#include "lsp/memory_reserve.h"
#include "lsp/message_reader.h"
#include "lsp/positions.h"
#include "lsp/sql_command.h"
#include "support/out_of_memory.h"
#include "support/output.h"

#ifndef RELALG_VERSION
// Used when the build defines no version; clients see it in serverInfo.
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

constexpr int kSyncIncremental = 2;  // the textDocumentSync kind: edits, not whole texts

// The replace handler writes a substitution character for invalid UTF-8, which can come from
// document text quoted in a message. The default handler would throw and the message would be
// lost.
std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One check of one version of a document, which every answer on that version reads.
struct Analysis {
  int version = 0;
  DocumentCheck check;
};

struct Document {
  int version = 0;
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const Analysis> analysis;  // of this or an older version
  // Part of `analysis`, or of an older one when the last check had no memory for it.
  std::shared_ptr<const InputOutline> outline;
};

// A check waiting to run. jobs_ holds at most one for each URI, and the worker leaves it alone
// until `due`.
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

// Returns a reference into `object`, so the caller must keep that object alive while using the
// result. A non-object is reported the same way as a missing member.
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

// Reads a non-negative integer and caps it at a quarter of the size_t range, which leaves headroom
// for later arithmetic. Capping does no harm to a position: OffsetOf already stops at the end of
// the line or text for numbers that are too large.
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
  // The worker uses the other members as soon as it starts, so it is started in the body, after
  // they are all built. If that fails, clearing `background` sends every later Change down the
  // synchronous path, and no job is queued that nobody would run.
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
  // The flag is set under mutex_ so that the worker cannot test it, miss the notification and then
  // sleep for good. Joining waits for a check that is already running; jobs still queued are
  // abandoned.
  ~Impl() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  // Failures before the id is known are answered with a null id. After that, an error goes back
  // only to a request, because a notification has no answer; the exception is kInvalidRequest,
  // which is reported even when no valid id was found.
  void Handle(std::string_view body) {
    BoundedJson parsed;
    try {
      // The budget grows with the body: 1,000 bytes allow 2,000 plus readingSlack. Going over it
      // is reported separately from bad syntax, since the text may be valid JSON.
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
        // The id is copied before isRequest is set, so if the copy runs out of memory, no error is
        // sent under a null id as if it answered this request.
        id = given;
        isRequest = true;
      }
      const std::string method = message["method"].get<std::string>();
      static const Json kNoParams = Json::object();
      const Json& params = message.contains("params") ? message["params"] : kNoParams;
      Dispatch(method, params, id, isRequest);
    } catch (const RpcError& error) {
      // Dispatch and its helpers report a client's mistakes by throwing RpcError, so they need not
      // know how an answer is written.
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
  // Building the text can itself run out of memory, before ReplyError's own guard is reached, so
  // it needs this outer try to keep the noexcept promise.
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
  // The order of the tests is the protocol's life cycle. "exit" comes first because it must work
  // in any state, then everything after shutdown is refused, then "initialize" is let through, and
  // only then is the rest held back until initialized_ is set. A notification that arrives in the
  // wrong state is ignored without an answer.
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
        // Erasing the document as well as its job makes a check already running fail IsCurrent and
        // drop its result. Finish publishes while holding mutex_, so older findings are sent
        // before this erase, and the empty list below is what the client sees last.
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

  // Follows the nested capability names one level at a time. If one is absent, snippets_ keeps its
  // value, which starts as false, so completions use snippets only for a client that says it
  // supports them.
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

  // What is offered here has to agree with Dispatch: a provider announced without a branch there
  // would have its requests answered with kMethodNotFound.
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
    // The Document returned by Find is a temporary that lives until the end of this full
    // expression, so its text stays valid while ShowSqlAnswer reads it.
    return ShowSqlAnswer(showSql, *Find(Json{{"textDocument", {{"uri", showSql.uri}}}}).text);
  }

  static int VersionOf(const Json& document) {
    if (document.contains("version") && document["version"].is_number_integer()) {
      return document["version"].get<int>();
    }
    return 0;
  }

  // Works on a copy of the text, since jobs and answers may still hold the stored one. Nothing is
  // stored until all edits have been applied, so a malformed edit in the middle of the list leaves
  // the document as it was.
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
      // Each range refers to the text left by the edits before it, so offsets must be computed
      // inside the loop. If the end precedes the start, as with 5 and 3, `to` becomes 5 and the
      // edit is a plain insertion at 5.
      size_t from = OffsetAt(text, Member(range, "start"));
      size_t to = std::max(from, OffsetAt(text, Member(range, "end")));
      text.replace(from, to - from, replacement);
    }
    Change(uri, VersionOf(document), std::make_shared<const std::string>(std::move(text)));
  }

  static size_t OffsetAt(std::string_view text, const Json& position) {
    return OffsetOf(text, CountMember(position, "line"), CountMember(position, "character"));
  }

  // Stores the text and version but keeps the older analysis and outline, so completion and hover
  // still have tables to work with until the next check finishes. On the synchronous path the lock
  // is released before FinishGuarded, because Finish takes mutex_ itself and the mutex is not
  // recursive.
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
      // Overwriting the entry both replaces the older text and restarts the pause. With a debounce
      // of 150 ms, edits at 0 and 100 ms lead to one check, due at 250 ms, of the second text.
      jobs_[uri] = Job{version, std::move(text), Clock::now() + settings_.debounce};
    }
    // The worker may be sleeping with no deadline because the queue was empty, so it has to be
    // woken to see the new job.
    wake_.notify_all();
  }

  // The checking thread: the job that is due first, once its pause is over.
  void Work() {
    std::unique_lock lock(mutex_);
    // After each wait the loop starts again from the top, because the wake may be spurious and the
    // jobs may have been replaced, erased or joined by others while the lock was released.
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
      // The check runs without the lock so that messages can be handled meanwhile. The job has
      // already left the map, so a change arriving now queues a fresh one instead of altering this
      // one.
      lock.unlock();
      FinishGuarded(uri, job);
      lock.lock();
    }
  }

  // Out of memory while findings are turned into diagnostics or sent: that version's findings are
  // not published, and the next change checks again.
  void FinishGuarded(const std::string& uri, const Job& job) {
    RanOutOfMemory([&] { Finish(uri, job); });
  }

  // Checks a job's text once and publishes its findings; completion and hover on that version
  // then read the same check. The result is dropped when a newer version came meanwhile.
  void Finish(const std::string& uri, const Job& job) {
    auto analysis = std::make_shared<const Analysis>(Analysis{job.version, CheckDocument(*job.text)});
    // The check and the conversion to JSON are the slow steps, so both are done before taking the
    // lock.
    QuietJson diagnostics(DiagnosticsJson(*job.text, analysis->check.findings));
    std::lock_guard lock(mutex_);
    // Tells whether the document was closed or moved to another version during the check. The
    // test, the store and the notification share one lock, so no change can slip in between them.
    if (!IsCurrent(uri, job.version)) return;
    Document& document = documents_[uri];
    document.analysis = analysis;
    if (analysis->check.assist) {
      // This pointer refers to the outline inside the analysis but shares ownership of the whole
      // analysis. The outline therefore stays valid after document.analysis is replaced by a check
      // that has none.
      document.outline = std::shared_ptr<const InputOutline>(analysis, &*analysis->check.assist);
    }
    // Write takes sendMutex_ while mutex_ is held here. Code that runs under sendMutex_, the send_
    // callback included, must therefore not take mutex_, or the two threads could deadlock.
    Notify("textDocument/publishDiagnostics",
           Json{{"uri", uri}, {"version", job.version}, {"diagnostics", std::move(*diagnostics)}});
  }

  // Reads documents_ without locking, so the caller must hold mutex_.
  bool IsCurrent(const std::string& uri, int version) const {
    auto found = documents_.find(uri);
    return found != documents_.end() && found->second.version == version;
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
    // Only the first line gets completions; elsewhere the list is empty.
    if (CountMember(position, "line") != 0) return CompletionListJson(text, {}, snippets_);
    size_t offset = OffsetAt(text, position);
    return CompletionListJson(
        text,
        document.outline ? CompleteAt(*document.outline, text, offset) : CompleteAt(text, offset),
        snippets_);
  }

  Json HoverAnswer(const Json& params) {
    Document document = Find(params);
    const std::string& text = *document.text;
    size_t offset = OffsetAt(text, Member(params, "position"));
    // Without a stored outline, one is built from the current text for this answer alone and is
    // not kept.
    if (document.outline) return HoverJson(text, HoverAt(*document.outline, text, offset));
    return HoverJson(text,
                     HoverAt(InputOutline{SummarizeTables(text), std::nullopt}, text, offset));
  }

  Json CodeActions(const Json& params) {
    Document document = Find(params);
    // Fixes apply to the text they were made for.
    if (!document.analysis || document.analysis->version != document.version) {
      return Json::array();
    }
    const std::string& text = *document.text;
    const Json& range = Member(params, "range");
    const size_t from = OffsetAt(text, Member(range, "start"));
    const size_t to = std::max(from, OffsetAt(text, Member(range, "end")));
    return QuickFixesJson(text, StringMember(Member(params, "textDocument"), "uri"),
                          document.analysis->check.findings, from, to);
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
  // The message is serialised before sendMutex_ is taken, so a large one holds up the other thread
  // only while it is being sent.
  void Write(Json message) {
    QuietJson quiet(std::move(message));
    std::string body = Dump(*quiet);
    std::lock_guard lock(sendMutex_);
    send_(body);
  }

  Send send_;
  Settings settings_;
  // The plain flags here are touched only while a message is handled, never by the worker, so they
  // need no lock.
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
        // Content-Length counts bytes, which is what body.size() gives. The flush matters because
        // the client is waiting and a buffered message might otherwise stay in the stream.
        std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        std::fwrite(header.data(), 1, header.size(), out);
        std::fwrite(body.data(), 1, body.size(), out);
        std::fflush(out);
      },
      LanguageServer::Settings{});
  MemoryReserve reserve;
  // Held in an optional so that it can be rebuilt in place after running out of memory.
  std::optional<MessageReader> reader(std::in_place, mostBody);
  std::vector<char> buffer(1 << 20);
  std::string body;
  const int fd = fileno(in);
  while (!server.Exited()) {
    // read returns as soon as some bytes are there, whereas fread could block until the whole
    // buffer is full while the client waits for an answer.
    ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (RanOutOfMemory([&] {
          reader->Feed(std::string_view(buffer.data(), static_cast<size_t>(got)));
          // One read may bring several messages or only part of one, so messages are taken until
          // the reader needs more bytes. Exited is tested first, so nothing after "exit" is
          // handled.
          for (MessageReader::Status status;
               !server.Exited() &&
               (status = reader->Next(body)) != MessageReader::Status::kNeedMore;) {
            if (status == MessageReader::Status::kMessage) {
              server.Handle(body);
            } else if (status == MessageReader::Status::kTooLarge) {
              server.HandleTooLarge(mostBody);
            } else {
              server.HandleBadHeader();
            }
          }
        })) {
      // No room for the bytes that have come: they are dropped, and the reader finds the next
      // header among those that follow.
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
  // Input that ends or fails without an "exit" message gives 1, even after a shutdown request.
  return server.Exited() ? server.ExitStatus() : 1;
}
