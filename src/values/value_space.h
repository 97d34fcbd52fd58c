// ValueSpace and ValueRef: where values live, and the 32-bit references that rows hold.
//
// A row holds one reference per cell, and a table of ten million rows holds forty million of
// them, so a reference is 4 bytes rather than a pointer's 8. Every value of the program lives in
// one address range, the value space, reserved once per process: a reference is a value's offset
// in it, in units of 8 bytes, so 32 bits reach 32 GiB of values. Where pointers are 32 bits wide
// already (the browser build), a reference is the address itself and nothing is reserved.
//
// The space hands out blocks to the ValueStores, which carve values from them. Blocks are
// committed as they are handed out, so running out of memory shows as std::bad_alloc there, as
// for any other allocation; a block given back returns its memory to the system when it is large,
// and is kept for the next store when it is small.
#pragma once

#include <cstddef>
#include <cstdint>

#include "values/value.h"

class ValueSpace {
 public:
  // Every value starts at a multiple of this, from the start of its block.
  static constexpr size_t kAlignment = 8;

  // A block of at least `bytes` bytes, aligned to kAlignment; throws std::bad_alloc when the
  // space or the system has no room. Safe to call from several threads.
  static void* Allocate(size_t bytes);
  // Gives back a block that Allocate(bytes) returned, with the same size.
  static void Free(void* block, size_t bytes) noexcept;

#if UINTPTR_MAX > 0xFFFFFFFFu
  static uint32_t HandleOf(const Value* value) {
    if (value == nullptr) return 0;
    return static_cast<uint32_t>((reinterpret_cast<const std::byte*>(value) - base_) / kAlignment);
  }
  static const Value* At(uint32_t handle) {
    return reinterpret_cast<const Value*>(base_ + size_t{handle} * kAlignment);
  }
#else
  static uint32_t HandleOf(const Value* value) { return reinterpret_cast<uintptr_t>(value); }
  static const Value* At(uint32_t handle) { return reinterpret_cast<const Value*>(handle); }
#endif

 private:
  // Set once, before the first value exists; handle 0 is never a value's, so it stands for none.
  static inline const std::byte* base_ = nullptr;
  friend class ValueSpaceReservation;
};

// A reference to a value of the value space: what a row holds for each of its cells. It reads like
// a pointer to the value (->, *, get()), converts to and from one, and two references are equal
// exactly when they refer to the same value object.
class ValueRef {
 public:
  ValueRef() = default;
  ValueRef(const Value* value) : handle_(ValueSpace::HandleOf(value)) {}  // NOLINT: as a pointer

  const Value* get() const { return ValueSpace::At(handle_); }
  const Value& operator*() const { return *get(); }
  const Value* operator->() const { return get(); }
  operator const Value*() const { return get(); }  // NOLINT: reads as the pointer it stands for

  friend bool operator==(ValueRef left, ValueRef right) { return left.handle_ == right.handle_; }

 private:
  uint32_t handle_ = 0;
};

static_assert(sizeof(ValueRef) == 4);
