// The Wayland connection under SDL's windows: waiting on it, what to say when it is lost, and
// asking the compositor beforehand whether SDL can start on it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdl/wayland.h"

namespace wevo::display::sdl {
namespace {

void FindSeat(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}
void NoRemove(void*, wl_registry*, std::uint32_t) {}

}  // namespace

Seat WaylandSeat() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* socket = std::getenv("WAYLAND_SOCKET");
  if (name == nullptr || *name == '\0' || (socket != nullptr && *socket != '\0')) {
    return Seat::kUnknown;
  }
  wl_display* display = wl_display_connect(name);
  if (display == nullptr) return Seat::kUnknown;
  bool seat = false;
  Seat answer = Seat::kUnknown;
  if (wl_registry* registry = wl_display_get_registry(display)) {
    static const wl_registry_listener listener{&FindSeat, &NoRemove};
    wl_registry_add_listener(registry, &listener, &seat);
    // The registry's globals all come before the answer to the round trip.
    if (wl_display_roundtrip(display) >= 0) answer = seat ? Seat::kOffered : Seat::kNone;
    wl_registry_destroy(registry);
  }
  wl_display_disconnect(display);
  return answer;
}

bool WaylandToplevelLost(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
         info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.xdg_toplevel == nullptr;
}

void* WaylandConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_WAYLAND) {
    return nullptr;
  }
  return info.info.wl.display;
}

Input WaylandPollInput(void* connection, Deadline deadline) {
  auto* display = static_cast<wl_display*>(connection);
  // A connection that failed stays failed; its socket may hang up or stay quiet, but nothing
  // will be read from it again.
  if (wl_display_get_error(display) != 0) return Input::kGone;
  // Events already read and waiting to be dispatched: SDL's pump handles them. Otherwise this
  // thread may read the socket, which it must either do or cancel.
  if (wl_display_prepare_read(display) != 0) return Input::kSome;
  // A full socket buffer (EAGAIN) leaves the rest for the next flush: SDL's pump flushes too.
  wl_display_flush(display);
  const Input polled = PollUntil(wl_display_get_fd(display), deadline);
  if (polled == Input::kNone) {
    wl_display_cancel_read(display);
    return Input::kNone;
  }
  // Reads what came into the queues that SDL, EGL and libdecor dispatch; a failure means the
  // compositor went away.
  if (wl_display_read_events(display) != 0 || polled == Input::kGone) return Input::kGone;
  // What came may all be for a queue of our own (a buffer given back, for the window's next
  // presentation): then SDL's pump has nothing to do and the wait goes on.
  if (wl_display_prepare_read(display) != 0) return Input::kSome;
  wl_display_cancel_read(display);
  return Input::kNone;
}

std::string WaylandLostReason(void* connection) {
  auto* display = static_cast<wl_display*>(connection);
  std::string reason = "the Wayland compositor";
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name != nullptr && *name != '\0') reason += std::string(" ") + name;
  const int error = display != nullptr ? wl_display_get_error(display) : 0;
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    return reason + ": protocol error " + std::to_string(code) + " on " +
           (interface != nullptr ? interface->name : "an object") + "@" + std::to_string(id);
  }
  // A compositor that ends closes its end: reading finds the end of the stream (EPIPE), and a
  // hang-up seen before any read leaves no error yet.
  if (error == 0 || error == EPIPE || error == ECONNRESET) return reason + " went away";
  return reason + ": " + std::strerror(error);
}

}  // namespace wevo::display::sdl
