// The X11 side of the SDL backend: the window manager's hints, every icon size, Xlib's errors,
// the desktop's scale and the wait on the X connection.
#include "sdl/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "display/backend.h"
#include "sdl/connection.h"
#include "sdl/x11/x11_target.h"

namespace wevo::display::sdl {

bool GetX11Target(SDL_Window* window, X11Target* target) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  target->display = info.info.x11.display;
  target->window = info.info.x11.window;
  return target->display != nullptr && target->window != 0;
}

namespace {

// Motif window-manager hint bits, as window managers read them.
constexpr unsigned long kMwmHintsFunctions = 1ul << 0;
constexpr unsigned long kMwmHintsDecorations = 1ul << 1;
constexpr unsigned long kMwmFuncMove = 1ul << 2;
constexpr unsigned long kMwmFuncClose = 1ul << 5;
constexpr unsigned long kMwmDecorBorder = 1ul << 1;
constexpr unsigned long kMwmDecorTitle = 1ul << 3;
constexpr unsigned long kMwmDecorMenu = 1ul << 4;

int OnXError(::Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  static bool reported = false;
  if (!reported) {
    reported = true;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "Wevo: X error ignored: %s (request %d)\n", text, error->request_code);
  }
  return 0;
}

// Called by Xlib once the connection has failed; it must not return.
int OnXIOError(::Display* display) { ConnectionLost(X11LostReason(display)); }

}  // namespace

std::string X11LostReason(void* connection) {
  // Xlib's errno at its IO error is no guide: under XCB it is whatever the last call left (a
  // broken pipe, a bad descriptor once XCB has given the socket up). The connection has
  // failed, which for a local display means that the server has ended.
  auto* display = static_cast<::Display*>(connection);
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  std::string reason = "the X server";
  if (name != nullptr && *name != '\0') reason += std::string(" ") + name;
  return reason + " went away";
}

bool InstallIOErrorHandler() {
  XSetIOErrorHandler(OnXIOError);
  return true;
}

void InstallErrorHandler() {
  // Installed before SDL starts its X11 video: SDL keeps the handler it finds, calls it from
  // its own and puts it back when video shuts down, just before it closes its connections.
  // Closing reports any error still on its way, such as one about a wake-up SDL sent to a
  // window that had gone meanwhile. Installed after SDL, ours would then have been replaced by
  // Xlib's default handler, which ends the process with status 1.
  XSetErrorHandler(OnXError);
}

bool SetFixedFrameHints(SDL_Window* window) {
  X11Target x;
  if (!GetX11Target(window, &x)) return false;
  // flags, functions, decorations, input mode, status: format-32 items travel as longs.
  const long hints[5] = {
      static_cast<long>(kMwmHintsFunctions | kMwmHintsDecorations),
      static_cast<long>(kMwmFuncMove | kMwmFuncClose),
      static_cast<long>(kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu), 0, 0};
  const Atom atom = XInternAtom(x.display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(x.display, x.window, atom, atom, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  XFlush(x.display);
  return true;
}

bool SetAllIconSizes(SDL_Window* window, std::span<const IconImage> images) {
  X11Target x;
  if (images.empty() || !GetX11Target(window, &x)) return false;
  std::vector<unsigned long> data;
  for (const IconImage& image : images) {
    data.push_back(static_cast<unsigned long>(image.width));
    data.push_back(static_cast<unsigned long>(image.height));
    for (std::uint32_t argb : image.pixels) data.push_back(argb);
  }
  const Atom atom = XInternAtom(x.display, "_NET_WM_ICON", False);
  XChangeProperty(x.display, x.window, atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  XFlush(x.display);
  return true;
}

bool SetStartupId(SDL_Window* window, std::string_view id) {
  X11Target x;
  if (!GetX11Target(window, &x)) return false;
  XChangeProperty(x.display, x.window, XInternAtom(x.display, "_NET_STARTUP_ID", False),
                  XInternAtom(x.display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(id.data()), static_cast<int>(id.size()));
  XFlush(x.display);
  return true;
}

bool EndStartup(SDL_Window* window, std::string_view id) {
  X11Target x;
  if (!GetX11Target(window, &x)) return false;
  // The message, quoted (a backslash before a quote or a backslash) and ended by a nul, goes
  // in pieces of 20 bytes: the first of type _NET_STARTUP_INFO_BEGIN, the rest
  // _NET_STARTUP_INFO, each to the root window's PropertyChange listeners. The window field
  // tells a listener which pieces belong together.
  std::string message = "remove: ID=\"";
  for (char c : id) {
    if (c == '"' || c == '\\') message += '\\';
    message += c;
  }
  message += '"';
  message += '\0';
  const ::Window root = DefaultRootWindow(x.display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = x.display;
  event.xclient.window = x.window;
  event.xclient.format = 8;
  constexpr std::size_t kPiece = sizeof event.xclient.data.b;  // 20
  for (std::size_t at = 0; at < message.size(); at += kPiece) {
    event.xclient.message_type = XInternAtom(
        x.display, at == 0 ? "_NET_STARTUP_INFO_BEGIN" : "_NET_STARTUP_INFO", False);
    const std::size_t n = std::min(kPiece, message.size() - at);
    std::fill(std::begin(event.xclient.data.b), std::end(event.xclient.data.b), 0);
    std::copy_n(message.data() + at, n, event.xclient.data.b);
    XSendEvent(x.display, root, False, PropertyChangeMask, &event);
  }
  XFlush(x.display);
  return true;
}

int X11DesktopScale(SDL_Window* window) {
  X11Target x;
  if (!GetX11Target(window, &x)) return 0;
  // The resource database as the server held it when the connection opened.
  const char* resources = XResourceManagerString(x.display);
  if (resources == nullptr) return 1;
  const std::string_view all(resources);
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("Xft.dpi:")) continue;
    line.remove_prefix(8);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    double dpi = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), dpi);
    if (error != std::errc() || dpi < 192) return 1;
    return static_cast<int>(dpi / 96);
  }
  return 1;
}

void* X11ConnectionOf(SDL_Window* window) {
  X11Target x;
  return GetX11Target(window, &x) ? x.display : nullptr;
}

Input X11TakeInput(void* connection) {
  // Flushes, then moves what XCB has read, or can read now, into Xlib's queue.
  return XEventsQueued(static_cast<::Display*>(connection), QueuedAfterFlush) > 0 ? Input::kSome
                                                                                 : Input::kNone;
}

Input X11PollInput(void* connection, Deadline deadline) {
  return PollUntil(ConnectionNumber(static_cast<::Display*>(connection)), deadline);
}

}  // namespace wevo::display::sdl
