// The process entry of a program built on the class library, in the browser. Beside what every
// program takes, the page passes what its address asks for: `--time SECONDS` fixes the
// calendar time that the program sees (as a test would with wevo::kernel::SetCalendarTime).
// The status becomes the module's exit status, which the page reports when the program ends.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "entry/entry.h"
#include "kernel/kernel.h"

int main(int argc, char** argv) {
  const wevo::entry::Option time{
      .name = "time",
      .value_name = "SECONDS",
      .take = [](std::string_view value) {
        const std::optional<std::time_t> seconds = wevo::entry::SecondsValue(value);
        if (!seconds) {
          return "--time wants whole seconds since 1970, not \"" + std::string(value) + "\"";
        }
        wevo::kernel::SetCalendarTime(*seconds);
        return std::string();
      }};
  // A page has no file name for the program to go by.
  const int status = wevo::entry::Main(argc, argv, {.name = "wevo", .options = {&time, 1}});
  // Ends the runtime too: the page hears of it and shows that the program has ended.
  std::exit(status);
}
