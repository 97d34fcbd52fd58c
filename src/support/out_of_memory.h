// The one guard against running out of memory: an allocation that fails throws std::bad_alloc,
// and a size past what can be allocated std::length_error; both mean the same to a check or a
// run, which reports it as relalg does and goes on.
#pragma once

#include <new>
#include <stdexcept>

// Runs `work`; whether it ran out of memory (what it did until then stays done).
template <typename Work>
bool RanOutOfMemory(Work&& work) {
  try {
    work();
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  }
}
