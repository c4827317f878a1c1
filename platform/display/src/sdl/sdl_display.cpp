#include "sdl/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pixels.h"
#include "sdl/connection.h"
#include "sdl/x11_window.h"
#if defined(WEVO_HAVE_WAYLAND)
#include "sdl/wayland_shm.h"
#endif

namespace wevo::display::sdl {
namespace {

bool g_open = false;  // SDL's event queue is global: one display owns it at a time

// The desktop entry's name (packaging/org.wevo.Wevo.desktop).
constexpr const char* kAppId = "org.wevo.Wevo";

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The video drivers to try, as SDL's comma-separated driver hint: those of a window system
// that is there. Without one SDL would fall back to its offscreen driver and the program would
// run with no window at all; that must be an error instead. Empty when there is nothing to try.
std::string WindowSystemDrivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev" || name == "KMSDRM") continue;
    if (name == "x11" && !Env("DISPLAY")) continue;
    if (name == "wayland" && !Env("WAYLAND_DISPLAY")) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

std::string Reason(const char* fallback) {
  const char* error = SDL_GetError();
  std::string reason = std::string("cannot open a window: ") + (error && *error ? error : fallback);
  if (const char* display = Env("DISPLAY")) reason += std::string(" (DISPLAY=") + display + ")";
  return reason;
}

bool ValidSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxWindowSize && height <= kMaxWindowSize;
}

std::uint32_t Modifiers(Uint16 mod) {
  std::uint32_t m = 0;
  if (mod & KMOD_SHIFT) m |= kModShift;
  if (mod & KMOD_CTRL) m |= kModCtrl;
  if (mod & KMOD_ALT) m |= kModAlt;
  return m;
}

std::uint32_t Buttons(Uint32 state) {
  std::uint32_t b = 0;
  if (state & SDL_BUTTON_LMASK) b |= kButtonLeft;
  if (state & SDL_BUTTON_MMASK) b |= kButtonMiddle;
  if (state & SDL_BUTTON_RMASK) b |= kButtonRight;
  return b;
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
  if (sym >= SDLK_a && sym <= SDLK_z) return Offset(Key::kA, sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return Offset(Key::k0, sym - SDLK_0);
  const SDL_Scancode code = keysym.scancode;
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    return Offset(Key::kA, code - SDL_SCANCODE_A);
  }
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
    return Offset(Key::k1, code - SDL_SCANCODE_1);
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    return Offset(Key::kF1, code - SDL_SCANCODE_F1);
  }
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

// Floor division: positions left of or above the content (a held button) stay outside it.
// divisor > 0.
long long DivideDown(long long value, long long divisor) {
  const long long q = value / divisor;
  return value % divisor != 0 && value < 0 ? q - 1 : q;
}

// The zoom that GDK_SCALE states: a whole number 1 or more (up to kMaxZoom), else 0.
int GdkScale() {
  const char* value = Env("GDK_SCALE");
  if (value == nullptr) return 0;
  char* end = nullptr;
  const long scale = std::strtol(value, &end, 10);
  if (*end != '\0' || scale < 1) return 0;
  return static_cast<int>(std::min<long>(scale, kMaxZoom));
}

class SdlDisplay final : public Display {
 public:
  // zoom: 1 to kMaxZoom, or 0 for the desktop's integer scale, found with the first window.
  explicit SdlDisplay(int zoom) : zoom_(zoom) {}
  ~SdlDisplay() override {
    for (auto& [id, w] : windows_) {
      if (w.sdl != nullptr) SDL_DestroyWindow(w.sdl);
    }
    windows_.clear();  // their buffers, before the connection closes
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    g_open = false;
  }
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  std::string_view Name() const override { return "sdl"; }

