// LargeMemory: big allocations on transparent huge pages.
//
// Loading a million-row table touches its row array and its values' arena once each, and on
// ordinary 4 KiB pages every first touch is a page fault: tens of thousands of them, a good part
// of the loading time. Memory taken here comes from the kernel directly, aligned to 2 MiB and
// marked with madvise(MADV_HUGEPAGE), so that one fault maps 2 MiB. Small requests go to the
// ordinary heap, so small inputs stay small; so does everything where huge pages do not exist.
#pragma once

#include <cstddef>
#include <new>

// The page sizes that the allocators of large blocks (here and the ValueSpace) work in.
inline constexpr size_t kSmallPageBytes = size_t{4} << 10;
inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// Memory for `bytes` bytes, aligned to at least alignof(std::max_align_t). Throws std::bad_alloc.
void* AllocateLarge(size_t bytes);
// Frees what AllocateLarge(bytes) returned, given the same size.
void FreeLarge(void* memory, size_t bytes) noexcept;

// A standard allocator over AllocateLarge, for the row arrays of tables.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}  // NOLINT: converting, as allocators must
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLarge(n * sizeof(T)));
  }
  void deallocate(T* memory, size_t n) noexcept { FreeLarge(memory, n * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};
