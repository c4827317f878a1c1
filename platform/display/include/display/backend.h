// What a display's backend implements: the few operations below the front (display::Front).
//
// The front checks and clips, so that no backend repeats a rule. A backend can count on this:
//   * every WindowId it is given is one it accepted in NewWindow and has not been told to
//     destroy;
//   * sizes are 1 to kMaxWindowSize, icon images are well formed (1 to 256 pixels a side, as
//     many pixels as their size says), and a present's view is readable in full;
//   * a present's area is not empty and lies inside the view and the window's content; its
//     damage (none, or up to kMaxDamage rectangles) is not empty and lies inside the area;
//   * a wait's end is on the backend's own clock (Milliseconds).
// And the front does this with what a backend gives it:
//   * events of windows it no longer has are dropped, so a backend may leave them queued;
//   * an expose's area is clipped to the window's content (kWholeContent asks for all of it),
//     and one with nothing left is dropped;
//   * after a resize of a visible window it asks for a whole paint itself.
// A backend that finds its connection to the window system gone for good, in any of its calls,
// calls ConnectionLost, which ends the process: it neither spins nor returns on a dead
// connection.
// A backend stamps each event's time from its clock, and queues a whole expose when a window
// it shows needs painting and its window system does not say so (at the first show, say).
//
// A backend is used from one thread and its calls never overlap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "display/display.h"

namespace wevo::display {

// An expose area meaning the whole content, whatever its size when the event is delivered.
inline constexpr Rect kWholeContent{0, 0, kMaxWindowSize, kMaxWindowSize};

// The end of a wait that has none.
inline constexpr std::uint64_t kNoEnd = UINT64_MAX;

class Backend {
 public:
  virtual ~Backend() = default;

  // "sdl", "headless" or "web".
  virtual std::string_view Name() const = 0;

  // A hidden window of width × height content pixels, named `window` from now on. False when
  // the backend cannot have it (the page has room for one).
  virtual bool NewWindow(WindowId window, std::string_view title, int width, int height) = 0;
  virtual void DestroyWindow(WindowId window) = 0;
  // False when the window system refuses the window.
  virtual bool Show(WindowId window) = 0;
  // Why the window system last refused a window, as Front::Refusal says it; empty when it
  // gave no reason.
  virtual std::string_view Refusal() const { return {}; }
  virtual void Hide(WindowId window) = 0;
  virtual void Resize(WindowId window, int width, int height) = 0;
  virtual bool SetIcon(WindowId window, std::span<const IconImage> images) = 0;
  // What the window's menu shows now (Front::DescribeMenu), for a backend that tells
  // assistive technology; the desktop's ignore it.
  virtual void DescribeMenu(WindowId /*window*/, const MenuDescription& /*menu*/) {}

  // Shows `area` of `view` at the same content pixels. Only the `damage` changed since the
  // window was last given those pixels; a backend that keeps what it showed writes that alone,
  // and one that lost it (or never had it) writes all of the area.
  virtual bool Present(WindowId window, const PixelView& view, const Rect& area,
                       std::span<const Rect> damage) = 0;

  // The next event, waiting without spinning until Milliseconds() reaches `end` (kNoEnd: no
  // limit); nullopt when it does first, and at once for an end already reached.
  virtual std::optional<Event> Wait(std::uint64_t end) = 0;

  // Milliseconds on a monotonic clock; the display's tick count is their low 32 bits.
  virtual std::uint64_t Milliseconds() = 0;
};

// The connection to the window system is lost for good: writes the one line that says so,
// "<program>: lost the connection to the display (<reason>)" (the program as Open was given
// it; `reason` as "the X server :1 went away"), on standard error and ends the process with
// status 1, from whichever call met the loss.
[[noreturn]] void ConnectionLost(std::string_view reason);

}  // namespace wevo::display
