// exec_stamp TRACE PROGRAM [ARG...]: appends "exec <ns> 0" to the trace file TRACE, stamped on
// the trace's monotonic clock just before it replaces itself with PROGRAM; bench/scenes times
// the start-up from it to the program's first present.
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: exec_stamp TRACE PROGRAM [ARG...]\n");
    return 2;
  }
  std::FILE* trace = std::fopen(argv[1], "a");
  if (trace == nullptr) {
    std::fprintf(stderr, "exec_stamp: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ns =
      static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
  // A stamp that did not reach the file would leave the start-up unmeasured, not the run failed.
  const bool written = std::fprintf(trace, "exec %" PRIu64 " 0\n", ns) > 0;
  if (std::fclose(trace) != 0 || !written) {
    std::fprintf(stderr, "exec_stamp: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  execv(argv[2], argv + 2);
  std::fprintf(stderr, "exec_stamp: %s: %s\n", argv[2], std::strerror(errno));
  return 127;
}
