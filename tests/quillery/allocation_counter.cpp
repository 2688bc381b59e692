// Counts the heap allocations of the test thread that asked for it: every
// allocation of the process (C++, and the C libraries HarfBuzz, ICU and
// FreeType) goes through malloc, calloc or realloc, which are wrapped here.
#include <cstddef>

#include "shaping_support.h"

namespace {
std::atomic<long> g_count{0};
thread_local bool g_counting = false;
}  // namespace

// A place for a debugger to stop at each counted allocation.
extern "C" __attribute__((noinline)) void quillery_counted_allocation() { asm volatile(""); }

namespace quillery::shaping_test {
std::atomic<long>& AllocationCounter::count() { return g_count; }
bool& AllocationCounter::counting() { return g_counting; }
}  // namespace quillery::shaping_test

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t n) {
  if (g_counting) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    quillery_counted_allocation();
  }
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  if (g_counting) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    quillery_counted_allocation();
  }
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  if (g_counting) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    quillery_counted_allocation();
  }
  return __libc_realloc(p, n);
}
}
