// Opening SDL's video on the desktop's window system: the "sdl" entry of the table of displays.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdl/sdl_backend.h"
#include "sdl/wayland.h"
#include "sdl/x11.h"
#include "table.h"

namespace wevo::display {
namespace {

// The desktop entry's name (packaging/org.wevo.Wevo.desktop).
constexpr const char* kAppId = "org.wevo.Wevo";

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The video drivers to try, as SDL's comma-separated driver hint: those of a window system
// that is there. Without one SDL would fall back to its offscreen driver and the program would
// run with no window at all; that must be an error instead. Empty when there is nothing to try.
std::string WindowSystemDrivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev" || name == "KMSDRM") continue;
    if (name == "x11" && !Env("DISPLAY")) continue;
    if (name == "wayland" && !Env("WAYLAND_DISPLAY")) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

// The names in a comma-separated driver list, as SDL reads it (ignoring case).
std::vector<std::string> Drivers(std::string_view list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) names.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

bool HasDriver(std::string_view list, const char* driver) {
  for (const std::string& name : Drivers(list)) {
    if (SDL_strcasecmp(name.c_str(), driver) == 0) return true;
  }
  return false;
}

std::string WithoutDriver(std::string_view list, const char* driver) {
  std::string rest;
  for (const std::string& name : Drivers(list)) {
    if (SDL_strcasecmp(name.c_str(), driver) == 0) continue;
    if (!rest.empty()) rest += ',';
    rest += name;
  }
  return rest;
}

std::string Reason(const char* fallback) {
  const char* error = SDL_GetError();
  std::string reason = std::string("cannot open a window: ") + (error && *error ? error : fallback);
  if (const char* display = Env("DISPLAY")) reason += std::string(" (DISPLAY=") + display + ")";
  return reason;
}

OpenResult Open(int zoom) {
  if (sdl::SdlBackend::IsOpen()) {
    return {nullptr, "cannot open a window: the display is already open"};
  }
  // Close requests come to us as window events; Ctrl+C in a terminal stays the shell's.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "0");
  // A desktop window, not a game: the screen saver may run and the compositor keeps working.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The shell finds the window's desktop entry, and with it the icon, by its Wayland app id or
  // its X11 class (SDL would take the program's file name for that).
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
  setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
  // A launcher's start-up notification is this program's to end, not its children's.
  std::string startup_id;
  if (const char* id = Env("DESKTOP_STARTUP_ID")) startup_id = id;
  unsetenv("DESKTOP_STARTUP_ID");
  // Drivers named by the user (SDL_VIDEODRIVER) are theirs to choose.
  const char* named = Env("SDL_VIDEODRIVER");
  std::string drivers = named != nullptr ? named : WindowSystemDrivers();
  if (drivers.empty()) {
    return {nullptr, "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY "
                     "is set)"};
  }
  // SDL's Wayland driver crashes as it starts on a compositor without a seat: it is left out
  // there, and with nothing else to try that is the reason.
  if (HasDriver(drivers, "wayland") && sdl::WaylandSeat() == sdl::Seat::kNone) {
    drivers = WithoutDriver(drivers, "wayland");
    if (drivers.empty()) {
      const char* name = Env("WAYLAND_DISPLAY");
      return {nullptr, std::string("cannot open a window: the Wayland compositor ") +
                           (name != nullptr ? name : "") +
                           " offers no seat (no keyboard or pointer), which SDL needs"};
    }
  }
  // Over SDL_VIDEODRIVER too, which may have lost a driver above.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  sdl::InstallErrorHandler();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    OpenResult result{nullptr, Reason("no video device")};
    SDL_Quit();
    return result;
  }
  // A software window surface where one is needed: on X11 for a window whose visual the
  // image presenter does not take (x11/x11_presenter.cpp), a shared-memory copy per
  // presentation. SDL's Wayland driver has no surface of its own to present in software: a
  // Wayland window presents in shared-memory buffers of its own
  // (wayland/wayland_presenter.cpp), and only without those is the window surface a texture
  // that SDL's renderer draws.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, driver == "x11" ? "0" : "1");
  SDL_StartTextInput();
  auto backend = std::make_unique<sdl::SdlBackend>(zoom, std::move(startup_id));
  return {std::make_unique<Front>(std::move(backend)), {}};
}

}  // namespace

namespace sdl {
extern const Entry kEntry{"sdl", "the desktop's window, through SDL2 on X11 or Wayland", false,
                          Open};
}  // namespace sdl

}  // namespace wevo::display
