// The web backend: the program's one window on a page. The program runs in a dedicated worker
// (web/worker.js); the page plays the window manager (web/page.js): it draws the caption with
// the icon and the title and its close button, shows the content in a canvas, one canvas pixel
// per content pixel, and writes its input into a ring in a buffer shared with the worker.
// Waits block in the worker until the page writes a record or the time is up; the window's size
// and its presents go to the presenter (web/presenter.js, the worker that owns the canvas), the
// rest to the page (web_display.js).
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "display/backend.h"
#include "menu_json.h"
#include "pixels.h"
#include "table.h"

// The JavaScript half (web_display.js): the wait, the ring, and the messages to the page.
extern "C" {
int wevo_web_has_page();
// Blocks for up to `timeout_ms` (-1: until input) and returns the clock (emscripten_get_now) as
// the wait ended.
double wevo_web_wait(double timeout_ms);
// Copies the page's next input record into `out` and returns 1; 0 when there is none.
int wevo_web_next(std::int32_t* out);
void wevo_web_window(int width, int height);
void wevo_web_show(int visible);
void wevo_web_title(const char* utf8);
void wevo_web_icon(const std::uint8_t* rgba, int width, int height, int last);
// `data`: `count` rectangles (x, y, width, height, four 32-bit words each), then their RGBA rows
// one after another; `bytes` in all.
void wevo_web_present(const std::uint8_t* data, int bytes, int count, int x, int y, int width,
                      int height);
void wevo_web_focus();
void wevo_web_menu(const char* json);
}

namespace wevo::display {
namespace web {
namespace {

bool g_open = false;

// One 0xAARRGGBB pixel as the canvas takes it: red, green, blue, alpha.
void PutRgba(std::uint8_t* out, std::uint32_t argb) {
  out[0] = static_cast<std::uint8_t>(argb >> 16);
  out[1] = static_cast<std::uint8_t>(argb >> 8);
  out[2] = static_cast<std::uint8_t>(argb);
  out[3] = static_cast<std::uint8_t>(argb >> 24);
}

// An input record as the page writes it (web/page.js, which has the same numbers).
enum RecordType : std::int32_t {
  kRecordMouseDown = 1,  // on the canvas
  kRecordMouseUp = 2,    // anywhere on the page
  kRecordMouseMove = 3,  // anywhere on the page
  kRecordKeyDown = 4,    // while the canvas has the focus
  kRecordKeyUp = 5,
  kRecordFocus = 6,      // the canvas gained the focus
  kRecordBlur = 7,       // and lost it
  kRecordClose = 8,      // the caption's close button
};
struct Record {
  std::int32_t type;
  std::int32_t x, y;       // mouse records: content coordinates
  std::int32_t button;     // the DOM's button number
  std::int32_t modifiers;  // 1 Shift, 2 Ctrl, 4 Alt
  std::int32_t repeat;
  std::int32_t key;        // the key's character where it is one UTF-16 unit, else 0
  char code[36];           // the key's position (KeyboardEvent.code), ASCII, NUL-padded
};
static_assert(sizeof(Record) == 16 * sizeof(std::int32_t));  // the ring's record (kWords)

std::uint32_t Modifiers(std::int32_t bits) {
  return ((bits & 1) ? kModShift : 0u) | ((bits & 2) ? kModCtrl : 0u) |
         ((bits & 4) ? kModAlt : 0u);
}

Key Offset(Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); }

// Letters follow the keyboard layout (the key's character) where it is a Latin letter, else
// the key's position; everything else goes by position.
Key TranslateKey(std::int32_t c, std::string_view code) {
  if (c >= 'a' && c <= 'z') return Offset(Key::kA, c - 'a');
  if (c >= 'A' && c <= 'Z') return Offset(Key::kA, c - 'A');
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return Offset(Key::kA, code[3] - 'A');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return Offset(Key::k0, code[5] - '0');
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    const int n = std::atoi(std::string(code.substr(1)).c_str());
    if (n >= 1 && n <= 12) return Offset(Key::kF1, n - 1);
  }
  struct Named {
    std::string_view code;
    Key key;
  };
  static constexpr Named kNamed[] = {
      {"Escape", Key::kEscape},       {"Enter", Key::kReturn},       {"NumpadEnter", Key::kReturn},
      {"Tab", Key::kTab},             {"Space", Key::kSpace},        {"Backspace", Key::kBackspace},
      {"Delete", Key::kDelete},       {"Insert", Key::kInsert},      {"ArrowLeft", Key::kLeft},
      {"ArrowRight", Key::kRight},    {"ArrowUp", Key::kUp},         {"ArrowDown", Key::kDown},
      {"Home", Key::kHome},           {"End", Key::kEnd},            {"PageUp", Key::kPageUp},
      {"PageDown", Key::kPageDown},   {"ShiftLeft", Key::kShift},    {"ShiftRight", Key::kShift},
      {"ControlLeft", Key::kCtrl},    {"ControlRight", Key::kCtrl},  {"AltLeft", Key::kAlt},
      {"AltRight", Key::kAlt},
  };
  for (const Named& n : kNamed) {
    if (n.code == code) return n.key;
  }
  return Key::kUnknown;
}

MouseButton Button(std::int32_t button) {
  switch (button) {
    case 0: return MouseButton::kLeft;
    case 1: return MouseButton::kMiddle;
    case 2: return MouseButton::kRight;
    default: return MouseButton::kNone;
  }
}

class WebBackend final : public Backend {
 public:
  WebBackend() = default;
  ~WebBackend() override {
    if (window_ != kNoWindow) DestroyWindow(window_);
    g_open = false;
  }
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  std::string_view Name() const override { return "web"; }

