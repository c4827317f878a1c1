// What the SDL backend does on Wayland itself, beside SDL. Built from wayland/ with
// libwayland-client and an SDL that has its Wayland driver; otherwise none/no_wayland.cpp
// says there is nothing here.
#pragma once

#include <memory>
#include <string>

#include "sdl/poll_until.h"

struct SDL_Window;

namespace wevo::display::sdl {

class Presenter;

// Whether the compositor that WAYLAND_DISPLAY names offers a seat (wl_seat), asked on a
// connection of its own. SDL 2.26's Wayland driver dereferences the seat's input as it starts
// and crashes on a compositor without one (Weston's headless backend). kUnknown when the
// compositor cannot be asked: no WAYLAND_DISPLAY, a socket handed over in WAYLAND_SOCKET (which
// only one connection may take), no compositor there, or a build without Wayland.
enum class Seat { kOffered, kNone, kUnknown };
Seat WaylandSeat();

// Whether a Wayland window that SDL has shown has no toplevel: SDL 2.26 starts a window on the
// compositor's decorations (xdg-decoration) and, when the compositor answers that the client
// draws them (cage), destroys the toplevel to start over with libdecor, but makes none while
// the window is being shown: the window never appears. False for any other window.
bool WaylandToplevelLost(SDL_Window* window);

// The wl_display under a Wayland window; null for any other window.
void* WaylandConnectionOf(SDL_Window* window);

// Waits until `deadline` (kNoWait: a look) for input on the connection, flushing first; kSome
// when input came for SDL's pump (or was already read and waits to be dispatched); kGone once
// the connection has failed, now or before.
Input WaylandPollInput(void* connection, Deadline deadline);

// What to say when the connection has gone: "the Wayland compositor wayland-0 went away", or
// the protocol error or system error that ended it.
std::string WaylandLostReason(void* connection);

// A window's pixels on its Wayland surface in shared-memory buffers (wayland_presenter.cpp);
// null when the window is not a Wayland one or the compositor has no wl_shm.
std::unique_ptr<Presenter> MakeWaylandPresenter(SDL_Window* window);

}  // namespace wevo::display::sdl