  // The native window is made when it is first needed (shown, as a rule), at the size it has
  // then and with its title, frame hints and icons in place before the window manager sees it:
  // a window made at one size and resized before it is shown costs the window system's round
  // trips twice.
  WindowId NewWindow(std::string_view title, int width, int height) override {
    quiet_ = false;
    if (!ValidSize(width, height)) return kNoWindow;
    const WindowId id = next_id_++;
    Native& native = windows_[id];
    native.title = title;
    native.width = width;
    native.height = height;
    return id;
  }

  bool DestroyWindow(WindowId window) override {
    quiet_ = false;
    auto it = windows_.find(window);
    if (it == windows_.end()) return false;
    if (it->second.sdl != nullptr) SDL_DestroyWindow(it->second.sdl);
    windows_.erase(it);
    std::erase_if(pending_, [window](const Event& e) { return e.window == window; });
    return true;
  }

  bool Show(WindowId window) override {
    quiet_ = false;
    Native* w = Find(window);
    if (w == nullptr || !Realize(*w)) return false;
    SDL_ShowWindow(w->sdl);
    w->visible = true;
    return true;
  }

  bool Hide(WindowId window) override {
    quiet_ = false;
    Native* w = Find(window);
    if (w == nullptr) return false;
    if (w->sdl != nullptr) SDL_HideWindow(w->sdl);
    w->visible = false;
    return true;
  }

  bool Resize(WindowId window, int width, int height) override {
    quiet_ = false;
    Native* w = Find(window);
    if (w == nullptr || !ValidSize(width, height)) return false;
    w->width = width;
    w->height = height;
    if (w->sdl == nullptr) return true;  // made at this size when it is needed
    width *= zoom_;
    height *= zoom_;
    int old_w = 0;
    int old_h = 0;
    SDL_GetWindowSize(w->sdl, &old_w, &old_h);
    // SDL refuses a minimum above the maximum: widen the maximum first.
    SDL_SetWindowMaximumSize(w->sdl, std::max(width, old_w), std::max(height, old_h));
    SDL_SetWindowMinimumSize(w->sdl, width, height);
    SDL_SetWindowMaximumSize(w->sdl, width, height);
    SDL_SetWindowSize(w->sdl, width, height);
    // The window surface is remade at the new size with nothing in it: ask for a repaint even
    // where the window system sends no exposure.
    if (w->visible) pending_.push_back(WholeExpose(window, w->width, w->height));
    return true;
  }

  bool SetTitle(WindowId window, std::string_view title) override {
    quiet_ = false;
    Native* w = Find(window);
    if (w == nullptr) return false;
    w->title = title;
    if (w->sdl != nullptr) SDL_SetWindowTitle(w->sdl, w->title.c_str());
    return true;
  }

  bool SetIcon(WindowId window, std::span<const IconImage> images) override {
    quiet_ = false;
    Native* w = Find(window);
    if (w == nullptr || !ValidIconImages(images)) return false;
    w->icons.clear();
    for (const IconImage& image : images) {
      w->icons.push_back({image.width, image.height, {image.pixels.begin(), image.pixels.end()}});
    }
    return w->sdl == nullptr || ApplyIcons(*w);
  }

