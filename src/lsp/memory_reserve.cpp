#include "lsp/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<void*> reserve{nullptr};
std::new_handler before = nullptr;

// Called by operator new when the system gives no memory: release the reserve and let it try
// again, or fail as usual when there is none.
void ReleaseReserve() {
  void* block = reserve.exchange(nullptr);
  if (block != nullptr) {
    std::free(block);
    return;
  }
  throw std::bad_alloc();
}

}  // namespace

MemoryReserve::MemoryReserve() {
  reserve.store(std::malloc(kBytes));
  before = std::set_new_handler(ReleaseReserve);
}

MemoryReserve::~MemoryReserve() {
  std::set_new_handler(before);
  std::free(reserve.exchange(nullptr));
}

bool MemoryReserve::Restore() {
  if (reserve.load() != nullptr) return true;
  void* block = std::malloc(kBytes);
  if (block == nullptr) return false;
  void* expected = nullptr;
  if (!reserve.compare_exchange_strong(expected, block)) std::free(block);
  return true;
}
