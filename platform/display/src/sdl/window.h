// The SDL backend's windows, and their making. SDL's window is made when it is first needed
// (shown, as a rule), at the size the window has then and with its title, frame hints and icons
// in place before the window manager sees it: a window made at one size and resized before it
// is shown costs the window system's round trips twice.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "sdl/connection.h"
#include "sdl/presenter.h"

namespace wevo::display::sdl {

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

struct Window {
  Window() = default;
  ~Window();  // SDL's window, then its presenter
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // What the window is to be; SDL's window is made from it when first needed.
  std::string title;
  std::vector<Icon> icons;
  int width = 0;  // the content's size; the native window is zoom times as large
  int height = 0;
  int zoom = 1;  // as the backend chose it when SDL's window was made
  bool visible = false;

  SDL_Window* sdl = nullptr;  // null until then
  Uint32 sdl_id = 0;
  std::unique_ptr<Presenter> presenter;  // chosen when SDL's window is made
};

using Windows = std::map<WindowId, Window>;

// The window whose SDL window has `sdl_id`; kNoWindow when none has.
WindowId FindBySdlId(const Windows& windows, Uint32 sdl_id);

// Makes SDL's window for `w` if it has none yet: hidden, at its size, with its title, fixed by
// its minimum and maximum size and the frame hints, with its icons and a presenter. The first
// window made finds the window system's connection (`connection`, left as it is after) and,
// for a zoom of 0, the desktop's scale (`zoom`, 1 to kMaxZoom after). False when the window
// system refuses the window (and the next need tries again), with why in `refusal`: "cannot
// open a window: <SDL's reason>", or "cannot draw on this display (<reason>)" when no presenter
// can draw on it.
bool MakeNative(Window& w, int& zoom, Connection& connection, std::string* refusal);

// Gives SDL the window's minimum and maximum size again, as they are.
void KeepFixedSize(const Window& w);

// The window's icons as the window system takes them: SDL's one (the largest) and, on X11,
// every size. False when SDL cannot take them.
bool ApplyIcons(const Window& w);

}  // namespace wevo::display::sdl
