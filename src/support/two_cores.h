// RunBoth: one piece of work on the calling thread and another on a second thread, together; and
// the sizes above which the program splits its work that way.
//
// The machine the program is built for has two cores; loading and printing large tables split
// their work in two halves that share nothing but what each half's caller gives it. An exception
// from either half (std::bad_alloc, most likely) reaches the caller after both halves have ended,
// so no work ever outlives the data it works on. When the system grants no second thread, or
// another RunBoth has it, the two halves run one after the other on the calling thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

// How loading, printing and sorting cut their work. It is passed, as a const value, to everything
// that cuts work (loading, the report, the kernels); the defaults suit large inputs, and the tests
// pass smaller ones to reach every boundary with small inputs.
struct WorkTuning {
  // Bytes read from the input file at a time.
  size_t readBlock = size_t{1} << 20;
  // The fewest bytes of row lines, or of a table's cells, worth splitting between two threads.
  size_t parallelMinimum = size_t{1} << 17;
  // Rows that a thread formats at a time when a large table is printed.
  size_t printRows = 8192;
};

// The settings the programs use.
inline constexpr WorkTuning kDefaultWorkTuning{};

// The process's second thread, started on first use and kept: starting a thread for every run
// of lines or piece of a report would cost more than many of those pieces take.
class SecondThread {
 public:
  // The second thread, held by the caller until Finish(); nullptr while another caller holds it
  // or when the system grants no thread.
  static SecondThread* Acquire();
  // Runs work(argument) on the second thread.
  void Start(void (*work)(void*), void* argument);
  // Waits until the work has ended, and lets the thread go.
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

template <typename Here, typename There>
void RunBoth(Here&& here, There&& there) {
  std::exception_ptr thereFailed;
  auto runThere = [&] {
    try {
      there();
    } catch (...) {
      thereFailed = std::current_exception();
    }
  };
  SecondThread* second = SecondThread::Acquire();
  if (second == nullptr) {
    here();
    runThere();
  } else {
    second->Start([](void* work) { (*static_cast<decltype(runThere)*>(work))(); }, &runThere);
    std::exception_ptr hereFailed;
    try {
      here();
    } catch (...) {
      hereFailed = std::current_exception();
    }
    second->Finish();
    if (hereFailed) std::rethrow_exception(hereFailed);
  }
  if (thereFailed) std::rethrow_exception(thereFailed);
}
