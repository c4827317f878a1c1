#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "display/backend.h"
#include "display/headless.h"
#include "pixels.h"

namespace wevo::display {

// Takes screen pixels, since `width` and `height` already include the zoom. Outside the window the
// answer is 0, the same as black.
std::uint32_t HeadlessWindowState::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
}

PixelView HeadlessWindowState::View() const {
  // For reading: the state's pixels change only as the window is presented.
  return {const_cast<std::uint32_t*>(pixels.data()), width, height,
          static_cast<std::ptrdiff_t>(width) * 4};
}

namespace {

// An event waiting in the script. The flags are acted on at delivery, not when it is queued,
// because the window may be resized in between.
struct Scripted {
  Event event;
  bool whole_expose = false;  // an expose of the whole content as it is at delivery
  bool lost = false;          // the area shows black until presented again
};

// The text a key types on its own, as a plain keyboard would; empty for other keys and for
// chords with Ctrl or Alt.
std::string TypedText(Key key, std::uint32_t modifiers) {
  if (modifiers & (kModCtrl | kModAlt)) return {};
  const int k = static_cast<int>(key);
  if (key >= Key::kA && key <= Key::kZ) {
    const char base = (modifiers & kModShift) ? 'A' : 'a';
    // Counts on the letter keys having consecutive values: kC with Shift gives 'A' + 2, which is
    // 'C'.
    return std::string(1, static_cast<char>(base + (k - static_cast<int>(Key::kA))));
  }
  // Shifted digits type nothing here; a test that wants the symbol sends it with TypeText.
  if (key >= Key::k0 && key <= Key::k9 && !(modifiers & kModShift)) {
    return std::string(1, static_cast<char>('0' + (k - static_cast<int>(Key::k0))));
  }
  if (key == Key::kSpace) return " ";
  return {};
}

// One row of a present, without the alpha byte. Every frame of a scene comes through here, so
// the sanitizers' per-pixel checks are left out (the front has clipped the row to the view and
// the content, which the window holds at the zoom); the loop then vectorises, and whole-program tests stay quick under them.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((no_sanitize("address", "undefined")))
#endif
void CopyRow(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) dst[i] = src[i] & 0x00FFFFFFu;
}

}  // namespace