  using Display::Present;
  bool Present(WindowId window, const PixelView& view, const Rect& area,
               std::span<const Rect> changed) override {
    quiet_ = false;
    Native* w = Find(window);
    if (w == nullptr || !ValidView(view) || !Realize(*w)) return false;
#if defined(WEVO_HAVE_WAYLAND)
    if (connection_.kind == Connection::Kind::kWayland) {
      if (!w->shm_tried) {
        w->shm = WaylandShmSurface::Create(w->sdl);
        w->shm_tried = true;
      }
      if (w->shm != nullptr) {
        int pw = 0;
        int ph = 0;
        SDL_GetWindowSizeInPixels(w->sdl, &pw, &ph);
        // The zoom, times the output's scale where the compositor gives the window more
        // pixels than its size.
        const int block = std::max(1, std::min(pw / w->width, ph / w->height));
        return w->shm->Present(view, area, changed, w->width, w->height, pw, ph, block);
      }
    }
#endif
    if (connection_.kind == Connection::Kind::kX11) {
      if (!w->x11_tried) {
        w->x11 = X11ImagePresenter::Create(w->sdl);
        w->x11_tried = true;
      }
      if (w->x11 != nullptr) return PresentOnX11(*w, view, area, changed);
    }
    SDL_Surface* surface = SDL_GetWindowSurface(w->sdl);
    if (surface == nullptr) return false;
    // Each content pixel fills a block of the surface: the zoom, times the output's scale
    // where the window system gives a window more pixels than its size.
    const int block = std::max(1, std::min(surface->w / w->width, surface->h / w->height));
    const Rect shown = Intersect(Intersect(area, {0, 0, view.width, view.height}),
                                 {0, 0, surface->w / block, surface->h / block});
    if (shown.Empty()) return true;
    // SDL's surface keeps what was presented, so only the changed parts go into it and on to
    // the window system; a surface SDL has made anew (at a new size) takes all of the area.
    const bool fresh = surface != w->surface || surface->w != w->surface_w ||
                       surface->h != w->surface_h;
    w->surface = surface;
    w->surface_w = surface->w;
    w->surface_h = surface->h;
    std::array<SDL_Rect, kMaxPresentParts> rects;
    int count = 0;
    if (fresh || changed.size() > rects.size()) {
      rects[count++] = Copy(*surface, view, shown, block);
    } else {
      for (const Rect& part : changed) {
        const Rect r = Intersect(part, shown);
        if (!r.Empty()) rects[count++] = Copy(*surface, view, r, block);
      }
    }
    if (count == 0) return true;  // nothing changed: the window shows it already
    return SDL_UpdateWindowSurfaceRects(w->sdl, rects.data(), count) == 0;
  }

  // Area `r` (inside the surface) of the view into SDL's window surface, each pixel a block ×
  // block square; the surface rectangle it wrote.
  SDL_Rect Copy(SDL_Surface& surface, const PixelView& view, const Rect& r, int block) {
    if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return SDL_Rect{};
    const int count = r.right - r.left;
    const int scaled = count * block;
    const Uint32 format = surface.format->format;
    for (int y = r.top; y < r.bottom; ++y) {
      const std::uint32_t* src = WidenedRow(view, y, r.left, count, block, row_);
      for (int dy = 0; dy < block; ++dy) {
        auto* dst = static_cast<std::uint8_t*>(surface.pixels) +
                    static_cast<std::ptrdiff_t>(y * block + dy) * surface.pitch +
                    static_cast<std::ptrdiff_t>(r.left) * block * surface.format->BytesPerPixel;
        if (format == SDL_PIXELFORMAT_XRGB8888) {
          std::memcpy(dst, src, static_cast<std::size_t>(scaled) * 4);
        } else {
          SDL_ConvertPixels(scaled, 1, SDL_PIXELFORMAT_XRGB8888, src, scaled * 4, format, dst,
                            surface.pitch);
        }
      }
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
    return SDL_Rect{r.left * block, r.top * block, count * block, (r.bottom - r.top) * block};
  }

  std::optional<Event> PollEvent() override { return WaitEvent(0); }

  std::optional<Event> WaitEvent(std::uint32_t timeout_ms) override {
    if (!connection_.Valid()) return WaitThroughSdl(timeout_ms);
    if (timeout_ms == kWaitForever) return WaitOnConnection(kForever);
    return WaitOnConnection(Milliseconds() + timeout_ms);
  }

  std::optional<Event> WaitEventUntil(std::uint32_t tick) override {
    // The millisecond whose low 32 bits are `tick`, from now on; now for one already gone.
    const std::uint64_t now = Milliseconds();
    const std::uint32_t left = tick - static_cast<std::uint32_t>(now);
    const std::uint64_t end = now + (left >= 0x80000000u ? 0 : left);
    if (connection_.Valid()) return WaitOnConnection(end);
    // SDL's own wait counts whole milliseconds from wherever in one it starts, and may end
    // just before the tick: then it waits again for the rest.
    for (;;) {
      const std::uint64_t at = Milliseconds();
      if (auto e = WaitThroughSdl(at >= end ? 0 : static_cast<std::uint32_t>(end - at))) return e;
      if (Milliseconds() >= end) return std::nullopt;
    }
  }

  std::uint32_t Ticks() override { return static_cast<std::uint32_t>(Milliseconds()); }

 private:
  struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
  };

