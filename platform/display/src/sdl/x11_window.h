// What SDL cannot tell an X11 window manager. Each function does nothing and returns false
// when the window is not an X11 window or the build has no Xlib.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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

// A window's pixels sent to the X server as images of the parts that changed. SDL's window
// surface puts a shared-memory image and then waits for the server to answer (XSync), one
// round trip and one more wake-up per frame; the few kilobytes that change in a frame cost
// less to send than that wait. Requests are flushed and not waited for: the server draws them
// in order, before anything the program asks of it later.
class X11ImagePresenter {
 public:
  // The presenter for `window`; null when it is not an X11 window, its visual is not 24-bit
  // true colour with 8-bit red, green and blue (SDL's window surface then presents), or the
  // build has no Xlib.
  static std::unique_ptr<X11ImagePresenter> Create(SDL_Window* window);

  ~X11ImagePresenter();
  X11ImagePresenter(const X11ImagePresenter&) = delete;
  X11ImagePresenter& operator=(const X11ImagePresenter&) = delete;

  // Sends each of `parts` (content pixels, inside the view) as a block × block square per
  // pixel (block >= 1), then flushes. False when a part lies outside the view or the block is
  // below 1; the window may have been partly drawn by then.
  bool Present(const PixelView& view, std::span<const Rect> parts, int block);

 private:
  X11ImagePresenter(void* display, unsigned long window, void* gc)
      : display_(display), window_(window), gc_(gc) {}

  void* display_;         // Xlib's Display
  unsigned long window_;  // the X window
  void* gc_;              // Xlib's GC for it
  std::vector<std::uint32_t> image_;  // one part, packed and widened to the block
  std::vector<std::uint32_t> row_;    // one row of it, widened
};

}  // namespace wevo::display::sdl
