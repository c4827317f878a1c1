// Opening the display at the program's entry: what the environment chooses (WEVO_DISPLAY),
// with the headless display's policy for a program that a user started by hand.
#pragma once

#include <memory>
#include <string>

namespace wevo::display {
class Front;
}

namespace wevo::entry {

struct OpenedDisplay {
  std::shared_ptr<display::Front> display;  // null on failure
  std::string error;                          // on failure: "cannot open a window: <reason>"
};

// Opens the display at `zoom` (0 to the display's largest; 0: the desktop's scale). On the
// headless display nobody sees the window or gives input: when the program first waits for
// input, one line in `name` says so and every window is asked to close, and `*starved` becomes
// true; should the program wait again, the process ends with status 1. On the window system's
// display, a lost connection ends the process with status 1 and one line in `name`. `starved`
// must outlive the display's use.
OpenedDisplay OpenDisplay(int zoom, const std::string& name, bool* starved);

}  // namespace wevo::entry
