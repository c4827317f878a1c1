#include "open_display.h"

#include <algorithm>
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

// The window system's connection lost for good (the X server or the compositor ended): the
// program's loops cannot end by themselves (a menu's, a scene's), and there is nothing left to
// show or save, so the process ends where the display found the loss, in one line of its own.
void EndWhenLost(display::Display& opened, const std::string& name) {
  opened.SetLostHandler([name](std::string_view reason) {
    std::fprintf(stderr, "%s: lost the connection to the display (%.*s)\n", name.c_str(),
                 static_cast<int>(reason.size()), reason.data());
    std::fflush(nullptr);
    std::_Exit(1);
  });
}

}  // namespace

OpenedDisplay OpenDisplay(int zoom, const std::string& name, bool* starved) {
  TRACE_SPAN("display_open");
  if (display::AutoKind() == display::Kind::kHeadless) {
    auto headless = std::make_shared<display::HeadlessDisplay>(std::max(zoom, 1));
    EndWhenStarved(*headless, name, starved);
    return {std::move(headless), {}};
  }
  display::OpenResult opened = display::Open(display::Kind::kAuto, {.zoom = zoom});
  if (opened.display != nullptr) EndWhenLost(*opened.display, name);
  return {std::move(opened.display), std::move(opened.error)};
}

}  // namespace wevo::entry