  struct Native {
    // What the window is to be; SDL's window is made from it when first needed.
    std::string title;
    std::vector<Icon> icons;
    SDL_Window* sdl = nullptr;  // null until then
    Uint32 sdl_id = 0;
    bool visible = false;
    int width = 0;   // the content's size; the native window is zoom times as large
    int height = 0;
#if defined(WEVO_HAVE_WAYLAND)
    // Its buffers on Wayland; null where the compositor has no shared memory, and then SDL's
    // window surface presents.
    std::unique_ptr<WaylandShmSurface> shm;
    bool shm_tried = false;
#endif
    // Its presenter on X11; null where the window's visual needs SDL's conversions, and then
    // SDL's window surface presents.
    std::unique_ptr<X11ImagePresenter> x11;
    bool x11_tried = false;
    // SDL's window surface as the last present found it.
    const SDL_Surface* surface = nullptr;
    int surface_w = 0;
    int surface_h = 0;
  };

  // The most rectangles one present hands on; more changed parts go as their area.
  static constexpr std::size_t kMaxPresentParts = 16;

  // The X server keeps what the window shows (or asks for it again with an exposure), so only
  // the changed parts are sent.
  bool PresentOnX11(Native& w, const PixelView& view, const Rect& area,
                    std::span<const Rect> changed) {
    int pw = 0;
    int ph = 0;
    SDL_GetWindowSizeInPixels(w.sdl, &pw, &ph);
    const int block = std::max(1, std::min(pw / w.width, ph / w.height));
    const Rect shown = Intersect(Intersect(area, {0, 0, view.width, view.height}),
                                 {0, 0, pw / block, ph / block});
    if (shown.Empty()) return true;
    std::array<Rect, kMaxPresentParts> parts;
    std::size_t count = 0;
    if (changed.size() > parts.size()) {
      parts[count++] = shown;
    } else {
      for (const Rect& part : changed) {
        const Rect r = Intersect(part, shown);
        if (!r.Empty()) parts[count++] = r;
      }
    }
    if (count == 0) return true;  // nothing changed: the window shows it already
    return w.x11->Present(view, std::span(parts.data(), count), block);
  }

  // SDL does some of its work on a timer inside its pump (focus changes that it holds back a
  // moment, for one): with a quiet connection the pump still runs at a look this long after
  // the last, and a wait longer than this wakes for it.
  static constexpr std::uint64_t kPumpIntervalMs = 50;

  // On X11 that timed work follows input: SDL holds a focus change back 200 ms (only after a
  // change of display mode, which Wevo never makes), and an input method answers the keys it
  // was given. Once the connection has been quiet this long there is none left, and the pump
  // runs only for input: an idle window sleeps until something happens instead of waking 20
  // times a second. (Wayland's keys repeat on the pump's timer, with no input while a key is
  // held: there the pump keeps its interval.)
  static constexpr std::uint64_t kX11TimedWorkMs = 300;

  static constexpr std::uint64_t kForever = UINT64_MAX;

  // The steady clock in milliseconds; the tick count is its low 32 bits.
  static std::uint64_t Milliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  // Where millisecond `ms` of Milliseconds() begins.
  static Deadline TickStart(std::uint64_t ms) { return Deadline(std::chrono::milliseconds(ms)); }

