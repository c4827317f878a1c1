#include "open_display.h"

#include <cstdio>
#include <cstdlib>

#include "display/display.h"
#include "display/headless.h"
#include "kernel/trace.h"

namespace wevo::entry {
namespace {

// A user who starts the program on the headless display (WEVO_DISPLAY=headless) gets a window
// that nobody sees and input that never comes. When the program first waits for that input,
// one line says so and every window is asked to close, so that the run ends as a close would,
// with status 1. Only tests script the headless display; for them such a wait stays a fault.
void EndWhenStarved(display::HeadlessDisplay& headless, const std::string& name, bool* starved) {
  headless.SetStarvedHandler([name, starved](display::HeadlessDisplay& d) {
    if (*starved) {
      // The windows were asked to close and the program waits on: end it here.
      std::fflush(stdout);
      std::_Exit(1);
    }
    *starved = true;
    std::fprintf(stderr,
                 "%s: nothing to do: the headless display shows nothing and takes no input "
                 "(it is for tests; leave WEVO_DISPLAY unset to see the window)\n",
                 name.c_str());
    for (display::WindowId window : d.Windows()) d.RequestClose(window);
  });
}

}  // namespace

OpenedDisplay OpenDisplay(int zoom, const std::string& name, bool* starved) {
  TRACE_SPAN("display_open");
  display::OpenResult opened = display::Open({.zoom = zoom, .program = name});
  if (auto* headless = dynamic_cast<display::HeadlessDisplay*>(opened.display.get())) {
    EndWhenStarved(*headless, name, starved);
  }
  return {std::move(opened.display), std::move(opened.error)};
}

}  // namespace wevo::entry
