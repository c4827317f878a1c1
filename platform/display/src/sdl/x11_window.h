// What SDL cannot tell an X11 window manager. Each function does nothing and returns false
// when the window is not an X11 window or the build has no Xlib.
#pragma once

#include <span>

#include "display/display.h"
#include "sdl/poll_until.h"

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
// error is reported on standard error once and the program goes on. Installed once, before the
// video subsystem starts, so that SDL's own handler passes errors on to it and SDL gives it back
// when video shuts down.
void InstallErrorHandler();

// The integer scale that the X resource Xft.dpi states for the window's screen: dpi / 96 when
// it is 192 or more, else 1; 0 when the window is not an X11 window.
int X11DesktopScale(SDL_Window* window);

// Waiting for input on the X connection itself. SDL's own wait pumps its events several times
// per call, and each pump reads the connection with a system call or more; a loop that waits
// a millisecond at a time would spend most of its processor time there. With these, a quiet
// connection costs one read attempt per check and one poll per wait.

// The X connection of an X11 window, or null (not an X11 window, or no Xlib in the build).
void* X11ConnectionOf(SDL_Window* window);

// Sends what Xlib holds back and takes in whatever the connection has, without blocking; true
// when events are then queued for SDL's pump to read.
bool X11TakeInput(void* connection);

// Waits until `deadline` (kNoDeadline: no limit) for input on the connection's socket; true
// when some came. Input that Xlib or XCB already hold is not seen: X11TakeInput comes first.
bool X11PollInput(void* connection, Deadline deadline);

}  // namespace wevo::display::sdl
