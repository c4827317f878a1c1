#include "kernel/trace.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace wevo::kernel {
namespace {

std::FILE* g_file = nullptr;
// When the oldest line not yet written was made; 0 when every line is written.
std::uint64_t g_held_since = 0;

// Waits this long write what is held first: the reader sees a start-up's last line, or a
// scene's, once the program has nothing more to do.
constexpr std::uint32_t kLongWaitMs = 100;
// Lines are never held longer than this while the program keeps busy.
constexpr std::uint64_t kMaxHoldNs = 250'000'000;

bool OpenFromEnvironment() {
  const char* path = std::getenv("WEVO_TRACE");
  if (path == nullptr || *path == '\0') return false;
  if (!OpenTrace(path)) {
    std::fprintf(stderr, "wevo: cannot open the trace file %s\n", path);
    return false;
  }
  return true;
}

// Before main: the flag is settled before the program can start a span.
[[maybe_unused]] const bool g_from_environment = OpenFromEnvironment();

}  // namespace

namespace internal {
bool g_trace_on = false;
}  // namespace internal

bool OpenTrace(const char* path) {
  if (g_file != nullptr) std::fclose(g_file);
  g_file = path != nullptr ? std::fopen(path, "a") : nullptr;
  g_held_since = 0;
  // Held until TraceWaiting writes them: a write for every line would cost a frame more than
  // its spans measure.
  if (g_file != nullptr) std::setvbuf(g_file, nullptr, _IOFBF, 1 << 16);
  internal::g_trace_on = g_file != nullptr;
  return g_file != nullptr;
}

std::uint64_t TraceClock() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void TraceSpan(const char* name, std::uint64_t start_ns, std::uint64_t end_ns) {
  if (g_file == nullptr) return;
  // Formatted here, and handed to the stream in one piece: fprintf took most of what tracing
  // a frame cost, and each call into the stream takes its lock.
  constexpr std::size_t kName = 64;  // longer names are cut there
  constexpr int kDigits = 20;        // of the largest 64-bit number
  char line[kName + 2 * (kDigits + 1) + 1];
  std::size_t length = 0;
  while (length < kName && name[length] != '\0') {
    line[length] = name[length];
    ++length;
  }
  char* at = line + length;
  *at++ = ' ';
  at = std::to_chars(at, at + kDigits, start_ns).ptr;
  *at++ = ' ';
  at = std::to_chars(at, at + kDigits, end_ns >= start_ns ? end_ns - start_ns : 0).ptr;
  *at++ = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(at - line), g_file);
  const std::uint64_t now = TraceClock();
  if (g_held_since == 0) {
    g_held_since = now;
  } else if (now - g_held_since >= kMaxHoldNs) {  // a program that never waits
    std::fflush(g_file);
    g_held_since = 0;
  }
}

void TraceWaiting(std::uint32_t wait_ms) {
  if (g_file == nullptr || g_held_since == 0) return;
  if (wait_ms < kLongWaitMs && TraceClock() - g_held_since < kMaxHoldNs) return;
  std::fflush(g_file);
  g_held_since = 0;
}

}  // namespace wevo::kernel
