#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "display/headless.h"
#include "pixels.h"

namespace wevo::display {

std::uint32_t HeadlessWindowState::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
}

PixelView HeadlessWindowState::View() const {
  return {pixels.data(), width, height, static_cast<std::ptrdiff_t>(width) * 4};
}

namespace {

struct Scripted {
  Event event;
  bool whole_expose = false;  // an expose of the whole content as it is at delivery
  bool lost = false;          // the area shows black until presented again
};

bool ValidSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxWindowSize && height <= kMaxWindowSize;
}

std::uint32_t ButtonBit(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft: return kButtonLeft;
    case MouseButton::kMiddle: return kButtonMiddle;
    case MouseButton::kRight: return kButtonRight;
    case MouseButton::kNone: break;
  }
  return 0;
}

// The text a key types on its own, as a plain keyboard would; empty for other keys and for
// chords with Ctrl or Alt.
std::string TypedText(Key key, std::uint32_t modifiers) {
  if (modifiers & (kModCtrl | kModAlt)) return {};
  const int k = static_cast<int>(key);
  if (key >= Key::kA && key <= Key::kZ) {
    const char base = (modifiers & kModShift) ? 'A' : 'a';
    return std::string(1, static_cast<char>(base + (k - static_cast<int>(Key::kA))));
  }
  if (key >= Key::k0 && key <= Key::k9 && !(modifiers & kModShift)) {
    return std::string(1, static_cast<char>('0' + (k - static_cast<int>(Key::k0))));
  }
  if (key == Key::kSpace) return " ";
  return {};
}

// One row of a present, without the alpha byte. Every frame of a scene comes through here, so
// the sanitizers' per-pixel checks are left out (the caller has clipped the row to both
// buffers); the loop then vectorises, and whole-program tests stay quick under them.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((no_sanitize("address", "undefined")))
#endif
void CopyRow(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) dst[i] = src[i] & 0x00FFFFFFu;
}

// Floor division by a positive divisor: a position left of the window stays outside it.
int DivideDown(int value, int divisor) {
  const int q = value / divisor;
  return value % divisor != 0 && value < 0 ? q - 1 : q;
}

}  // namespace

struct HeadlessDisplay::Impl {
  int zoom = 1;
  std::uint64_t now = 0;
  std::uint32_t poll_cost = 1;
  WindowId next_window = 1;
  std::map<WindowId, HeadlessWindowState> windows;
  // Ordered by time; at equal times multimap keeps insertion order.
  std::multimap<std::uint64_t, Scripted> script;
  std::function<void(HeadlessDisplay&)> starved;
  PresentHandler on_present;
  bool refuse_show = false;

  HeadlessWindowState* Find(WindowId id) {
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
  }

  void Queue(std::uint64_t at, Scripted s) { script.emplace(std::max(at, now), std::move(s)); }

  void QueueWholeExpose(WindowId id) {
    Scripted s;
    s.event.type = EventType::kExpose;
    s.event.window = id;
    s.whole_expose = true;
    Queue(now, std::move(s));
  }

  // Content area `a` (content pixels) of the window shows black.
  static void Blacken(HeadlessWindowState& w, const Rect& a) {
    const int zoom = w.zoom;
    for (int y = a.top * zoom; y < a.bottom * zoom; ++y) {
      std::fill_n(w.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w.width + a.left * zoom,
                  (a.right - a.left) * zoom, 0u);
    }
  }

  // Takes the first due event, dropping those whose window has gone or whose expose area lies
  // outside the content.
  std::optional<Event> TakeDue() {
    while (!script.empty() && script.begin()->first <= now) {
      Scripted s = std::move(script.begin()->second);
      script.erase(script.begin());
      Event& e = s.event;
      HeadlessWindowState* w = Find(e.window);
      if (w == nullptr) continue;
      if (e.type == EventType::kExpose) {
        // A window system's area (screen pixels) as the content's pixels that cover it.
        const Rect area{DivideDown(e.area.left, zoom), DivideDown(e.area.top, zoom),
                        -DivideDown(-e.area.right, zoom), -DivideDown(-e.area.bottom, zoom)};
        const Rect content{0, 0, w->width / zoom, w->height / zoom};
        e.area = s.whole_expose ? content : Intersect(area, content);
        if (e.area.Empty()) continue;
        if (s.lost) Blacken(*w, e.area);
      }
      if (e.type == EventType::kMouseMove || e.type == EventType::kMouseDown ||
          e.type == EventType::kMouseUp) {
        e.x = DivideDown(e.x, zoom);
        e.y = DivideDown(e.y, zoom);
      }
      e.time = static_cast<std::uint32_t>(now);
      return std::move(e);
    }
    return std::nullopt;
  }

