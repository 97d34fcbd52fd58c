#include "support/two_cores.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#if !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#endif

namespace {

// Under an address-space limit the program runs on one thread. With two, how much memory is in
// use at once depends on how the threads' work happens to interleave (and glibc gives the second
// thread a heap of its own, 64 MiB of address space, or not, by the same chance), so an input
// near its least limit could fit in one run and not in the next, or under a limit and not under
// a larger one. On one thread the memory a run needs is the same every time.
bool AddressSpaceLimited() {
#if defined(__EMSCRIPTEN__)
  return false;
#else
  rlimit limit;
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
#endif
}

}  // namespace

class SecondThread {
 public:
  static SecondThread* Acquire();
  void Start(void (*work)(void*), void* argument);
  void Finish();

  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;
  ~SecondThread();

 private:
  SecondThread();
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  void (*work_)(void*) = nullptr;  // set while work waits or runs
  void* argument_ = nullptr;
  std::atomic<bool> held_{false};
  std::thread thread_;
};

SecondThread* AcquireSecondThread() { return SecondThread::Acquire(); }

void StartOnSecondThread(SecondThread& second, void (*work)(void*), void* argument) {
  second.Start(work, argument);
}

void FinishOnSecondThread(SecondThread& second) { second.Finish(); }

SecondThread* SecondThread::Acquire() {
  static SecondThread* const second = []() -> SecondThread* {
    if (AddressSpaceLimited()) return nullptr;
    try {
      // Never destroyed: the thread may still be parked when the program's statics go, and
      // joining it then would race with whatever else ends the process.
      return new SecondThread();
    } catch (const std::system_error&) {
      return nullptr;  // no threads here (the browser build, say)
    }
  }();
  if (second == nullptr || second->held_.exchange(true, std::memory_order_acquire)) return nullptr;
  return second;
}

SecondThread::SecondThread() : thread_([this] { Serve(); }) { thread_.detach(); }

SecondThread::~SecondThread() = default;

void SecondThread::Start(void (*work)(void*), void* argument) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = work;
    argument_ = argument;
  }
  changed_.notify_all();
}

void SecondThread::Finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return work_ == nullptr; });
  }
  held_.store(false, std::memory_order_release);
}

void SecondThread::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return work_ != nullptr; });
    void (*work)(void*) = work_;
    void* argument = argument_;
    lock.unlock();
    work(argument);  // RunBoth's work catches its own exceptions
    lock.lock();
    work_ = nullptr;
    changed_.notify_all();
  }
}
