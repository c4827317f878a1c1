// A trace of timed spans for the benchmarks (bench/scenes): when the environment variable
// WEVO_TRACE names a file as the program starts, every span appends one line to it,
//   <name> <start_ns> <duration_ns>
// with the start on the monotonic clock (CLOCK_MONOTONIC on Linux) in nanoseconds and the
// duration in nanoseconds. Lines are kept in memory and written whole when the program is
// about to wait a while (TraceWaiting), and at least every quarter of a second while it keeps
// busy, so that a reader may follow the file while the program runs without the program making
// a system call for every line; a program that is killed loses what it had not written yet.
// When no trace is open a span costs one test of a flag and reads no clock.
#pragma once

#include <cstdint>

namespace wevo::kernel {

namespace internal {
extern bool g_trace_on;  // set once, before anything can start a span
}  // namespace internal

inline bool TraceOn() { return internal::g_trace_on; }

// Opens (appending) the trace file at `path` in place of any open one; false, with no trace
// open, when it cannot be opened. WEVO_TRACE is read at start-up through this; tests call it
// themselves. A null path closes the trace.
bool OpenTrace(const char* path);

// The monotonic clock of the trace, in nanoseconds.
std::uint64_t TraceClock();

// Appends the span `name` (no white space; past 64 characters it is cut) from start_ns to
// end_ns; nothing when no trace is open.
void TraceSpan(const char* name, std::uint64_t start_ns, std::uint64_t end_ns);

// Writes the lines held when the program is about to wait `wait_ms` milliseconds (kForever:
// until something happens), if that wait is long or the oldest line has been held a quarter
// of a second; nothing when no trace is open. The waits for input call it.
inline constexpr std::uint32_t kTraceForever = 0xFFFFFFFF;
void TraceWaiting(std::uint32_t wait_ms);

// Times its own lifetime as the span `name`, which must outlive it (a string literal).
class TraceScope {
 public:
  explicit TraceScope(const char* name) : name_(name), start_(TraceOn() ? TraceClock() : 0) {}
  ~TraceScope() {
    if (start_ != 0) TraceSpan(name_, start_, TraceClock());
  }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  const char* name_;
  std::uint64_t start_;
};

}  // namespace wevo::kernel

// Times the rest of the enclosing block into the trace as `name` (a string literal).
#define TRACE_SPAN(name) ::wevo::kernel::TraceScope traceSpan_(name)