  std::optional<std::uint64_t> NextTime() const {
    if (script.empty()) return std::nullopt;
    return script.begin()->first;
  }
};

HeadlessDisplay::HeadlessDisplay(int zoom) : impl_(std::make_unique<Impl>()) {
  impl_->zoom = std::clamp(zoom, 1, kMaxZoom);
}
HeadlessDisplay::~HeadlessDisplay() = default;

std::string_view HeadlessDisplay::Name() const { return "headless"; }

WindowId HeadlessDisplay::NewWindow(std::string_view title, int width, int height) {
  if (!ValidSize(width, height)) return kNoWindow;
  const WindowId id = impl_->next_window++;
  HeadlessWindowState& w = impl_->windows[id];
  w.title = std::string(title);
  w.zoom = impl_->zoom;
  w.width = width * w.zoom;
  w.height = height * w.zoom;
  w.pixels.assign(static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height), 0);
  return id;
}

bool HeadlessDisplay::DestroyWindow(WindowId window) {
  if (impl_->windows.erase(window) == 0) return false;
  std::erase_if(impl_->script, [window](const auto& entry) {
    return entry.second.event.window == window;
  });
  return true;
}

bool HeadlessDisplay::Show(WindowId window) {
  HeadlessWindowState* w = impl_->Find(window);
  if (w == nullptr) return false;
  if (!w->visible) {
    if (impl_->refuse_show) return false;
    w->visible = true;
    impl_->QueueWholeExpose(window);
  }
  return true;
}

void HeadlessDisplay::RefuseShow(bool refuse) { impl_->refuse_show = refuse; }

bool HeadlessDisplay::Hide(WindowId window) {
  HeadlessWindowState* w = impl_->Find(window);
  if (w == nullptr) return false;
  w->visible = false;
  return true;
}

bool HeadlessDisplay::Resize(WindowId window, int width, int height) {
  HeadlessWindowState* w = impl_->Find(window);
  if (w == nullptr || !ValidSize(width, height)) return false;
  w->width = width * w->zoom;
  w->height = height * w->zoom;
  w->pixels.assign(static_cast<std::size_t>(w->width) * static_cast<std::size_t>(w->height), 0);
  if (w->visible) impl_->QueueWholeExpose(window);
  return true;
}

bool HeadlessDisplay::SetTitle(WindowId window, std::string_view title) {
  HeadlessWindowState* w = impl_->Find(window);
  if (w == nullptr) return false;
  w->title = std::string(title);
  return true;
}

bool HeadlessDisplay::SetIcon(WindowId window, std::span<const IconImage> images) {
  HeadlessWindowState* w = impl_->Find(window);
  if (w == nullptr || !ValidIconImages(images)) return false;
  w->icons.clear();
  for (const IconImage& image : images) {
    w->icons.push_back({image.width, image.height,
                        std::vector<std::uint32_t>(image.pixels.begin(), image.pixels.end())});
  }
  return true;
}

bool HeadlessDisplay::Present(WindowId window, const PixelView& surface, const Rect& area,
                              std::span<const Rect> changed) {
  HeadlessWindowState* w = impl_->Find(window);
  if (w == nullptr || !ValidView(surface)) return false;
  const int zoom = w->zoom;
  const Rect r = Intersect(Intersect(area, {0, 0, surface.width, surface.height}),
                           {0, 0, w->width / zoom, w->height / zoom});
  if (r.Empty()) return true;
  const std::size_t width = static_cast<std::size_t>(w->width);
  // Only the changed parts are copied, as a window system's display would: a part the caller
  // left out shows what was presented before, which whole-frame checks then see.
  for (const Rect& part : changed) {
    const Rect c = Intersect(part, r);
    if (c.Empty()) continue;
    const std::size_t count = static_cast<std::size_t>(c.right - c.left);
    for (int y = c.top; y < c.bottom; ++y) {
      const std::uint32_t* src = RowOf(surface, y) + c.left;
      std::uint32_t* dst = w->pixels.data() + static_cast<std::size_t>(y) * zoom * width +
                           static_cast<std::size_t>(c.left) * zoom;
      if (zoom == 1) {
        CopyRow(dst, src, count);
        continue;
      }
      for (std::size_t x = 0; x < count; ++x) {
        std::fill_n(dst + x * zoom, zoom, src[x] & 0x00FFFFFFu);
      }
      for (int dy = 1; dy < zoom; ++dy) {
        std::copy_n(dst, count * zoom, dst + static_cast<std::size_t>(dy) * width);
      }
    }
  }
  ++w->presents;
  // The handler may destroy the window; it gets the state as it is now and must not keep it.
  if (impl_->on_present) {
    impl_->on_present(window, *w, {r.left * zoom, r.top * zoom, r.right * zoom, r.bottom * zoom});
  }
  return true;
}

