// RunBoth: one piece of work on the calling thread and another on a second thread, together.
//
// The machine the program is built for has two cores; loading and printing large tables split
// their work in two halves that share nothing but what each half's caller gives it. An exception
// from either half (std::bad_alloc, most likely) reaches the caller after both halves have ended,
// so no thread ever outlives the data it works on. When the system grants no second thread, the
// two halves run one after the other on the calling thread.
#pragma once

#include <exception>
#include <system_error>
#include <thread>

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