  // Waits on the connection and pumps SDL's events only when the connection has input (or
  // the pump is due). Once a look at the connection has found nothing, and nothing has been
  // sent on it since, the socket alone can bring input: while the connection stays quiet a
  // check costs nothing and a wait is one poll, which ends as the tick it waits for begins.
  // `end`: the Milliseconds() at which the wait ends, or kForever.
  std::optional<Event> WaitOnConnection(std::uint64_t end) {
    const bool forever = end == kForever;
    for (;;) {
      if (!pending_.empty()) return Take();
      SDL_Event e;
      if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        Translate(e);
        continue;
      }
      const std::uint64_t now = Milliseconds();
      const bool timed_work = connection_.kind != Connection::Kind::kX11 ||
                              now < last_input_ + kX11TimedWorkMs;
      const std::uint64_t pump_due = timed_work ? last_pump_ + kPumpIntervalMs : kForever;
      if (now >= pump_due) {
        Pump();
        continue;
      }
      if (!quiet_ && TakeInput(connection_)) {
        PumpInput();
        continue;
      }
      quiet_ = true;
      if (!forever && now >= end) return std::nullopt;
      // A wait no longer than the pump's interval is not cut short for it: a pump that falls
      // due meanwhile runs at the next look, an interval late at most. A longer wait (or one
      // without end) wakes for the pump when it falls due.
      const bool long_wait = forever || end - now > kPumpIntervalMs;
      const std::uint64_t until = long_wait ? std::min(pump_due, end) : end;
      if (PollInput(connection_, until == kForever ? kNoDeadline : TickStart(until))) PumpInput();
    }
  }

  void Pump() {
    SDL_PumpEvents();
    last_pump_ = Milliseconds();
    quiet_ = false;
  }

  void PumpInput() {
    Pump();
    last_input_ = last_pump_;
  }

