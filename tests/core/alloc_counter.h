#pragma once
// Counts the heap allocations the current thread makes while one of these is open.
#include <cstddef>

namespace tarnwick::core::test {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  std::size_t count() const;
};

}  // namespace tarnwick::core::test