// The windows in memory, the virtual clock and the script.
class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(HeadlessDisplay& display, int zoom) : display_(display), zoom(zoom) {}

  std::string_view Name() const override { return "headless"; }

  bool NewWindow(WindowId id, std::string_view title, int width, int height) override {
    HeadlessWindowState& w = windows[id];
    w.title = std::string(title);
    // The zoom must be set before SetSize, which multiplies by it.
    w.zoom = zoom;
    SetSize(w, width, height);
    return true;
  }

  void DestroyWindow(WindowId id) override {
    windows.erase(id);
    // Entries for the window leave with it, so they neither count as pending nor make a wait stop
    // at their times.
    std::erase_if(script, [id](const auto& entry) { return entry.second.event.window == id; });
  }

  bool Show(WindowId id) override {
    HeadlessWindowState& w = windows.at(id);
    // Showing a visible window again succeeds and queues no second expose; `refuse_show` matters
    // only for a hidden one.
    if (!w.visible) {
      if (refuse_show) return false;
      w.visible = true;
      Scripted s;
      s.event.type = EventType::kExpose;
      s.event.window = id;
      s.whole_expose = true;
      Queue(now, std::move(s));
    }
    return true;
  }

  // The pixels and the scripted events stay: events for a hidden window are still delivered.
  void Hide(WindowId id) override { windows.at(id).visible = false; }

  void Resize(WindowId id, int width, int height) override {
    SetSize(windows.at(id), width, height);
  }

  bool SetIcon(WindowId id, std::span<const IconImage> images) override {
    HeadlessWindowState& w = windows.at(id);
    w.icons.clear();
    for (const IconImage& image : images) {
      w.icons.push_back({image.width, image.height,
                         std::vector<std::uint32_t>(image.pixels.begin(), image.pixels.end())});
    }
    return true;
  }

  void DescribeMenu(WindowId id, const MenuDescription& menu) override {
    HeadlessWindowState& w = windows.at(id);
    w.menu = menu;
    ++w.menu_descriptions;
  }

  bool Present(WindowId id, const PixelView& view, const Rect& area,
               std::span<const Rect> damage) override {
    HeadlessWindowState& w = windows.at(id);
    const std::size_t width = static_cast<std::size_t>(w.width);
    // Only the damage is copied, as a window system's display would: pixels the caller
    // left out shows what was presented before, which whole-frame checks then see.
    for (const Rect& c : damage) {
      const int count = c.right - c.left;
      const std::size_t widened = static_cast<std::size_t>(count) * zoom;
      for (int y = c.top; y < c.bottom; ++y) {
        std::uint32_t* dst = w.pixels.data() + static_cast<std::size_t>(y) * zoom * width +
                             static_cast<std::size_t>(c.left) * zoom;
        CopyRow(dst, WidenedRow(view, y, c.left, count, zoom, row_), widened);
        for (int dy = 1; dy < zoom; ++dy) {
          std::copy_n(dst, widened, dst + static_cast<std::size_t>(dy) * width);
        }
      }
    }
    ++w.presents;
    // The handler may destroy the window; it gets the state as it is now and must not keep it.
    if (on_present) {
      on_present(id, w,
                 {area.left * zoom, area.top * zoom, area.right * zoom, area.bottom * zoom});
    }
    return true;
  }

  // Never sleeps: the clock jumps to the next entry or to `end`. An entry exactly at `end` is
  // still delivered.
  std::optional<Event> Wait(std::uint64_t end) override {
    if (look) look(display_);
    const bool forever = end == kNoEnd;
    for (;;) {
      if (auto e = TakeDue()) return e;
      std::optional<std::uint64_t> next = NextTime();
      // The last chance to script more input. If the handler adds nothing, the wait could never
      // finish, so the process aborts with a message instead of hanging.
      if (!next && forever && starved) {
        starved(display_);
        next = NextTime();
      }
      if (!next && forever) {
        std::fputs(
            "headless display: the program waits for input forever and none is scripted\n",
            stderr);
        std::abort();
      }
      if (!next || (!forever && *next > end)) {
        // Timed out. The larger value is kept so that an `end` already past does not turn the
        // clock back.
        now = std::max(now, end);
        return std::nullopt;
      }
      now = *next;  // events of destroyed windows may be dropped: loop with the rest
    }
  }

  std::uint64_t Milliseconds() override { return now; }

  // Null for an unknown id. The pointer stays good while other windows come and go, as map entries
  // do not move.
  HeadlessWindowState* Find(WindowId id) {
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
  }

  // A time already past is raised to the present: at 50, an entry asked for 20 lands at 50, behind
  // those already there.
  void Queue(std::uint64_t at, Scripted s) { script.emplace(std::max(at, now), std::move(s)); }

  HeadlessDisplay& display_;
  int zoom = 1;
  std::uint64_t now = 0;
  std::map<WindowId, HeadlessWindowState> windows;
  // Ordered by time; at equal times multimap keeps insertion order.
  std::multimap<std::uint64_t, Scripted> script;
  std::function<void(HeadlessDisplay&)> starved;
  // Runs at the start of each poll and wait, before an event is taken, so what it schedules for
  // now can be delivered by that same call.
  std::function<void(HeadlessDisplay&)> look;
  HeadlessDisplay::PresentHandler on_present;
  bool refuse_show = false;

 private:
  std::vector<std::uint32_t> row_;  // a present's row, widened to the zoom

  // A new content size: the window shows black until presented.
  void SetSize(HeadlessWindowState& w, int width, int height) {
    // The state holds the size in screen pixels; Blacken divides by the zoom to get the content
    // size back exactly.
    w.width = width * w.zoom;
    w.height = height * w.zoom;
    w.pixels.assign(static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height), 0);
  }

  // Content area `a` (content pixels) of the window shows black, as far as the window has it.
  static void Blacken(HeadlessWindowState& w, const Rect& area) {
    const int zoom = w.zoom;
    // Clipping in content pixels also cuts kWholeContent down to the window, so the row fills
    // below stay inside the buffer.
    const Rect a = Intersect(area, {0, 0, w.width / zoom, w.height / zoom});
    for (int y = a.top * zoom; y < a.bottom * zoom; ++y) {
      std::fill_n(w.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w.width + a.left * zoom,
                  (a.right - a.left) * zoom, 0u);
    }
  }

  // Takes the first due event, dropping those whose window has gone.
  std::optional<Event> TakeDue() {
    // The entry is moved out before it is erased, and an entry for an unknown window is skipped
    // without ending the search.
    while (!script.empty() && script.begin()->first <= now) {
      Scripted s = std::move(script.begin()->second);
      script.erase(script.begin());
      Event& e = s.event;
      HeadlessWindowState* w = Find(e.window);
      if (w == nullptr) continue;
      if (e.type == EventType::kExpose) {
        // A window system's area (screen pixels) as the content's pixels that cover it.
        e.area = s.whole_expose
                     ? kWholeContent
                     : Rect{DivideDown(e.area.left, zoom), DivideDown(e.area.top, zoom),
                            -DivideDown(-e.area.right, zoom), -DivideDown(-e.area.bottom, zoom)};
        if (s.lost) Blacken(*w, e.area);
      }
      if (e.type == EventType::kMouseMove || e.type == EventType::kMouseDown ||
          e.type == EventType::kMouseUp) {
        e.x = DivideDown(e.x, zoom);
        e.y = DivideDown(e.y, zoom);
      }
      // Stamped with the clock at delivery: an event scheduled for 100 and taken at 130 says 130,
      // whatever time it was given.
      e.time = static_cast<std::uint32_t>(now);
      // `e` is a reference into `s`, so without the move the event would be copied.
      return std::move(e);
    }
    return std::nullopt;
  }

  // The entry may belong to a window that does not exist, so reaching its time does not promise an
  // event.
  std::optional<std::uint64_t> NextTime() const {
    if (script.empty()) return std::nullopt;
    return script.begin()->first;
  }
};

