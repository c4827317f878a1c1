// What SDL cannot tell an X11 window manager. Each function does nothing and returns false
// when the window is not an X11 window or the build has no Xlib.
#pragma once

#include <span>

#include "display/display.h"

struct SDL_Window;

namespace wevo::display::sdl {

// Asks for a title bar with the window menu and a close button, a border, no minimise or
// maximise box and no resizing (_MOTIF_WM_HINTS: functions move|close, decorations
// border|title|menu).
bool SetFixedFrameHints(SDL_Window* window);

// Publishes every icon size (_NET_WM_ICON); SDL itself gives the window manager only one.
bool SetAllIconSizes(SDL_Window* window, std::span<const IconImage> images);

// Xlib's default error handler ends the process. A request that names a window the server has
// already destroyed (a reply racing the window manager) is harmless: it is ignored. Any other
// error is reported on standard error once and the program goes on. Installed once, after the
// video subsystem has started.
void InstallErrorHandler();

}  // namespace wevo::display::sdl
