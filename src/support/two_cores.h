// RunBoth: one piece of work on the calling thread and another on a second thread, together; and
// the sizes above which the program splits its work that way.
//
// The machine the program is built for has two cores; loading and printing large tables split
// their work in two halves that share nothing but what each half's caller gives it. An exception
// from either half (std::bad_alloc, most likely) reaches the caller after both halves have ended,
// so no work ever outlives the data it works on. When the system grants no second thread, or
// another RunBoth has it, the two halves run one after the other on the calling thread.
#pragma once

#include <cstddef>
#include <exception>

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
// of lines or piece of a report would cost more than many of those pieces take. Its state lives
// in two_cores.cpp, so that the thread headers stay out of every file that cuts work.
class SecondThread;

// The second thread, held by the caller until FinishOnSecondThread; nullptr while another caller
// holds it or when the system grants no thread.
SecondThread* AcquireSecondThread();
// Runs work(argument) on the second thread.
void StartOnSecondThread(SecondThread& second, void (*work)(void*), void* argument);
// Waits until the work has ended, and lets the thread go.
void FinishOnSecondThread(SecondThread& second);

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
  SecondThread* second = AcquireSecondThread();
  if (second == nullptr) {
    here();
    runThere();
  } else {
    StartOnSecondThread(*second, [](void* work) { (*static_cast<decltype(runThere)*>(work))(); },
                        &runThere);
    std::exception_ptr hereFailed;
    try {
      here();
    } catch (...) {
      hereFailed = std::current_exception();
    }
    FinishOnSecondThread(*second);
    if (hereFailed) std::rethrow_exception(hereFailed);
  }
  if (thereFailed) std::rethrow_exception(thereFailed);
}
