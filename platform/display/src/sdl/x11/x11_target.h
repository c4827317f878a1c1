// The X connection and window under an SDL window, for the X11 sources alone.
#pragma once

#include <X11/Xlib.h>

struct SDL_Window;

namespace wevo::display::sdl {

struct X11Target {
  ::Display* display = nullptr;
  ::Window window = 0;
};

// False when `window` is not an X11 window.
bool GetX11Target(SDL_Window* window, X11Target* target);

}  // namespace wevo::display::sdl
