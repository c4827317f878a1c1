// The window system's backend, as the build provides it: SDL2's on the desktop (src/sdl), the
// page's in the browser (src/web). CMake compiles exactly one of them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "display/backend.h"

namespace wevo::display {

// Its name, as WEVO_DISPLAY may ask for it and Display::Name gives it.
extern const std::string_view kWindowSystemName;

struct WindowSystemOpened {
  std::unique_ptr<Backend> backend;  // null on failure
  std::string error;                 // on failure: "cannot open a window: <reason>"
};

// Opens the window system's backend. zoom: 1 to kMaxZoom, or 0 for the desktop's integer
// scale. Only one can be open at a time.
WindowSystemOpened OpenWindowSystem(int zoom);

}  // namespace wevo::display
