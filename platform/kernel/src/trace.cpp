#include "kernel/trace.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace wevo::kernel {
namespace {

std::FILE* g_file = nullptr;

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
  // Whole lines as they come: the benchmark follows the file while the program runs.
  if (g_file != nullptr) std::setvbuf(g_file, nullptr, _IOLBF, 256);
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
  std::fprintf(g_file, "%s %" PRIu64 " %" PRIu64 "\n", name, start_ns,
               end_ns >= start_ns ? end_ns - start_ns : 0);
}

}  // namespace wevo::kernel
