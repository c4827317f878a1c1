/*
 * Picks how a window's pixels reach the screen: the window system's own presenter where one can be
 * made, else SDL's window surface.
 */
#include "sdl/presenter.h"

#include "sdl/wayland.h"
#include "sdl/x11.h"

namespace wevo::display::sdl {

std::unique_ptr<Presenter> ChoosePresenter(SDL_Window* window, Connection::Kind connection,
                                           std::string* why) {
  std::unique_ptr<Presenter> presenter;
  switch (connection) {
    case Connection::Kind::kWayland: presenter = MakeWaylandPresenter(window); break;
    case Connection::Kind::kX11: presenter = MakeX11Presenter(window); break;
    case Connection::Kind::kNone: break;
  }
  // `why` goes to the fallback alone; a null from the makers above leaves it untouched.
  return presenter != nullptr ? std::move(presenter) : MakeSurfacePresenter(window, why);
}

}  // namespace wevo::display::sdl
