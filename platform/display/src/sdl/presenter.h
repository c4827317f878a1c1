// Putting a window's pixels on screen. One interface, an implementation per way the window
// system takes pixels: SDL's window surface (surface_presenter.cpp), X11 images
// (x11/x11_presenter.cpp) and Wayland shared-memory buffers (wayland/wayland_presenter.cpp).
// ChoosePresenter picks one when a window is made.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "display/display.h"
#include "sdl/canvas.h"
#include "sdl/connection.h"

struct SDL_Window;

namespace wevo::display::sdl {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // How many pixels the window has to fill now; false when it has none to give.
  virtual bool PixelSize(int* width, int* height) = 0;

  // Shows `area` of `view`, of which `damage` changed since the window was last given those
  // pixels (see Backend::Present), on `canvas`, placed in the pixels PixelSize has just
  // measured (canvas.h). The area and the damage lie inside the view and the canvas's columns ×
  // rows. A canvas that differs from the last one starts a new picture: the margins in the
  // window's grey and all of the area.
  virtual bool Present(const PixelView& view, const Rect& area, std::span<const Rect> damage,
                       const Canvas& canvas) = 0;
};

// The presenter for a window of the window system that `connection` reaches: Wayland's or
// X11's own where they take the window, else SDL's window surface. Null when none can draw on
// the window, with SDL's reason in `why`.
std::unique_ptr<Presenter> ChoosePresenter(SDL_Window* window, Connection::Kind connection,
                                           std::string* why);

// SDL's window surface; null, with SDL's reason in `why`, when SDL has none for the window (a
// pixel format it cannot draw in, such as an 8-bit screen's).
std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, std::string* why);

}  // namespace wevo::display::sdl
