/*
 * Finds which window system connection lies under an SDL window and passes each call on to the X11
 * or Wayland code by its kind.
 */
#include "sdl/connection.h"

#include "sdl/wayland.h"
#include "sdl/x11.h"

namespace wevo::display::sdl {

Connection ConnectionOf(SDL_Window* window) {
  if (void* x11 = X11ConnectionOf(window)) return {Connection::Kind::kX11, x11};
  if (void* wayland = WaylandConnectionOf(window)) return {Connection::Kind::kWayland, wayland};
  return {};
}

Input TakeInput(const Connection& connection) {
  switch (connection.kind) {
    case Connection::Kind::kX11: return X11TakeInput(connection.handle);
    // Wayland uses one function for both calls; kNoWait keeps this one from blocking.
    case Connection::Kind::kWayland: return WaylandPollInput(connection.handle, kNoWait);
    case Connection::Kind::kNone: break;
  }
  return Input::kNone;
}

Input PollInput(const Connection& connection, Deadline deadline) {
  switch (connection.kind) {
    case Connection::Kind::kX11: return X11PollInput(connection.handle, deadline);
    case Connection::Kind::kWayland: return WaylandPollInput(connection.handle, deadline);
    // Without a known connection this returns at once, whatever the deadline, so a caller cannot
    // count on it to pass the time.
    case Connection::Kind::kNone: break;
  }
  return Input::kNone;
}

std::string LostReason(const Connection& connection) {
  switch (connection.kind) {
    case Connection::Kind::kX11: return X11LostReason(connection.handle);
    case Connection::Kind::kWayland: return WaylandLostReason(connection.handle);
    case Connection::Kind::kNone: break;
  }
  return "the window system went away";
}

}  // namespace wevo::display::sdl
