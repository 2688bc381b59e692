// Global operator new for the core test binary, counting the allocations of
// a thread while an AllocationCounter is open on it.
#include "tests/core/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Both variables are thread_local, so allocations on other threads never add to the count of the
// thread that opened the counter.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* allocate(std::size_t size) {
  if (counting) ++allocations;
  // A zero-byte request asks malloc for 1 byte, because malloc(0) may return null, and this
  // function treats null as failure and throws bad_alloc.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* allocate_aligned(std::size_t size, std::align_val_t align) {
  if (counting) ++allocations;
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up. For
  // example, size 40 with alignment 32 becomes 64.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
// Every form of delete calls free, since both malloc and aligned_alloc memory are released that
// way.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace tarnwick::core::test {
// The count is reset before counting is turned on, so each counter starts from zero.
AllocationCounter::AllocationCounter() {
  allocations = 0;
  counting = true;
}
// Closing any counter turns counting off for the whole thread.
AllocationCounter::~AllocationCounter() { counting = false; }
std::size_t AllocationCounter::count() const { return allocations; }
}  // namespace tarnwick::core::test
