// Waiting for input on the window system's connection itself. SDL's own wait pumps its events
// several times per call, and each pump reads the connection with a system call or more; a
// loop that waits a millisecond at a time would spend most of its processor time there. With
// these, a quiet connection costs one read attempt per check and one poll per wait.
//
// Only this file and its implementations know whether SDL talks X11 or Wayland.
#pragma once

#include <string>

#include "sdl/poll_until.h"

struct SDL_Window;

namespace wevo::display::sdl {

struct Connection {
  enum class Kind { kNone, kX11, kWayland };
  Kind kind = Kind::kNone;
  void* handle = nullptr;  // Xlib's Display or Wayland's wl_display

  bool Valid() const { return kind != Kind::kNone && handle != nullptr; }
};

// The connection of the window system under `window`; kNone for any other window system or a
// build without its client library.
Connection ConnectionOf(SDL_Window* window);

// Sends what the client holds back and takes in whatever the connection has, without
// blocking; kSome when events are then queued for SDL's pump to handle.
Input TakeInput(const Connection& connection);

// Waits until `deadline` (kNoDeadline: no limit) for input on the connection; kSome when some
// came for SDL's pump (or was already queued). TakeInput comes first where the client library
// may hold input that it has read but not queued.
Input PollInput(const Connection& connection, Deadline deadline);

// What to say when the connection has gone: "the X server :1 went away", say.
std::string LostReason(const Connection& connection);

}  // namespace wevo::display::sdl
