/*
 * Turns one SDL event into zero or more display events appended to a queue. Translate looks up the
 * window that SDL's id names, fills in the fields for the event's type with the helpers above it,
 * and its push lambda stamps and queues the result or drops it when no window matches. The one
 * state kept between calls is the set of held mouse buttons, so events have to be passed in the
 * order SDL delivered them. SdlBackend::Wait calls it whenever its own queue is empty.
 */
#include "sdl/events.h"

#include <initializer_list>

#include "display/backend.h"
#include "sdl/canvas.h"

namespace wevo::display::sdl {
namespace {

struct BitPair {
  std::uint32_t sdl;
  std::uint32_t ours;
};

// Our bits for those of SDL's `state` that `pairs` name.
std::uint32_t MapBits(std::uint32_t state, std::initializer_list<BitPair> pairs) {
  std::uint32_t bits = 0;
  for (const BitPair& pair : pairs) {
    // Overlap is enough, not equality: KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover a left and a
    // right bit, so either key alone sets ours.
    if (state & pair.sdl) bits |= pair.ours;
  }
  return bits;
}

std::uint32_t Modifiers(Uint16 mod) {
  return MapBits(mod, {{KMOD_SHIFT, kModShift}, {KMOD_CTRL, kModCtrl}, {KMOD_ALT, kModAlt}});
}

std::uint32_t Buttons(Uint32 state) {
  return MapBits(state, {{SDL_BUTTON_LMASK, kButtonLeft},
                         {SDL_BUTTON_MMASK, kButtonMiddle},
                         {SDL_BUTTON_RMASK, kButtonRight}});
}

MouseButton Button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::kLeft;
    case SDL_BUTTON_MIDDLE: return MouseButton::kMiddle;
    case SDL_BUTTON_RIGHT: return MouseButton::kRight;
    default: return MouseButton::kNone;
  }
}

Key Offset(Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); }

// Letters and digits follow the keyboard layout (the key's symbol) where it has Latin ones,
// else the key's position; everything else goes by position.
Key TranslateKey(const SDL_Keysym& keysym) {
  const SDL_Keycode sym = keysym.sym;
  // Both enums must run through the letters without a gap. By symbol, the key that types "c" gives
  // kA + 2 wherever it sits on the keyboard.
  if (sym >= SDLK_a && sym <= SDLK_z) return Offset(Key::kA, sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return Offset(Key::k0, sym - SDLK_0);
  const SDL_Scancode code = keysym.scancode;
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    return Offset(Key::kA, code - SDL_SCANCODE_A);
  }
  // Reached when the symbol is no digit, as on a French layout whose unshifted top row types "&"
  // first: that key still gives k1.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
    return Offset(Key::k1, code - SDL_SCANCODE_1);
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    return Offset(Key::kF1, code - SDL_SCANCODE_F1);
  }
  // SDL numbers the scancode of 0 after 9, so it cannot join the offset from 1 above. Left and
  // right modifiers give one key here, and so do both Enter keys.
  switch (code) {
    case SDL_SCANCODE_0: return Key::k0;
    case SDL_SCANCODE_ESCAPE: return Key::kEscape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::kReturn;
    case SDL_SCANCODE_TAB: return Key::kTab;
    case SDL_SCANCODE_SPACE: return Key::kSpace;
    case SDL_SCANCODE_BACKSPACE: return Key::kBackspace;
    case SDL_SCANCODE_DELETE: return Key::kDelete;
    case SDL_SCANCODE_INSERT: return Key::kInsert;
    case SDL_SCANCODE_LEFT: return Key::kLeft;
    case SDL_SCANCODE_RIGHT: return Key::kRight;
    case SDL_SCANCODE_UP: return Key::kUp;
    case SDL_SCANCODE_DOWN: return Key::kDown;
    case SDL_SCANCODE_HOME: return Key::kHome;
    case SDL_SCANCODE_END: return Key::kEnd;
    case SDL_SCANCODE_PAGEUP: return Key::kPageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::kPageDown;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return Key::kShift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return Key::kCtrl;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return Key::kAlt;
    default: return Key::kUnknown;
  }
}

