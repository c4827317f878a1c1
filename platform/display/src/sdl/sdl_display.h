// The SDL2 backend: real windows.
#pragma once

#include "display/display.h"

namespace wevo::display::sdl {

// Initialises SDL's video subsystem and returns the display, or the reason it cannot be had
// ("cannot open a window: <SDL's reason>"). Only one can be open at a time.
OpenResult OpenSdlDisplay();

}  // namespace wevo::display::sdl
