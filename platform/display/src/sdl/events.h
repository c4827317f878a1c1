// SDL's events as the display's: keys, buttons and modifiers in the display's terms, mouse
// positions in content pixels, window events for the windows that SDL's ids name.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>

#include "display/display.h"
#include "sdl/window.h"

namespace wevo::display::sdl {

class EventTranslator {
 public:
  // Appends to `out` what `e` means for `windows` (nothing for an event of no interest or of
  // a window they do not have), stamped with `tick`. `wayland`: the windows are on Wayland,
  // where a window must present again when the compositor configures it.
  void Translate(const SDL_Event& e, const Windows& windows, bool wayland, std::uint32_t tick,
                 std::deque<Event>& out);

 private:
  std::uint32_t buttons_ = 0;  // the mouse buttons held, as the events so far said
};

}  // namespace wevo::display::sdl
