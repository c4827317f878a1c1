#include "counting_new.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements below pair malloc with free; GCC does not see through that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long long> g_bytes{0};
std::atomic<long> g_fail_after{-1};  // successful calls still to let pass; -1: none to fail

bool FailThisOne() {
  long left = g_fail_after.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (g_fail_after.compare_exchange_weak(left, left - 1)) return left == 0;
  }
  return false;
}
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (FailThisOne()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    g_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace wevo::testing {
long AllocationCount() { return g_allocations.load(); }
long long BytesInUse() { return g_bytes.load(); }
void FailAllocation(long skip) { g_fail_after.store(skip < 0 ? 0 : skip); }
void ClearAllocationFailure() { g_fail_after.store(-1); }
}  // namespace wevo::testing