  // Any other window system (or a build without its headers): SDL's own wait.
  std::optional<Event> WaitThroughSdl(std::uint32_t timeout_ms) {
    const std::uint32_t start = Ticks();
    for (;;) {
      if (!pending_.empty()) return Take();
      SDL_Event e;
      int got = 0;
      if (timeout_ms == kWaitForever) {
        got = SDL_WaitEvent(&e);
        if (got == 0) return std::nullopt;  // SDL failed; do not spin on it
      } else {
        const std::uint32_t elapsed = Ticks() - start;
        const std::uint32_t left = elapsed >= timeout_ms ? 0 : timeout_ms - elapsed;
        got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<std::uint32_t>(left, INT_MAX)));
        if (got == 0) return std::nullopt;  // the time ran out (or SDL failed)
      }
      Translate(e);
    }
  }

  Native* Find(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
  }

  // Makes SDL's window for `w` if it has none yet: hidden, at its size, with its title, fixed
  // by its minimum and maximum size and the frame hints, and with its icons. False when the
  // window system refuses it (and the next need tries again).
  bool Realize(Native& w) {
    if (w.sdl != nullptr) return true;
    const int zoom = std::max(zoom_, 1);
    // High density: on a Wayland output of scale 2 the window's surface has twice as many
    // pixels as its size says, and Present fills them as blocks too.
    SDL_Window* sdl = SDL_CreateWindow(w.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                       SDL_WINDOWPOS_UNDEFINED, w.width * zoom, w.height * zoom,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (sdl == nullptr) return false;
    if (!connection_.Valid()) connection_ = ConnectionOf(sdl);
    if (zoom_ == 0) {
      // The desktop's scale: GDK_SCALE, else an X resource Xft.dpi of 192 or more. A Wayland
      // output's scale needs no zoom here: the compositor gives the window that many pixels.
      zoom_ = GdkScale();
      if (zoom_ == 0) zoom_ = std::clamp(X11DesktopScale(sdl), 1, kMaxZoom);
    }
    const int width = w.width * zoom_;
    const int height = w.height * zoom_;
    if (zoom_ != zoom) SDL_SetWindowSize(sdl, width, height);
    SDL_SetWindowMinimumSize(sdl, width, height);
    SDL_SetWindowMaximumSize(sdl, width, height);
    SetFixedFrameHints(sdl);
    w.sdl = sdl;
    w.sdl_id = SDL_GetWindowID(sdl);
    ApplyIcons(w);
    return true;
  }

  // The window's icons as the window system takes them: SDL's one (the largest) and, on X11,
  // every size.
  static bool ApplyIcons(Native& w) {
    if (w.icons.empty()) return true;
    std::vector<IconImage> images;
    for (const Icon& icon : w.icons) images.push_back({icon.width, icon.height, icon.pixels});
    const IconImage& largest = *std::max_element(
        images.begin(), images.end(),
        [](const IconImage& a, const IconImage& b) {
          return a.width * a.height < b.width * b.height;
        });
    std::vector<std::uint32_t> copy(largest.pixels.begin(), largest.pixels.end());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        copy.data(), largest.width, largest.height, 32, largest.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return false;
    SDL_SetWindowIcon(w.sdl, surface);
    SDL_FreeSurface(surface);
    SetAllIconSizes(w.sdl, images);
    return true;
  }

  WindowId FromSdl(Uint32 sdl_id) const {
    for (const auto& [id, w] : windows_) {
      if (w.sdl != nullptr && w.sdl_id == sdl_id) return id;
    }
    return kNoWindow;
  }

  Event WholeExpose(WindowId id, int width, int height) {
    Event e;
    e.type = EventType::kExpose;
    e.window = id;
    e.time = Ticks();
    e.area = {0, 0, width, height};
    return e;
  }

  Event Take() {
    Event e = std::move(pending_.front());
    pending_.pop_front();
    return e;
  }

  void Push(EventType type, WindowId window, Event e = {}) {
    if (window == kNoWindow) return;
    e.type = type;
    e.window = window;
    e.time = Ticks();
    pending_.push_back(std::move(e));
  }

  // A mouse position in the window's coordinates, as SDL gives it, in the content's: the
  // window's size is the content's times the zoom.
  void ContentPosition(Uint32 sdl_id, int x, int y, Event* ev) {
    ev->x = x;
    ev->y = y;
    const Native* w = Find(FromSdl(sdl_id));
    if (w == nullptr) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(w->sdl, &width, &height);
    if (width <= 0 || height <= 0) return;
    const auto scale = [](int v, int content, int window) {
      return static_cast<int>(DivideDown(static_cast<long long>(v) * content, window));
    };
    ev->x = scale(x, w->width, width);
    ev->y = scale(y, w->height, height);
  }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_WINDOWEVENT: {
        const WindowId id = FromSdl(e.window.windowID);
        // A Wayland window is drawn by its client alone: libdecor's title bar, drawn anew when
        // the compositor configures the window (shown, resized, activated or not), appears with
        // the window's next commit, and nothing else asks for one. Present again.
        if (connection_.kind == Connection::Kind::kWayland) {
          switch (e.window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
              if (const Native* w = Find(id); w != nullptr && w->visible) {
                pending_.push_back(WholeExpose(id, w->width, w->height));
              }
              break;
            default: break;
          }
        }
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: Push(EventType::kClose, id); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: Push(EventType::kFocusGained, id); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: Push(EventType::kFocusLost, id); break;
          case SDL_WINDOWEVENT_EXPOSED:
            if (const Native* w = Find(id)) pending_.push_back(WholeExpose(id, w->width, w->height));
            break;
          default: break;
        }
        break;
      }
      case SDL_MOUSEMOTION: {
        Event ev;
        ContentPosition(e.motion.windowID, e.motion.x, e.motion.y, &ev);
        ev.buttons = buttons_ = Buttons(e.motion.state);
        ev.modifiers = Modifiers(static_cast<Uint16>(SDL_GetModState()));
        Push(EventType::kMouseMove, FromSdl(e.motion.windowID), std::move(ev));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const MouseButton button = Button(e.button.button);
        if (button == MouseButton::kNone) break;
        const std::uint32_t bit = button == MouseButton::kLeft     ? kButtonLeft
                                  : button == MouseButton::kMiddle ? kButtonMiddle
                                                                   : kButtonRight;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
        Event ev;
        ContentPosition(e.button.windowID, e.button.x, e.button.y, &ev);
        ev.button = button;
        ev.buttons = buttons_;
        ev.modifiers = Modifiers(static_cast<Uint16>(SDL_GetModState()));
        Push(down ? EventType::kMouseDown : EventType::kMouseUp, FromSdl(e.button.windowID),
             std::move(ev));
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        Event ev;
        ev.key = TranslateKey(e.key.keysym);
        if (ev.key == Key::kUnknown) break;
        ev.modifiers = Modifiers(e.key.keysym.mod);
        ev.repeat = e.key.repeat != 0;
        Push(e.type == SDL_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp,
             FromSdl(e.key.windowID), std::move(ev));
        break;
      }
      case SDL_TEXTINPUT: {
        // Chords type nothing, whatever the keyboard mapping made of them.
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) break;
        Event ev;
        ev.text = e.text.text;
        Push(EventType::kText, FromSdl(e.text.windowID), std::move(ev));
        break;
      }
      case SDL_QUIT:
        // Only the system asks this (a session ending): every window is asked to close.
        for (const auto& [id, w] : windows_) Push(EventType::kClose, id);
        break;
      default: break;
    }
  }

  std::map<WindowId, Native> windows_;
  WindowId next_id_ = 1;
  std::deque<Event> pending_;
  std::uint32_t buttons_ = 0;
  Connection connection_;        // the windows' X11 or Wayland connection, when it is one of those
  std::uint64_t last_pump_ = 0;   // Milliseconds() at SDL's last pump
  std::uint64_t last_input_ = 0;  // and at its last pump for input on the connection
  // Nothing was waiting on the connection at the last look, and nothing has been sent on it
  // since: every operation that talks to the window system clears it.
  bool quiet_ = false;
  int zoom_ = 1;                       // 0 until the first window finds the desktop's scale
  std::vector<std::uint32_t> row_;     // a row widened to the zoom, or converted
};

}  // namespace