  bool NewWindow(WindowId window, std::string_view title, int width, int height) override {
    if (window_ != kNoWindow) return false;  // the page has room for one
    window_ = window;
    width_ = width;
    height_ = height;
    visible_ = false;
    wevo_web_window(width, height);
    wevo_web_title(std::string(title).c_str());
    return true;
  }

  void DestroyWindow(WindowId) override {
    wevo_web_show(0);
    window_ = kNoWindow;
    buttons_ = 0;
    pending_.clear();
  }

  bool Show(WindowId) override {
    if (!visible_) {
      visible_ = true;
      wevo_web_show(1);
      wevo_web_focus();
      Event e;
      e.area = kWholeContent;
      Push(EventType::kExpose, std::move(e));
    }
    return true;
  }

  void Hide(WindowId) override {
    visible_ = false;
    wevo_web_show(0);
  }

  void Resize(WindowId, int width, int height) override {
    width_ = width;
    height_ = height;
    wevo_web_window(width, height);  // a canvas of a new size starts blank
  }

  bool SetIcon(WindowId, std::span<const IconImage> images) override {
    for (std::size_t i = 0; i < images.size(); ++i) {
      const IconImage& image = images[i];
      std::vector<std::uint8_t> rgba(image.pixels.size() * 4);
      for (std::size_t p = 0; p < image.pixels.size(); ++p) PutRgba(&rgba[p * 4], image.pixels[p]);
      wevo_web_icon(rgba.data(), image.width, image.height, i + 1 == images.size() ? 1 : 0);
    }
    return true;
  }

  // The page mirrors the menu for screen readers (web/a11y.js).
  void DescribeMenu(WindowId, const MenuDescription& menu) override {
    wevo_web_menu(MenuJson(menu).c_str());
  }

