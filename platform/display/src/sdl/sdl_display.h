// The SDL2 backend: real windows.
#pragma once

#include "display/display.h"

namespace wevo::display::sdl {

// Initialises SDL's video subsystem and returns the display, or the reason it cannot be had
// ("cannot open a window: <SDL's reason>"). Only one can be open at a time. zoom: 1 to
// kMaxZoom, or 0 for the desktop's integer scale.
OpenResult OpenSdlDisplay(int zoom);

}  // namespace wevo::display::sdl