OpenResult OpenSdlDisplay(int zoom) {
  if (g_open) return {nullptr, "cannot open a window: the display is already open"};
  if (zoom < 0 || zoom > kMaxZoom) return {nullptr, "cannot open a window: bad zoom"};
  // Close requests come to us as window events; Ctrl+C in a terminal stays the shell's.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "0");
  // A desktop window, not a game: the screen saver may run and the compositor keeps working.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // On Wayland the shell finds the window's desktop entry, and with it the icon, by app id.
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
  // A driver named by the user (SDL_VIDEODRIVER) is theirs to choose.
  if (!Env("SDL_VIDEODRIVER")) {
    const std::string drivers = WindowSystemDrivers();
    if (drivers.empty()) {
      return {nullptr, "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY "
                       "is set)"};
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  InstallErrorHandler();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    OpenResult result{nullptr, Reason("no video device")};
    SDL_Quit();
    return result;
  }
  // A software window surface where one is needed: on X11 for a window whose visual the
  // image presenter does not take (x11_window.h), a shared-memory copy per presentation. SDL's
  // Wayland driver has no surface of its own to present in software: a Wayland window presents
  // in shared-memory buffers of its own (wayland_shm.h), and only without those is the window
  // surface a texture that SDL's renderer draws.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, driver == "x11" ? "0" : "1");
  SDL_StartTextInput();
  g_open = true;
  return {std::make_unique<SdlDisplay>(zoom), {}};
}

}  // namespace wevo::display::sdl
