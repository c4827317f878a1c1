// The headless display: windows in memory, a virtual clock and scripted input.
//
// The clock moves only when the program would wait:
//   * WaitEvent(t) with nothing due advances the clock to the next scripted event or by t,
//     whichever comes first, and returns at once (an event that became due is returned); a
//     loop that waits a millisecond at a time and reads the clock, as frame pacing does, thus
//     sees time pass;
//   * Step and SetClock move it for tests.
// Scripted events become visible once the clock reaches their time, in time order and, at equal
// times, in the order they were scheduled. Their `time` field is set to the clock at delivery.
//
// With a zoom N, a window is N times its content's size, each content pixel shows as an N × N
// block, and scripted positions and areas are the window's pixels, divided back by N when they
// are delivered.
//
// A WaitEvent(kWaitForever) with nothing scripted would hang: the starved handler is called to
// script more; if it schedules nothing (or there is none) the process stops with a message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"

namespace wevo::display {

// What tests can see of a headless window.
struct HeadlessWindowState {
  std::string title;
  int zoom = 1;
  int width = 0;   // the window's size: its content's times the zoom
  int height = 0;
  bool visible = false;
  // Icon images as set, each width, height and 0xAARRGGBB pixels.
  struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
  };
  std::vector<Icon> icons;
  // The window as presented: width * height pixels 0x00RRGGBB, rows top-down; 0 (black) where
  // nothing was presented since creation or the last resize.
  std::vector<std::uint32_t> pixels;
  std::uint64_t presents = 0;  // Present calls with some of their area on the content
  // The menu as last described (Front::DescribeMenu), and how many descriptions reached the
  // backend (the front passes on only those that change something).
  MenuDescription menu;
  std::uint64_t menu_descriptions = 0;

  std::uint32_t Pixel(int x, int y) const;  // 0 outside the content
  PixelView View() const;
};

class HeadlessBackend;

// The headless display: the front of every display (its checks and clipping included) over a
// backend in memory, with the testing API below.
class HeadlessDisplay final : public Front {
 public:
  explicit HeadlessDisplay(int zoom = 1);  // zoom: 1 to kMaxZoom (clamped)
  ~HeadlessDisplay() override;

  // The front's operations as every display has them, with these particulars:
  //   Show: a window that becomes visible gets a whole expose;
  //   Present: copies only the damage of the area;
  //   Ticks: the low 32 bits of Now().

  // ---- Clock ----
  std::uint64_t Now() const;          // virtual milliseconds, never wrapping
  void SetClock(std::uint64_t ms);    // e.g. 0xFFFFFFF0 to cross the 32-bit wrap soon
  void Step(std::uint32_t ms);        // advances the clock

  // ---- The window system's refusals ----
  // While set, showing a window that is not visible fails, as a window system that refuses a
  // window made at its first show.
  void RefuseShow(bool refuse);

  // ---- Scripted input ----
  // Queues `event` for the virtual time `at` (a time already past means "now").
  void Schedule(std::uint64_t at, Event event);
  // Queues `event` delay_ms after the current time.
  void ScheduleIn(std::uint32_t delay_ms, Event event);
  // Events scheduled and not yet taken, due or not.
  std::size_t Pending() const;

  // Gestures, all of whose events are queued at Now() + delay_ms:
  // a move to (x, y), the button down and up, with the modifiers held.
  void Click(WindowId window, int x, int y, MouseButton button = MouseButton::kLeft,
             std::uint32_t modifiers = 0, std::uint32_t delay_ms = 0);
  void MouseMove(WindowId window, int x, int y, std::uint32_t buttons = 0,
                 std::uint32_t delay_ms = 0);
  void MouseButtonDown(WindowId window, int x, int y, MouseButton button,
                       std::uint32_t delay_ms = 0);
  void MouseButtonUp(WindowId window, int x, int y, MouseButton button,
                     std::uint32_t delay_ms = 0);
  // The modifiers' own keys go down (Shift, Ctrl, Alt), then the key goes down and up, then the
  // modifiers come up in reverse. A letter, digit or space pressed without Ctrl or Alt also
  // gives the text it types (a shifted letter in upper case), between its key down and up.
  void KeyPress(WindowId window, Key key, std::uint32_t modifiers = 0,
                std::uint32_t delay_ms = 0);
  void KeyDown(WindowId window, Key key, std::uint32_t modifiers = 0,
               std::uint32_t delay_ms = 0);
  void KeyUp(WindowId window, Key key, std::uint32_t modifiers = 0, std::uint32_t delay_ms = 0);
  void TypeText(WindowId window, std::string_view utf8, std::uint32_t delay_ms = 0);
  // The window manager's close request (its close button, or Alt+F4 caught by it).
  void RequestClose(WindowId window, std::uint32_t delay_ms = 0);
  // Alt+F4 as the keyboard delivers it when no window manager takes it: KeyPress(F4, Alt).
  // The user layer turns it into a close, as it must under SDL without a window manager.
  void AltF4(WindowId window, std::uint32_t delay_ms = 0);
  // Asks for `area` (default: the whole content) to be presented again: as a window system
  // that lost those pixels, it shows them black from the event's delivery until then.
  void Expose(WindowId window, std::optional<Rect> area = std::nullopt,
              std::uint32_t delay_ms = 0);
  void Focus(WindowId window, bool gained, std::uint32_t delay_ms = 0);

  // Called when the program waits forever with nothing scripted; it may schedule events.
  void SetStarvedHandler(std::function<void(HeadlessDisplay&)> handler);
  // Called whenever the program looks for input (WaitEvent, WaitEventUntil), before
  // the script is read; it may schedule events, as a user who acts at that moment would.
  void SetLookHandler(std::function<void(HeadlessDisplay&)> handler);
  // Called after every Present with some of its area on the content, with the window, its state
  // (content as it now is) and that area, in the window's pixels, whatever of it changed. The
  // recorder writes every frame from here.
  using PresentHandler =
      std::function<void(WindowId, const HeadlessWindowState&, const Rect& area)>;
  void SetPresentHandler(PresentHandler handler);

  // ---- Inspection ----
  const HeadlessWindowState* Window(WindowId window) const;  // null when unknown
  std::vector<WindowId> Windows() const;                     // open windows, oldest first

 private:
  HeadlessBackend& impl() const;
};

}  // namespace wevo::display
