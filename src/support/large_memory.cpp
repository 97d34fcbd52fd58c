#include "support/large_memory.h"

#include <cstdint>

// Huge pages are a Linux matter; elsewhere (the browser build, say) every block comes from the
// heap.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define RELALG_HUGE_PAGES 1
#include <sys/mman.h>
#else
#define RELALG_HUGE_PAGES 0
#endif

#if RELALG_HUGE_PAGES
namespace {

constexpr size_t kHugePage = kHugePageBytes;
// Below this a request goes to the heap: a huge page would mostly stay empty.
constexpr size_t kLargeThreshold = kHugePage;

size_t RoundUp(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

void* MapHugePages(size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
  const size_t size = RoundUp(bytes);
  // Accounted like the heap's own large blocks, so that a request beyond what the system grants
  // fails here with std::bad_alloc rather than later. Map one huge page more than needed and return
  // the ends, so that the start is 2 MiB aligned: the kernel can only back aligned 2 MiB ranges
  // with huge pages.
  void* mapped =
      mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  auto* memory = reinterpret_cast<void*>(aligned);
  madvise(memory, size, MADV_HUGEPAGE);  // only advice: ordinary pages serve as well
  return memory;
}

}  // namespace
#endif

void* AllocateLarge(size_t bytes) {
#if RELALG_HUGE_PAGES
  if (bytes >= kLargeThreshold) return MapHugePages(bytes);
#endif
  return ::operator new(bytes);
}

void FreeLarge(void* memory, size_t bytes) noexcept {
  if (memory == nullptr) return;
#if RELALG_HUGE_PAGES
  if (bytes >= kLargeThreshold) {
    munmap(memory, RoundUp(bytes));
    return;
  }
#endif
  (void)bytes;
  ::operator delete(memory);
}