HeadlessDisplay::HeadlessDisplay(int zoom)
    : Front(std::make_unique<HeadlessBackend>(*this, std::clamp(zoom, 1, kMaxZoom))) {}
HeadlessDisplay::~HeadlessDisplay() = default;

// The cast holds because the constructor gives Display a HeadlessBackend.
HeadlessBackend& HeadlessDisplay::impl() const {
  return static_cast<HeadlessBackend&>(backend());
}

void HeadlessDisplay::RefuseShow(bool refuse) { impl().refuse_show = refuse; }

std::uint64_t HeadlessDisplay::Now() const { return impl().now; }
void HeadlessDisplay::SetClock(std::uint64_t ms) { impl().now = ms; }
void HeadlessDisplay::Step(std::uint32_t ms) { impl().now += ms; }

// An expose sent this way does not blacken the window, as `lost` stays false; Expose does that.
void HeadlessDisplay::Schedule(std::uint64_t at, Event event) {
  impl().Queue(at, {std::move(event), false});
}

// The delay counts from the clock now, not from the event queued before. Calls with equal delays
// at one clock time are therefore delivered in the order they were made.
void HeadlessDisplay::ScheduleIn(std::uint32_t delay_ms, Event event) {
  Schedule(impl().now + delay_ms, std::move(event));
}

std::size_t HeadlessDisplay::Pending() const { return impl().script.size(); }

void HeadlessDisplay::MouseMove(WindowId window, int x, int y, std::uint32_t buttons,
                                std::uint32_t delay_ms) {
  Event e;
  e.type = EventType::kMouseMove;
  e.window = window;
  e.x = x;
  e.y = y;
  e.buttons = buttons;
  ScheduleIn(delay_ms, std::move(e));
}

void HeadlessDisplay::MouseButtonDown(WindowId window, int x, int y, MouseButton button,
                                      std::uint32_t delay_ms) {
  Event e;
  e.type = EventType::kMouseDown;
  e.window = window;
  e.x = x;
  e.y = y;
  e.button = button;
  // Only this button is reported as held; buttons pressed by earlier calls are not remembered.
  e.buttons = ButtonBit(button);
  ScheduleIn(delay_ms, std::move(e));
}

void HeadlessDisplay::MouseButtonUp(WindowId window, int x, int y, MouseButton button,
                                    std::uint32_t delay_ms) {
  Event e;
  e.type = EventType::kMouseUp;
  e.window = window;
  e.x = x;
  e.y = y;
  e.button = button;
  ScheduleIn(delay_ms, std::move(e));
}

void HeadlessDisplay::Click(WindowId window, int x, int y, MouseButton button,
                            std::uint32_t modifiers, std::uint32_t delay_ms) {
  Event e;
  e.window = window;
  e.x = x;
  e.y = y;
  e.modifiers = modifiers;
  e.type = EventType::kMouseMove;
  // Passed by copy, so `e` can be changed and queued again. All three events share one time and
  // keep this order: move, press, release.
  ScheduleIn(delay_ms, e);
  e.type = EventType::kMouseDown;
  e.button = button;
  e.buttons = ButtonBit(button);
  ScheduleIn(delay_ms, e);
  e.type = EventType::kMouseUp;
  e.buttons = 0;
  ScheduleIn(delay_ms, std::move(e));
}

