#include "sdl/window.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "sdl/x11.h"

namespace wevo::display::sdl {
namespace {

// The zoom that GDK_SCALE states: a whole number 1 or more (up to kMaxZoom), else 0.
int GdkScale() {
  const char* value = std::getenv("GDK_SCALE");
  if (value == nullptr || *value == '\0') return 0;
  char* end = nullptr;
  const long scale = std::strtol(value, &end, 10);
  if (*end != '\0' || scale < 1) return 0;
  return static_cast<int>(std::min<long>(scale, kMaxZoom));
}

// Where a window of width × height goes. SDL puts a window of no set place in the middle of the
// first screen, and on X11 tells the window manager that the user chose that place: on a screen
// smaller than the window its title bar and menu bar would be off the screen. In the middle of
// the screen's work area (without the panels), then, but never left of or above it. Wayland
// compositors place windows themselves.
void Place(int width, int height, int* x, int* y) {
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
    *x = *y = static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    return;
  }
  *x = area.x + std::max(0, (area.w - width) / 2);
  *y = area.y + std::max(0, (area.h - height) / 2);
}

}  // namespace

Window::~Window() {
  if (sdl != nullptr) SDL_DestroyWindow(sdl);
  presenter.reset();
}

WindowId FindBySdlId(const Windows& windows, Uint32 sdl_id) {
  for (const auto& [id, w] : windows) {
    if (w.sdl != nullptr && w.sdl_id == sdl_id) return id;
  }
  return kNoWindow;
}

bool MakeNative(Window& w, int& zoom, Connection& connection, std::string* refusal) {
  if (w.sdl != nullptr) return true;
  const int asked = std::max(zoom, 1);
  // High density: on a Wayland output of scale 2 the window's surface has twice as many
  // pixels as its size says, and a present fills them as blocks too.
  int x = 0;
  int y = 0;
  Place(w.width * asked, w.height * asked, &x, &y);
  SDL_Window* sdl = SDL_CreateWindow(w.title.c_str(), x, y, w.width * asked, w.height * asked,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (sdl == nullptr) {
    *refusal = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  if (!connection.Valid()) connection = ConnectionOf(sdl);
  if (zoom == 0) {
    // The desktop's scale: GDK_SCALE, else an X resource Xft.dpi of 192 or more. A Wayland
    // output's scale needs no zoom here: the compositor gives the window that many pixels.
    zoom = GdkScale();
    if (zoom == 0) zoom = std::clamp(X11DesktopScale(sdl), 1, kMaxZoom);
  }
  const int width = w.width * zoom;
  const int height = w.height * zoom;
  if (zoom != asked) {
    SDL_SetWindowSize(sdl, width, height);
    Place(width, height, &x, &y);
    SDL_SetWindowPosition(sdl, x, y);
  }
  SDL_SetWindowMinimumSize(sdl, width, height);
  SDL_SetWindowMaximumSize(sdl, width, height);
  SetFixedFrameHints(sdl);
  w.sdl = sdl;
  w.zoom = zoom;
  w.sdl_id = SDL_GetWindowID(sdl);
  ApplyIcons(w);
  std::string why;
  w.presenter = ChoosePresenter(sdl, connection.kind, &why);
  if (w.presenter == nullptr) {
    // Never shown: no black window.
    SDL_DestroyWindow(sdl);
    w.sdl = nullptr;
    w.sdl_id = 0;
    *refusal = "cannot draw on this display (" + why + ")";
    return false;
  }
  return true;
}

void KeepFixedSize(const Window& w) {
  int width = 0;
  int height = 0;
  SDL_GetWindowMaximumSize(w.sdl, &width, &height);
  SDL_SetWindowMaximumSize(w.sdl, width, height);
  SDL_GetWindowMinimumSize(w.sdl, &width, &height);
  SDL_SetWindowMinimumSize(w.sdl, width, height);
}

bool ApplyIcons(const Window& w) {
  if (w.icons.empty()) return true;
  std::vector<IconImage> images;
  for (const Icon& icon : w.icons) images.push_back({icon.width, icon.height, icon.pixels});
  const IconImage& largest = *std::max_element(
      images.begin(), images.end(),
      [](const IconImage& a, const IconImage& b) { return a.width * a.height < b.width * b.height; });
  std::vector<std::uint32_t> copy(largest.pixels.begin(), largest.pixels.end());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      copy.data(), largest.width, largest.height, 32, largest.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return false;
  SDL_SetWindowIcon(w.sdl, surface);
  SDL_FreeSurface(surface);
  SetAllIconSizes(w.sdl, images);
  return true;
}

}  // namespace wevo::display::sdl
