// The calendar clock behind the C library's `time`, which tests can fix.
#include <ctime>
#include <optional>

#include "kernel/kernel.h"

namespace {

std::optional<std::time_t>& fixed_time() {
  static std::optional<std::time_t> fixed;
  return fixed;
}

}  // namespace

// The link option --wrap=time sends the program's calls to `time` here, and `__real_time`
// to the C library's.
extern "C" std::time_t __real_time(std::time_t* t);

extern "C" std::time_t __wrap_time(std::time_t* t) {
  const auto& fixed = fixed_time();
  if (!fixed) return __real_time(t);
  if (t != nullptr) *t = *fixed;
  return *fixed;
}

namespace wevo::kernel {
void SetCalendarTime(std::optional<std::time_t> fixed) { fixed_time() = fixed; }
}  // namespace wevo::kernel
