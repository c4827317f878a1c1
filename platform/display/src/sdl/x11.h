// What the SDL backend does on X11 itself, beside SDL: what SDL cannot tell an X11 window
// manager, and waiting on the X connection. Built from x11/ with Xlib and an SDL that has its
// X11 driver; otherwise none/no_x11.cpp says there is nothing here, and each function does
// nothing and returns false, 0 or null.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "display/display.h"
#include "sdl/poll_until.h"

struct SDL_Window;

namespace wevo::display::sdl {

class Presenter;

// Asks for a title bar with the window menu and a close button, a border, no minimise or
// maximise box and no resizing (_MOTIF_WM_HINTS: functions move|close, decorations
// border|title|menu). False when the window is not an X11 window.
bool SetFixedFrameHints(SDL_Window* window);

// Publishes every icon size (_NET_WM_ICON); SDL itself gives the window manager only one.
bool SetAllIconSizes(SDL_Window* window, std::span<const IconImage> images);

// A launcher's start-up notification (its id, DESKTOP_STARTUP_ID): the window names it
// (_NET_STARTUP_ID) before it is first mapped, so that the window manager ties the two, and
// once it is mapped the launch is over ("remove" in _NET_STARTUP_INFO messages to the root
// window), so that the launcher stops showing that it is starting. False when the window is
// not an X11 window.
bool SetStartupId(SDL_Window* window, std::string_view id);
bool EndStartup(SDL_Window* window, std::string_view id);

// Xlib's default error handler ends the process. A request that names a window the server has
// already destroyed (a reply racing the window manager) is harmless: it is ignored. Any other
// error is reported on standard error once and the program goes on. Installed once, before the
// video subsystem starts, so that SDL's own handler passes errors on to it and SDL gives it back
// when video shuts down.
void InstallErrorHandler();

// Xlib calls its IO error handler when the X connection fails (the server has gone), and that
// handler must not return. Ours ends the process through ConnectionLost (display/backend.h),
// with a reason of our own in place of Xlib's message. Installed while the SDL backend is open,
// after SDL's video has started, so that nothing replaces it; false in a build without Xlib.
bool InstallIOErrorHandler();

// What to say when the X connection has gone: "the X server :1 went away".
std::string X11LostReason(void* connection);

// The integer scale that the X resource Xft.dpi states for the window's screen: dpi / 96 when
// it is 192 or more, else 1; 0 when the window is not an X11 window.
int X11DesktopScale(SDL_Window* window);

// The X connection of an X11 window, or null.
void* X11ConnectionOf(SDL_Window* window);

// Sends what Xlib holds back and takes in whatever the connection has, without blocking; kSome
// when events are then queued for SDL's pump to read.
Input X11TakeInput(void* connection);

// Waits until `deadline` (kNoDeadline: no limit) for input on the connection's socket. Input
// that Xlib or XCB already hold is not seen: X11TakeInput comes first.
Input X11PollInput(void* connection, Deadline deadline);

// A window's pixels sent to the X server as images (x11_presenter.cpp); null when the window
// is not an X11 window or its visual needs SDL's conversions.
std::unique_ptr<Presenter> MakeX11Presenter(SDL_Window* window);

}  // namespace wevo::display::sdl
