// ValueStore: the arena that owns every cell value of a run.
//
// Loading a million-row table creates millions of values; allocating each one on the heap would
// cost time and memory, so the store hands them out from large blocks and frees them all at once
// when it is destroyed. Values are immutable, so equal values read close together are shared: a
// small direct-mapped cache remembers recent numbers and texts, which folds repeated cells (a
// city, a group number) into one object without any unbounded index. The blocks come from
// the ValueSpace, so that rows can refer to the values with 32-bit ValueRefs.
//
// A store is used by one thread at a time. Loading parses with two threads, so a store can hold a
// second store for the other thread (Second()), whose values live as long as its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "values/value.h"

class ValueStore {
 public:
  ValueStore();
  ~ValueStore();
  ValueStore(const ValueStore&) = delete;
  ValueStore& operator=(const ValueStore&) = delete;

  // The store that a second thread creates its values in, made on first use.
  ValueStore& Second();

  const Number* MakeNumber(int32_t value);
  // A String holding `text`, which is given without its enclosing quotes.
  const String* MakeString(std::string_view text);
  // A String whose quoted form is `quoted` (it starts and ends with a single quote).
  const String* MakeQuoted(std::string_view quoted);

 private:
  static constexpr size_t kMaxText = UINT32_MAX - 2;
  static constexpr size_t kFirstBlockSize = size_t{1} << 12;
  static constexpr size_t kBlockSize = size_t{4} << 20;
  static constexpr size_t kCacheSlots = size_t{1} << 12;

  // Room for a value of `size` bytes, aligned to ValueSpace::kAlignment.
  void* Allocate(size_t size);

  struct Block {
    void* memory;
    size_t size;
  };
  std::vector<Block> blocks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  // The caches keep each value's key beside its pointer, so a miss never touches the value.
  struct RecentNumber {
    int32_t value = 0;
    const Number* number = nullptr;
  };
  struct RecentString {
    uint32_t hash = 0;
    const String* string = nullptr;
  };
  std::vector<RecentNumber> recentNumbers_;
  std::vector<RecentString> recentStrings_;
  std::unique_ptr<ValueStore> second_;
};

// The hash of a String's text (without its quotes) that the store keeps with it; equal texts
// always have equal hashes.
uint32_t HashBytes(std::string_view bytes);
