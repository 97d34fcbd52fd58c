#include "support/two_cores.h"

#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#endif

namespace {

// Under an address-space limit, the second thread allocates from the one heap the first uses:
// glibc would otherwise give it a heap of its own, which reserves 64 MiB of address space or not
// depending on when the two threads first meet in the allocator, so that the same input could
// fit under a limit in one run and not in the next.
constexpr size_t kStackUnderLimit = size_t{1} << 20;

void ShareHeapUnderLimit() {
#if defined(__GLIBC__)
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    mallopt(M_ARENA_MAX, 1);
    // The thread's stack comes out of the limit too: a small one (the work it runs recurses only
    // as deep as a sort does) keeps the difference between runs that get the thread and runs
    // that do not small.
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
      if (pthread_attr_setstacksize(&attributes, kStackUnderLimit) == 0) {
        pthread_setattr_default_np(&attributes);
      }
      pthread_attr_destroy(&attributes);
    }
  }
#endif
}

}  // namespace

SecondThread* SecondThread::Acquire() {
  static SecondThread* const second = []() -> SecondThread* {
    ShareHeapUnderLimit();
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
