// A build without Xlib (or an SDL without its X11 driver): SDL's own defaults stand for the
// window manager, and an X11 window waits through SDL and presents through SDL's window surface.
#include "sdl/presenter.h"
#include "sdl/x11.h"

namespace wevo::display::sdl {

bool SetFixedFrameHints(SDL_Window*) { return false; }
bool SetAllIconSizes(SDL_Window*, std::span<const IconImage>) { return false; }
bool SetStartupId(SDL_Window*, std::string_view) { return false; }
bool EndStartup(SDL_Window*, std::string_view) { return false; }
void InstallErrorHandler() {}
bool InstallIOErrorHandler() { return false; }
std::string X11LostReason(void*) { return "the X server went away"; }
int X11DesktopScale(SDL_Window*) { return 0; }
void* X11ConnectionOf(SDL_Window*) { return nullptr; }
Input X11TakeInput(void*) { return Input::kNone; }
Input X11PollInput(void*, Deadline) { return Input::kNone; }
std::unique_ptr<Presenter> MakeX11Presenter(SDL_Window*) { return nullptr; }

}  // namespace wevo::display::sdl