  bool Present(WindowId, const PixelView& view, const Rect& area,
               std::span<const Rect> damage) override {
    // The canvas keeps what was presented: only the damage goes to it, in one buffer (the
    // rectangles, then their pixels) that is kept from one present to the next.
    std::size_t bytes = damage.size() * 4 * sizeof(std::int32_t);
    for (const Rect& r : damage) {
      bytes += static_cast<std::size_t>(r.right - r.left) *
               static_cast<std::size_t>(r.bottom - r.top) * 4;
    }
    present_.resize(bytes);
    std::uint8_t* out = present_.data();
    for (const Rect& r : damage) {
      const std::int32_t rect[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
      std::memcpy(out, rect, sizeof rect);
      out += sizeof rect;
    }
    for (const Rect& r : damage) {
      const int w = r.right - r.left;
      for (int y = r.top; y < r.bottom; ++y) {
        const std::uint32_t* src = view.Row(y) + r.left;
        for (int x = 0; x < w; ++x, out += 4) PutRgba(out, src[x] | 0xFF000000u);  // opaque
      }
    }
    wevo_web_present(present_.data(), static_cast<int>(bytes), static_cast<int>(damage.size()),
                     area.left, area.top, area.right - area.left, area.bottom - area.top);
    return true;
  }

  // The next event without waiting.
  std::optional<Event> Poll() {
    if (!pending_.empty()) {
      Event e = std::move(pending_.front());
      pending_.pop_front();
      return e;
    }
    Record record;
    while (wevo_web_next(reinterpret_cast<std::int32_t*>(&record))) {
      if (auto e = Translate(record)) return e;
    }
    return std::nullopt;
  }

  std::optional<Event> Wait(std::uint64_t end) override {
    std::optional<double> now;  // read once; each wait then tells the time it ended
    for (;;) {
      if (auto e = Poll()) return e;
      if (end == kNoEnd) {
        wevo_web_wait(-1);
        continue;
      }
      // Tick `end` begins when the clock reaches it: the wait lasts to that instant, not a
      // whole number of milliseconds from the tick it started in.
      if (!now) now = emscripten_get_now();
      const double left = static_cast<double>(end) - *now;
      if (left <= 0) return std::nullopt;
      now = wevo_web_wait(std::min(left, 1e9));
    }
  }

  std::uint64_t Milliseconds() override {
    return static_cast<std::uint64_t>(emscripten_get_now());
  }

 private:
  void Push(EventType type, Event e = {}) {
    if (window_ == kNoWindow) return;
    e.type = type;
    e.window = window_;
    e.time = static_cast<std::uint32_t>(Milliseconds());
    pending_.push_back(std::move(e));
  }

  // The event that a record of the page's input makes, stamped as it is read; none for a record
  // that does not concern the window (a move outside it with no button held, a key that the
  // program does not know, a release of a button pressed elsewhere on the page).
  std::optional<Event> Translate(const Record& record) {
    if (window_ == kNoWindow) return std::nullopt;
    Event ev;
    ev.window = window_;
    ev.time = static_cast<std::uint32_t>(Milliseconds());
    switch (record.type) {
      case kRecordMouseDown:
      case kRecordMouseUp:
      case kRecordMouseMove: {
        ev.x = record.x;
        ev.y = record.y;
        ev.modifiers = Modifiers(record.modifiers);
        const bool inside = ev.x >= 0 && ev.y >= 0 && ev.x < width_ && ev.y < height_;
        if (record.type == kRecordMouseMove) {
          // Outside the canvas a move counts only while a button pressed on it is held.
          if (!inside && buttons_ == 0) return std::nullopt;
          ev.type = EventType::kMouseMove;
          ev.buttons = buttons_;
          return ev;
        }
        ev.button = Button(record.button);
        const std::uint32_t bit = ButtonBit(ev.button);
        if (bit == 0) return std::nullopt;
        if (record.type == kRecordMouseDown) {
          buttons_ |= bit;
          ev.type = EventType::kMouseDown;
        } else {
          if ((buttons_ & bit) == 0) return std::nullopt;  // pressed elsewhere on the page
          buttons_ &= ~bit;
          ev.type = EventType::kMouseUp;
        }
        ev.buttons = buttons_;
        return ev;
      }
      case kRecordKeyDown:
      case kRecordKeyUp: {
        const std::string_view code(record.code, strnlen(record.code, sizeof record.code));
        ev.key = TranslateKey(record.key, code);
        if (ev.key == Key::kUnknown) return std::nullopt;
        ev.type = record.type == kRecordKeyDown ? EventType::kKeyDown : EventType::kKeyUp;
        ev.modifiers = Modifiers(record.modifiers);
        ev.repeat = record.repeat != 0;
        return ev;
      }
      case kRecordFocus:
        ev.type = EventType::kFocusGained;
        return ev;
      case kRecordBlur:
        ev.type = EventType::kFocusLost;
        return ev;
      case kRecordClose:
        ev.type = EventType::kClose;
        return ev;
      default:
        return std::nullopt;
    }
  }

  WindowId window_ = kNoWindow;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = false;
  std::uint32_t buttons_ = 0;
  std::deque<Event> pending_;       // the backend's own events (the first show's expose)
  std::vector<std::uint8_t> present_;  // a present's damage: where, then the pixels as the
                                       // canvas takes them
};

}  // namespace
}  // namespace web

namespace {

// No zoom here: the page enlarges the canvas itself, by the screen's device pixel ratio. Only
// one display at a time: a page has room for one window.
OpenResult Open(int /*zoom*/) {
  if (web::g_open) return {nullptr, "cannot open a window: the display is already open"};
  if (!wevo_web_has_page()) {
    return {nullptr, "cannot open a window: no page to show it on (no memory shared with one)"};
  }
  web::g_open = true;
  return {std::make_unique<Front>(std::make_unique<web::WebBackend>()), {}};
}

}  // namespace

namespace web {
extern const Entry kEntry{"web", "the page in the browser", false, Open};
}  // namespace web

}  // namespace wevo::display
