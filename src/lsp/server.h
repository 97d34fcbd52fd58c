// The language server: relalg-check's findings, quick fixes, completion and hover for editors,
// over the Language Server Protocol (JSON-RPC 2.0 with Content-Length framing, usually on the
// standard input and output of `relalg-check --lsp`).
//
// Documents are kept whole in memory and changed by the client's edits (incremental sync). A
// change schedules a check of the document a short pause later, on a thread of its own, so that a
// burst of keystrokes is checked once and a large document never blocks the answers to
// completion and hover; a newer version of a document replaces a check of an older one that has
// not started, and the result of one that has is dropped. Completion and hover use the tables of
// the last check and read the query line as it stands.
//
// Bad input is answered, never fatal: a body that is not JSON gets a parse error, a body whose tree
// would take far more memory than its text (many small values) or longer than the limit an
// invalid-request error, running out of memory an internal error, a message that
// is not a request an invalid-request error, an unknown method a method-not-found error, bad
// parameters an invalid-params error, and any request after shutdown an invalid-request error.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lsp/message_reader.h"

class LanguageServer {
 public:
  // Writes one message body; the caller frames it. Called from more than one thread, never at
  // the same time.
  using Send = std::function<void(const std::string& body)>;

  struct Settings {
    // Check documents on a thread of their own after `debounce`; otherwise at once, on the
    // thread that handles the change (for fuzzing and tests).
    bool background = true;
    std::chrono::milliseconds debounce{150};
    // What a message's tree may take beyond twice its text: enough for the largest document and
    // for the code actions of every finding, while a body of many small values stops early.
    size_t readingSlack = size_t{64} << 20;
  };

  LanguageServer(Send send, Settings settings);
  ~LanguageServer();
  LanguageServer(const LanguageServer&) = delete;
  LanguageServer& operator=(const LanguageServer&) = delete;

  // Handles one message body.
  void Handle(std::string_view body);
  // Answers a header part that could not be read (the message is lost).
  void HandleBadHeader();
  // Answers a message longer than `mostBody` bytes, which is dropped unread.
  void HandleTooLarge(size_t mostBody);
  // Answers a message whose bytes found no memory to be held in (the message is lost).
  void HandleOutOfMemory();

  // Whether the client sent "exit", and the exit status the protocol asks for then: 0 after a
  // shutdown request, otherwise 1.
  bool Exited() const;
  int ExitStatus() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Serves one client on `in` and `out` until it sends exit or closes `in`; returns the exit status.
// A message body longer than `mostBody` bytes is answered with an error and dropped unread.
int RunLanguageServer(std::FILE* in, std::FILE* out,
                      size_t mostBody = MessageReader::kDefaultMostBody);
