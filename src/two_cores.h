// RunBoth: one piece of work on the calling thread and another on a second thread, together; and
// the sizes above which the program splits its work that way.
//
// The machine the program is built for has two cores; loading and printing large tables split
// their work in two halves that share nothing but what each half's caller gives it. An exception
// from either half (std::bad_alloc, most likely) reaches the caller after both halves have ended,
// so no thread ever outlives the data it works on. When the system grants no second thread, the
// two halves run one after the other on the calling thread.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

// How loading, printing and sorting cut their work; the defaults suit large inputs, and the tests
// shrink them to reach every boundary with small ones.
struct WorkTuning {
  // Bytes read from the input file at a time.
  size_t readBlock = size_t{1} << 20;
  // The fewest bytes of row lines, or of a table's cells, worth splitting between two threads.
  size_t parallelMinimum = size_t{1} << 17;
  // Rows that a thread formats at a time when a large table is printed.
  size_t printRows = 8192;
};

// The settings the whole program uses; change them only while no work runs.
inline WorkTuning& CurrentWorkTuning() {
  static WorkTuning tuning;
  return tuning;
}

template <typename Here, typename There>
void RunBoth(Here&& here, There&& there) {
  std::exception_ptr thereFailed;
  std::thread second;
  try {
    second = std::thread([&] {
      try {
        there();
      } catch (...) {
        thereFailed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    here();
    there();
    return;
  }
  std::exception_ptr hereFailed;
  try {
    here();
  } catch (...) {
    hereFailed = std::current_exception();
  }
  second.join();
  if (hereFailed) std::rethrow_exception(hereFailed);
  if (thereFailed) std::rethrow_exception(thereFailed);
}
