// The process entry of a program built on the class library, in the browser. The page passes
// what its address asks for: `--time SECONDS` fixes the calendar time that the program sees
// (as a test would with wevo::kernel::SetCalendarTime). The status becomes the module's exit
// status, which the page reports when the program ends.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "framework/run.h"
#include "kernel/kernel.h"

namespace {

// Whole seconds, at least 0, that fit std::time_t.
bool ParseSeconds(const char* text, std::time_t* seconds) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *seconds = static_cast<std::time_t>(value);
  return static_cast<long long>(*seconds) == value;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--time") == 0) {
      std::time_t seconds = 0;
      if (i + 1 >= argc || !ParseSeconds(argv[i + 1], &seconds)) {
        std::fprintf(stderr, "wevo: --time wants whole seconds since 1970, not \"%s\"\n",
                     i + 1 < argc ? argv[i + 1] : "");
        return 2;
      }
      wevo::kernel::SetCalendarTime(seconds);
      ++i;
      continue;
    }
    rest.push_back(argv[i]);
  }
  rest.push_back(nullptr);
  const int status = wevo::framework::AfxWinMain(static_cast<int>(rest.size() - 1), rest.data());
  // Ends the runtime too: the page hears of it and shows that the program has ended.
  std::exit(status);
}
