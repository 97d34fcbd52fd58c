// Running out of memory at every allocation in turn: the program's in-process entry points run a
// few inputs while the Nth allocation fails, for N = 1, 2, ... up to the number the run makes,
// and each run must end in the documented outcome. relalg either runs as if nothing had happened
// or ends with "Nincs eleg memoria!\n" and status 1, its report a beginning of the full one; the
// checker either finds what it finds without the failure or gives an error that says relalg would
// run out of memory too.
// Under AddressSanitizer the same loop shows that no failure leaks what was allocated before it.
//
// This file replaces the global operator new and delete for its own test program, so that the
// failure can be placed; allocations are counted on every thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check/checker.h"
#include "check/finding_table.h"
#include "eval/driver.h"
#include "lsp/memory_reserve.h"
#include "lsp/server.h"

namespace {

std::atomic<uint64_t> allocationCount{0};
std::atomic<uint64_t> failingAllocation{0};  // the count at which an allocation fails; 0: none

void* Allocate(size_t size, size_t alignment) {
  const uint64_t number = allocationCount.fetch_add(1, std::memory_order_relaxed) + 1;
  if (number == failingAllocation.load(std::memory_order_relaxed)) {
    // As the system giving no memory: operator new asks the new-handler, if any, and tries again.
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
  if (size == 0) size = 1;
  void* memory = alignment <= alignof(std::max_align_t)
                     ? std::malloc(size)
                     : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void* AllocateNoThrow(size_t size, size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(size_t size) { return Allocate(size, 0); }
void* operator new[](size_t size) { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return Allocate(size, size_t(a)); }
void* operator new[](size_t size, std::align_val_t a) { return Allocate(size, size_t(a)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, 0);
}
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, size_t(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Runs `run` with the `n`th allocation from now failing (none when n is 0); returns how many
// allocations it made.
template <typename Run>
uint64_t WithFailingAllocation(uint64_t n, Run run) {
  const uint64_t start = allocationCount.load();
  failingAllocation.store(n == 0 ? 0 : start + n);
  run();
  failingAllocation.store(0);
  return allocationCount.load() - start;
}

std::string Example(const std::string& name) {
  std::ifstream in(std::string(RELALG_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A few inputs that reach loading, the echo, every kind of query node, a query error, the
// checker's findings and its tree.
std::vector<std::string> Inputs() {
  const std::string tables =
      "\n\nR(a int, b char(5))\n1,'x'\n2, 'y'\n2,'y'\n\nS(a int, b char(5))\n2,'y'\n3,'z'\n";
  return {
      Example("school.txt"),
      "project(select(union(R,S), AND(GT(a,1),NOT(EQ(b,'z')))), b, a)" + tables,
      "rename(product(minus(R,S), S), T(p,q,r,s))" + tables,
      "select(R, EQ(c, 1))" + tables,
      "project(R, a, ,b)" + tables,
  };
}

TEST(AllocationFailure, RelalgEndsWithTheMemoryMessageOrAsUsual) {
  for (const std::string& input : Inputs()) {
    SCOPED_TRACE(input.substr(0, input.find('\n')));
    std::string fullReport, fullConsole;
    int fullStatus = 0;
    const uint64_t count = WithFailingAllocation(
        0, [&] { fullStatus = RunInMemory(input, fullReport, fullConsole); });
    ASSERT_GT(count, 0u);
    size_t outOfMemory = 0;
    for (uint64_t n = 1; n <= count + 1; ++n) {
      std::string report, console;
      int status = -1;
      WithFailingAllocation(n, [&] { status = RunInMemory(input, report, console); });
      if (status == fullStatus && console == fullConsole && report == fullReport) continue;
      ++outOfMemory;
      ASSERT_EQ(status, 1) << "allocation " << n;
      ASSERT_EQ(console, "Nincs eleg memoria!\n") << "allocation " << n;
      ASSERT_EQ(fullReport.compare(0, report.size(), report), 0) << "allocation " << n;
    }
    EXPECT_GT(outOfMemory, 0u);  // the failures did reach the run
  }
}

std::string Described(const CheckResult& check, const std::optional<ResultRows>& result) {
  std::string text = check.tree;
  for (const Finding& finding : check.findings) {
    text += std::to_string(finding.line) + ":" + std::to_string(finding.column) + " " +
            SeverityName(finding.severity) + " " + finding.message + "\n";
  }
  if (result) text += "result " + result->header + " " + std::to_string(result->rows.size());
  return text;
}

TEST(AllocationFailure, CheckerGivesTheMemoryFindingOrItsFindings) {
  const std::string kMemoryFinding = "1:1 error " + std::string(RuleOf(FindingId::kOutOfMemory).message) + "\n";
  for (const std::string& input : Inputs()) {
    SCOPED_TRACE(input.substr(0, input.find('\n')));
    std::string full;
    const uint64_t count = WithFailingAllocation(0, [&] {
      std::optional<ResultRows> result;
      full = Described(CheckInput(input, true, &result), result);
    });
    size_t outOfMemory = 0;
    for (uint64_t n = 1; n <= count + 1; ++n) {
      std::optional<CheckResult> check;
      std::optional<ResultRows> result;
      WithFailingAllocation(n, [&] { check = CheckInput(input, true, &result); });
      const std::string described = Described(*check, result);
      if (described == full) continue;
      ++outOfMemory;
      // The out-of-memory finding alone, or the findings of the file with the error that says the
      // tables or the result do not fit.
      bool saysSo = false;
      for (const Finding& finding : check->findings) {
        saysSo = saysSo || (finding.severity == Finding::Severity::kError &&
                            finding.message.find("\"Nincs eleg memoria!\"") != std::string::npos);
      }
      ASSERT_TRUE(saysSo) << "allocation " << n << ":\n" << described;
      ASSERT_TRUE(described == kMemoryFinding || !result) << "allocation " << n;
      ASSERT_EQ(FindingsStatus(check->findings), 2);
    }
    EXPECT_GT(outOfMemory, 0u);
  }
}

// The language server, with a document, a request on it and a body of many values, with its
// reserve in place as the server's loop has it: whichever allocation fails (the JSON library's
// destructors allocate too, where a failure would end the process), the server goes on and
// every request gets an answer.
TEST(AllocationFailure, LanguageServerAnswersEveryRequest) {
  std::string values = "[";
  for (int i = 0; i < 1000; ++i) values += "1,{},";
  values += "1]";
  const std::vector<std::string> messages = {
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})",
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"u","version":1,"text":"project(R, b)\n\nR(a int)\n1\n"}}})",
      values,
      R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"u"},"position":{"line":0,"character":9}}})",
      R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})",
  };
  auto run = [&](std::vector<std::string>& sent) {
    MemoryReserve reserve;
    LanguageServer server([&](const std::string& body) { sent.push_back(body); },
                          LanguageServer::Settings{false, {}});
    for (const std::string& message : messages) {
      server.Handle(message);
      ASSERT_TRUE(reserve.Restore());
    }
  };
  std::vector<std::string> all;
  const uint64_t count = WithFailingAllocation(0, [&] { run(all); });
  for (uint64_t n = 1; n <= count + 1; ++n) {
    std::vector<std::string> sent;
    WithFailingAllocation(n, [&] { run(sent); });
    for (const char* id : {"\"id\":1", "\"id\":2", "\"id\":3"}) {
      bool answered = false;
      for (const std::string& body : sent) {
        answered = answered || body.find(id) != std::string::npos ||
                   body.find("\"id\":null") != std::string::npos;
      }
      ASSERT_TRUE(answered) << "allocation " << n << ": no answer with " << id;
    }
  }
}

}  // namespace