std::optional<Event> HeadlessDisplay::PollEvent() {
  if (auto e = impl_->TakeDue()) return e;
  std::uint64_t step = impl_->poll_cost;
  if (auto next = impl_->NextTime()) step = std::min(step, *next - impl_->now);
  impl_->now += step;
  return std::nullopt;
}

std::optional<Event> HeadlessDisplay::WaitEvent(std::uint32_t timeout_ms) {
  const bool forever = timeout_ms == kWaitForever;
  const std::uint64_t deadline = impl_->now + timeout_ms;
  for (;;) {
    if (auto e = impl_->TakeDue()) return e;
    std::optional<std::uint64_t> next = impl_->NextTime();
    if (!next && forever && impl_->starved) {
      impl_->starved(*this);
      next = impl_->NextTime();
    }
    if (!next && forever) {
      std::fputs(
          "headless display: the program waits for input forever and none is scripted\n",
          stderr);
      std::abort();
    }
    if (!next || (!forever && *next > deadline)) {
      impl_->now = deadline;
      return std::nullopt;
    }
    impl_->now = *next;  // events of destroyed windows may be dropped: loop with the rest
  }
}

std::uint32_t HeadlessDisplay::Ticks() { return static_cast<std::uint32_t>(impl_->now); }

std::uint64_t HeadlessDisplay::Now() const { return impl_->now; }
void HeadlessDisplay::SetClock(std::uint64_t ms) { impl_->now = ms; }
void HeadlessDisplay::Step(std::uint32_t ms) { impl_->now += ms; }
void HeadlessDisplay::SetPollCost(std::uint32_t ms) { impl_->poll_cost = ms; }

void HeadlessDisplay::Schedule(std::uint64_t at, Event event) {
  impl_->Queue(at, {std::move(event), false});
}

void HeadlessDisplay::ScheduleIn(std::uint32_t delay_ms, Event event) {
  Schedule(impl_->now + delay_ms, std::move(event));
}

std::size_t HeadlessDisplay::Pending() const { return impl_->script.size(); }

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

void HeadlessDisplay::TypeText(WindowId window, std::string_view utf8, std::uint32_t delay_ms) {
  Event e;
  e.type = EventType::kText;
  e.window = window;
  e.text = std::string(utf8);
  ScheduleIn(delay_ms, std::move(e));
}

void HeadlessDisplay::RequestClose(WindowId window, std::uint32_t delay_ms) {
  Event e;
  e.type = EventType::kClose;
  e.window = window;
  ScheduleIn(delay_ms, std::move(e));
}

void HeadlessDisplay::AltF4(WindowId window, std::uint32_t delay_ms) {
  KeyPress(window, Key::kF4, kModAlt, delay_ms);
}

void HeadlessDisplay::Expose(WindowId window, std::optional<Rect> area,
                             std::uint32_t delay_ms) {
  Scripted s;
  s.event.type = EventType::kExpose;
  s.event.window = window;
  s.whole_expose = !area.has_value();
  s.lost = true;
  if (area) s.event.area = *area;
  impl_->Queue(impl_->now + delay_ms, std::move(s));
}

void HeadlessDisplay::Focus(WindowId window, bool gained, std::uint32_t delay_ms) {
  Event e;
  e.type = gained ? EventType::kFocusGained : EventType::kFocusLost;
  e.window = window;
  ScheduleIn(delay_ms, std::move(e));
}

void HeadlessDisplay::SetStarvedHandler(std::function<void(HeadlessDisplay&)> handler) {
  impl_->starved = std::move(handler);
}

void HeadlessDisplay::SetPresentHandler(PresentHandler handler) {
  impl_->on_present = std::move(handler);
}

const HeadlessWindowState* HeadlessDisplay::Window(WindowId window) const {
  return impl_->Find(window);
}

std::vector<WindowId> HeadlessDisplay::Windows() const {
  std::vector<WindowId> ids;
  for (const auto& [id, state] : impl_->windows) ids.push_back(id);
  return ids;
}

}  // namespace wevo::display
