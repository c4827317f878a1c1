// A build without Wayland's client library (or an SDL without its Wayland driver): a Wayland
// window waits through SDL and presents through SDL's window surface.
#include "sdl/presenter.h"
#include "sdl/wayland.h"

namespace wevo::display::sdl {

Seat WaylandSeat() { return Seat::kUnknown; }
bool WaylandToplevelLost(SDL_Window*) { return false; }
void* WaylandConnectionOf(SDL_Window*) { return nullptr; }
Input WaylandPollInput(void*, Deadline) { return Input::kNone; }
std::string WaylandLostReason(void*) { return "the Wayland compositor went away"; }
std::unique_ptr<Presenter> MakeWaylandPresenter(SDL_Window*) { return nullptr; }

}  // namespace wevo::display::sdl
