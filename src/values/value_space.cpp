#include "values/value_space.h"

#include <algorithm>
#include <bit>
#include <map>
#include <mutex>
#include <new>

#include "support/large_memory.h"

#if UINTPTR_MAX > 0xFFFFFFFFu
#include <sys/mman.h>

#ifndef MAP_NORESERVE
#define MAP_NORESERVE 0
#endif

// The reserved range and the blocks cut from it. Small blocks (below a huge page) have sizes that
// are powers of two and stay committed when given back, ready for the next store; large blocks
// are huge-page aligned, and given back they return their memory to the system and their range
// to the free ranges, from which later large blocks are cut.
class ValueSpaceReservation {
 public:
  static ValueSpaceReservation& Get() {
    static ValueSpaceReservation reservation;
    return reservation;
  }

  void* Allocate(size_t bytes) {
    const bool large = bytes >= kHugePage;
    if (bytes > kMaxSpace) throw std::bad_alloc();
    const size_t size = large ? RoundUp(bytes, kHugePage) : std::bit_ceil(std::max(bytes, kPage));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!large) {
      auto kept = kept_.find(size);
      if (kept != kept_.end()) {
        std::byte* block = kept->second;
        kept_.erase(kept);
        return block;
      }
    }
    std::byte* block = TakeRange(size, large ? kHugePage : kPage);
    // Committed like any other allocation, so that a request the system cannot grant fails here.
    if (mmap(block, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED) {
      GiveBackRange(block, size);
      throw std::bad_alloc();
    }
    if (large) madvise(block, size, MADV_HUGEPAGE);  // only advice
    return block;
  }

  void Free(void* memory, size_t bytes) noexcept {
    auto* block = static_cast<std::byte*>(memory);
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes < kHugePage) {
      kept_.emplace(std::bit_ceil(std::max(bytes, kPage)), block);
      return;
    }
    const size_t size = RoundUp(bytes, kHugePage);
    // Mapping the range afresh without access drops its pages and their accounting at once.
    mmap(block, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
    GiveBackRange(block, size);
  }

 private:
  static constexpr size_t kPage = kSmallPageBytes;
  static constexpr size_t kHugePage = kHugePageBytes;
  // What 32-bit handles in units of ValueSpace::kAlignment reach.
  static constexpr size_t kMaxSpace = (size_t{1} << 32) * ValueSpace::kAlignment;
  static constexpr size_t kLeastSpace = size_t{64} << 20;

  static size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

  ValueSpaceReservation() {
    // Address space only: nothing is committed until a block is handed out. Where the system
    // limits address space, a smaller range is taken.
    for (size_t size = kMaxSpace; size >= kLeastSpace; size /= 2) {
      void* mapped = mmap(nullptr, size + kHugePage, PROT_NONE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (mapped == MAP_FAILED) continue;
      auto* aligned =
          reinterpret_cast<std::byte*>(RoundUp(reinterpret_cast<uintptr_t>(mapped), kHugePage));
      ValueSpace::base_ = aligned;
      // The first huge page stays unused, so that no value has handle 0.
      next_ = aligned + kHugePage;
      end_ = aligned + size;
      return;
    }
  }

  // A range of `size` bytes aligned to `alignment`: from the free ranges if one is large enough,
  // else from the untouched end of the space.
  std::byte* TakeRange(size_t size, size_t alignment) {
    if (alignment == kHugePage) {
      auto range = free_.lower_bound(size);
      if (range != free_.end()) {
        auto [rangeSize, start] = *range;
        free_.erase(range);
        if (rangeSize > size) free_.emplace(rangeSize - size, start + size);
        return start;
      }
    }
    if (next_ == nullptr) throw std::bad_alloc();  // nothing could be reserved
    std::byte* start =
        next_ + (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
    if (start > end_ || static_cast<size_t>(end_ - start) < size) throw std::bad_alloc();
    next_ = start + size;
    return start;
  }

  void GiveBackRange(std::byte* start, size_t size) {
    if (start + size == next_) {
      next_ = start;
    } else if (size >= kHugePage) {
      free_.emplace(size, start);
    }
  }

  std::mutex mutex_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::multimap<size_t, std::byte*> kept_;  // committed small blocks, by size
  std::multimap<size_t, std::byte*> free_;  // uncommitted huge-page ranges, by size
};

void* ValueSpace::Allocate(size_t bytes) { return ValueSpaceReservation::Get().Allocate(bytes); }

void ValueSpace::Free(void* block, size_t bytes) noexcept {
  if (block != nullptr) ValueSpaceReservation::Get().Free(block, bytes);
}

#else  // 32-bit pointers: a handle is the address, and blocks come from anywhere

void* ValueSpace::Allocate(size_t bytes) { return AllocateLarge(bytes); }

void ValueSpace::Free(void* block, size_t bytes) noexcept { FreeLarge(block, bytes); }

#endif