// A mouse position in the window's units, as SDL gives it, in the content's: through the
// placement that the window's presents use (canvas.h).
void ContentPosition(const Window* w, int x, int y, Event* ev) {
  // SDL's own coordinates stand when the window is unknown or has no usable size.
  ev->x = x;
  ev->y = y;
  if (w == nullptr || w->sdl == nullptr) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(w->sdl, &width, &height);
  int pixel_width = 0;
  int pixel_height = 0;
  SDL_GetWindowSizeInPixels(w->sdl, &pixel_width, &pixel_height);
  if (width <= 0 || height <= 0 || pixel_width <= 0 || pixel_height <= 0) return;
  // SdlBackend::Present passes the same window fields to PlaceContent. The two calls have to stay
  // alike, or a click would land on another content pixel than the one drawn under it.
  const Canvas canvas = PlaceContent(w->width, w->height, w->zoom, width, pixel_width, pixel_height);
  const ContentPoint p = ContentPointOf(canvas, width, height, x, y);
  ev->x = p.x;
  ev->y = p.y;
}

}  // namespace

void EventTranslator::Translate(const SDL_Event& e, const Windows& windows, bool wayland,
                                std::uint32_t tick, std::deque<Event>& out) {
  const auto push = [&](EventType type, WindowId window, Event ev = {}) {
    // Callers need not check the id first: an event for a window that is not ours ends here.
    if (window == kNoWindow) return;
    ev.type = type;
    ev.window = window;
    ev.time = tick;
    out.push_back(std::move(ev));
  };
  const auto find = [&windows](WindowId id) -> const Window* {
    const auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
  };
  Event whole;
  whole.area = kWholeContent;
  switch (e.type) {
    case SDL_WINDOWEVENT: {
      const WindowId id = FindBySdlId(windows, e.window.windowID);
      // A Wayland window is drawn by its client alone: libdecor's title bar, drawn anew when
      // the compositor configures the window (shown, resized, activated or not), appears with
      // the window's next commit, and nothing else asks for one. Present again.
      if (wayland) {
        // This comes ahead of the ordinary handling and does not replace it: on Wayland a focus
        // gain queues kExpose and then kFocusGained. A hidden window gets no such expose, judged
        // by its state now, not when SDL queued the event.
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (const Window* w = find(id); w != nullptr && w->visible) {
              push(EventType::kExpose, id, whole);
            }
            break;
          default: break;
        }
      }
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: push(EventType::kClose, id); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: push(EventType::kFocusGained, id); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: push(EventType::kFocusLost, id); break;
        case SDL_WINDOWEVENT_EXPOSED: push(EventType::kExpose, id, whole); break;
        default: break;
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      const WindowId id = FindBySdlId(windows, e.motion.windowID);
      Event ev;
      ContentPosition(find(id), e.motion.x, e.motion.y, &ev);
      // SDL reports every held button with a motion, so this replaces the stored set instead of
      // adding to it. A release that never arrived is forgotten at the next move.
      ev.buttons = buttons_ = Buttons(e.motion.state);
      ev.modifiers = Modifiers(static_cast<Uint16>(SDL_GetModState()));
      push(EventType::kMouseMove, id, std::move(ev));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const MouseButton button = Button(e.button.button);
      // Buttons other than left, middle and right leave before the held set is touched.
      if (button == MouseButton::kNone) break;
      const std::uint32_t bit = ButtonBit(button);
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // Updated before the event copies it: a press includes its own button, a release does not.
      // With left held, pressing right reports left and right; letting go of left then reports
      // right alone. The set changes even if push then drops the event.
      buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
      const WindowId id = FindBySdlId(windows, e.button.windowID);
      Event ev;
      ContentPosition(find(id), e.button.x, e.button.y, &ev);
      ev.button = button;
      ev.buttons = buttons_;
      ev.modifiers = Modifiers(static_cast<Uint16>(SDL_GetModState()));
      push(down ? EventType::kMouseDown : EventType::kMouseUp, id, std::move(ev));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Event ev;
      ev.key = TranslateKey(e.key.keysym);
      if (ev.key == Key::kUnknown) break;
      // Key events carry the modifiers of their own moment. Mouse events have no such field, so
      // those ask SDL for its current state instead.
      ev.modifiers = Modifiers(e.key.keysym.mod);
      ev.repeat = e.key.repeat != 0;
      push(e.type == SDL_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp,
           FindBySdlId(windows, e.key.windowID), std::move(ev));
      break;
    }
    case SDL_TEXTINPUT: {
      // Chords type nothing, whatever the keyboard mapping made of them.
      if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) break;
      Event ev;
      ev.text = e.text.text;
      push(EventType::kText, FindBySdlId(windows, e.text.windowID), std::move(ev));
      break;
    }
    case SDL_QUIT:
      // Only the system asks this (a session ending): every window is asked to close.
      for (const auto& [id, w] : windows) push(EventType::kClose, id);
      break;
    default: break;
  }
}

}  // namespace wevo::display::sdl
