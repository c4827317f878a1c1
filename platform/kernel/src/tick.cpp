/*
 * Serves the tick count from an installed source, else from the steady clock.
 */
#include <chrono>
#include <utility>

#include "kernel/kernel.h"

namespace {

// Built on first use, so static initializers can already call it.
std::function<DWORD()>& tick_source() {
  static std::function<DWORD()> source;
  return source;
}

DWORD monotonic_ms() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Unsigned differences survive the wrap: 5 - 0xFFFFFFFB is 10.
  return static_cast<DWORD>(static_cast<std::uint64_t>(ms));  // wraps after 2^32 ms
}

}  // namespace

DWORD GetTickCount() {
  const auto& source = tick_source();
  return source ? source() : monotonic_ms();
}

namespace wevo::kernel {
void SetTickSource(std::function<DWORD()> source) { tick_source() = std::move(source); }
}  // namespace wevo::kernel
