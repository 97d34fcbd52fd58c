// MemoryReserve: a block held back for the moment memory runs out.
//
// The JSON library allocates when it destroys a container (it gathers the children in a list
// first), and it builds and destroys small containers while it builds a message. An allocation
// that fails there fails inside a destructor, which ends the process. While a reserve is in
// place, the first allocation that finds no memory releases the reserve and is tried again, so it
// succeeds from the released block; the server then takes the reserve back between messages and,
// when it cannot, stops in its documented way rather than go on without one. A second failure in
// the same message is an ordinary bad_alloc.
#pragma once

#include <cstddef>

class MemoryReserve {
 public:
  static constexpr size_t kBytes = size_t{8} << 20;

  // Holds the reserve and answers allocation failures with it, for as long as this object lives.
  MemoryReserve();
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

  // Takes the reserve back when it was spent; false when it could not be taken back.
  bool Restore();
};
