/*
 * Replaces the global operator new and delete and wraps the C library's allocators, keeping the
 * tallies in atomics that a test reads through wevo::testing. Every form of new ends in Allocate,
 * which counts the call, may fail it on request, and goes straight to the __real_ functions so
 * that the C tally does not count it again. Every form of delete ends in Release. The __wrap_
 * functions count and pass the call on; they touch neither the byte total nor the countdown to a
 * failure.
 */
#include "counting_new.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// The replacements below pair malloc with free; GCC does not see through that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The C library's functions behind the linker's --wrap (wevo_counting_new in tests/CMakeLists.txt).
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* p, std::size_t size);
void* __real_aligned_alloc(std::size_t alignment, std::size_t size);
int __real_posix_memalign(void** p, std::size_t alignment, std::size_t size);
void* __real_memalign(std::size_t alignment, std::size_t size);
}

namespace {
// These are constant-initialized, so allocations made by static initializers before main are
// counted too.
std::atomic<long> g_news{0};
std::atomic<long> g_c_allocations{0};
std::atomic<long long> g_bytes{0};
std::atomic<long> g_fail_after{-1};  // successful calls still to let pass; -1: none to fail

// Takes one step of the countdown. With 2 stored, two calls move it to 1 and 0 and pass, the third
// moves it to -1 and fails, and later calls skip the loop. A lost exchange reloads left, so when
// threads race for the 0 just one of them fails.
bool FailThisOne() {
  long left = g_fail_after.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (g_fail_after.compare_exchange_weak(left, left - 1)) return left == 0;
  }
  return false;
}

void CountC() { g_c_allocations.fetch_add(1, std::memory_order_relaxed); }

// Every form of operator new comes here: null when it cannot (or is made not to) allocate.
void* Allocate(std::size_t size, std::size_t alignment) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (FailThisOne()) return nullptr;
  // malloc(0) may return null, which the callers would take for a failure.
  if (size == 0) size = 1;
  void* p = nullptr;
  // malloc already aligns for max_align_t; a larger alignment, such as 64, needs posix_memalign.
  if (alignment <= alignof(std::max_align_t)) {
    p = __real_malloc(size);
  } else if (__real_posix_memalign(&p, alignment, size) != 0) {
    p = nullptr;
  }
  if (p != nullptr) {
    // The usable size can exceed the request. Release subtracts the same measure, so a block
    // leaves nothing behind in the total.
    g_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  }
  return p;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* p = Allocate(size, alignment)) return p;
  throw std::bad_alloc();
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  // This must come before free, after which the block can no longer be asked for its size.
  g_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

constexpr std::size_t kPlain = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kPlain); }
// The nothrow forms call Allocate directly, since an exception leaving a noexcept function would
// end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t al) {
  return AllocateOrThrow(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
  return AllocateOrThrow(size, static_cast<std::size_t>(al));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(al));
}

// free takes blocks from malloc and posix_memalign alike, so the size and alignment arguments are
// not needed.
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

extern "C" {
void* __wrap_malloc(std::size_t size) {
  CountC();
  return __real_malloc(size);
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
  CountC();
  return __real_calloc(count, size);
}
void* __wrap_realloc(void* p, std::size_t size) {
  CountC();
  return __real_realloc(p, size);
}
void* __wrap_aligned_alloc(std::size_t alignment, std::size_t size) {
  CountC();
  return __real_aligned_alloc(alignment, size);
}
int __wrap_posix_memalign(void** p, std::size_t alignment, std::size_t size) {
  CountC();
  return __real_posix_memalign(p, alignment, size);
}
void* __wrap_memalign(std::size_t alignment, std::size_t size) {
  CountC();
  return __real_memalign(alignment, size);
}
}

namespace wevo::testing {
long AllocationCount() { return g_news.load() + g_c_allocations.load(); }
long NewCount() { return g_news.load(); }
long long BytesInUse() { return g_bytes.load(); }
// Since -1 means no failure, a negative skip is raised to 0 and fails the next call. Calling this
// again replaces a countdown still running.
void FailAllocation(long skip) { g_fail_after.store(skip < 0 ? 0 : skip); }
void ClearAllocationFailure() { g_fail_after.store(-1); }
}  // namespace wevo::testing
