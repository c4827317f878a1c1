// Waiting on the Wayland connection under SDL's windows.
#include <SDL.h>

#include "sdl/connection.h"

#if defined(WEVO_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <SDL_syswm.h>
#include <wayland-client.h>
#define WEVO_WAYLAND_WAIT 1
#endif

namespace wevo::display::sdl {

#if defined(WEVO_WAYLAND_WAIT)

void* WaylandConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_WAYLAND) {
    return nullptr;
  }
  return info.info.wl.display;
}

bool WaylandPollInput(void* connection, Deadline deadline) {
  auto* display = static_cast<wl_display*>(connection);
  // Events already read and waiting to be dispatched: SDL's pump handles them. Otherwise this
  // thread may read the socket, which it must either do or cancel.
  if (wl_display_prepare_read(display) != 0) return true;
  // A full socket buffer (EAGAIN) leaves the rest for the next flush: SDL's pump flushes too.
  wl_display_flush(display);
  if (!PollUntil(wl_display_get_fd(display), deadline)) {
    wl_display_cancel_read(display);
    return false;
  }
  // Reads what came into the queues that SDL, EGL and libdecor dispatch; an error (the
  // compositor went away) shows in SDL's pump, which is what runs next.
  if (wl_display_read_events(display) != 0) return true;
  // What came may all be for a queue of our own (a buffer given back, for the window's next
  // presentation): then SDL's pump has nothing to do and the wait goes on.
  if (wl_display_prepare_read(display) != 0) return true;
  wl_display_cancel_read(display);
  return false;
}

#else

void* WaylandConnectionOf(SDL_Window*) { return nullptr; }
bool WaylandPollInput(void*, Deadline) { return false; }

#endif

}  // namespace wevo::display::sdl