void HeadlessDisplay::KeyDown(WindowId window, Key key, std::uint32_t modifiers,
                              std::uint32_t delay_ms) {
  Event e;
  e.type = EventType::kKeyDown;
  e.window = window;
  e.key = key;
  e.modifiers = modifiers;
  ScheduleIn(delay_ms, std::move(e));
}

void HeadlessDisplay::KeyUp(WindowId window, Key key, std::uint32_t modifiers,
                            std::uint32_t delay_ms) {
  Event e;
  e.type = EventType::kKeyUp;
  e.window = window;
  e.key = key;
  e.modifiers = modifiers;
  ScheduleIn(delay_ms, std::move(e));
}

// Ctrl+Shift with kC gives Shift down, Ctrl down, C down, C up, Ctrl up and Shift up, with no text
// because of Ctrl. Modifiers are released in the reverse of the order they were pressed.
void HeadlessDisplay::KeyPress(WindowId window, Key key, std::uint32_t modifiers,
                               std::uint32_t delay_ms) {
  static constexpr struct {
    std::uint32_t bit;
    Key key;
  } kModifierKeys[] = {{kModShift, Key::kShift}, {kModCtrl, Key::kCtrl}, {kModAlt, Key::kAlt}};
  // A modifier key's own events carry the state after them, as keyboards report it.
  std::uint32_t held = 0;
  for (const auto& m : kModifierKeys) {
    if (modifiers & m.bit) {
      held |= m.bit;
      KeyDown(window, m.key, held, delay_ms);
    }
  }
  KeyDown(window, key, held, delay_ms);
  // The text falls between the key's press and its release, with the same delay.
  if (std::string text = TypedText(key, held); !text.empty()) {
    TypeText(window, text, delay_ms);
  }
  KeyUp(window, key, held, delay_ms);
  for (auto it = std::rbegin(kModifierKeys); it != std::rend(kModifierKeys); ++it) {
    if (modifiers & it->bit) {
      held &= ~it->bit;
      KeyUp(window, it->key, held, delay_ms);
    }
  }
}

// The whole string arrives as one text event, with no key events around it.
void HeadlessDisplay::TypeText(WindowId window, std::string_view utf8, std::uint32_t delay_ms) {
  Event e;
  e.type = EventType::kText;
  e.window = window;
  e.text = std::string(utf8);
  ScheduleIn(delay_ms, std::move(e));
}

// Only asks: the window stays until the program destroys it.
void HeadlessDisplay::RequestClose(WindowId window, std::uint32_t delay_ms) {
  Event e;
  e.type = EventType::kClose;
  e.window = window;
  ScheduleIn(delay_ms, std::move(e));
}

// Sends the key events alone; no close request follows from them here.
void HeadlessDisplay::AltF4(WindowId window, std::uint32_t delay_ms) {
  KeyPress(window, Key::kF4, kModAlt, delay_ms);
}

// Goes to Queue directly, since Schedule cannot pass the two flags. `area` is in screen pixels;
// without one, the whole content as it is at delivery is meant. The pixels turn black when the
// event is taken, not before.
void HeadlessDisplay::Expose(WindowId window, std::optional<Rect> area,
                             std::uint32_t delay_ms) {
  Scripted s;
  s.event.type = EventType::kExpose;
  s.event.window = window;
  s.whole_expose = !area.has_value();
  s.lost = true;
  if (area) s.event.area = *area;
  impl().Queue(impl().now + delay_ms, std::move(s));
}

void HeadlessDisplay::Focus(WindowId window, bool gained, std::uint32_t delay_ms) {
  Event e;
  e.type = gained ? EventType::kFocusGained : EventType::kFocusLost;
  e.window = window;
  ScheduleIn(delay_ms, std::move(e));
}

void HeadlessDisplay::SetStarvedHandler(std::function<void(HeadlessDisplay&)> handler) {
  impl().starved = std::move(handler);
}

void HeadlessDisplay::SetLookHandler(std::function<void(HeadlessDisplay&)> handler) {
  impl().look = std::move(handler);
}

void HeadlessDisplay::SetPresentHandler(PresentHandler handler) {
  impl().on_present = std::move(handler);
}

// The live state, not a copy: it changes with later presents and is gone once the window is
// destroyed. Null for an unknown id.
const HeadlessWindowState* HeadlessDisplay::Window(WindowId window) const {
  return impl().Find(window);
}

// Ids come in ascending order, which is the order of creation, and hidden windows are included.
std::vector<WindowId> HeadlessDisplay::Windows() const {
  std::vector<WindowId> ids;
  for (const auto& [id, state] : impl().windows) ids.push_back(id);
  return ids;
}

}  // namespace wevo::display
