// The web backend: the program's one window on a page, through Emscripten's HTML5 API.
//
// The page plays the window manager (web/page.js): it draws the caption with the icon and the
// title and its close button, and shows the content in a canvas, one canvas pixel per content
// pixel. Waits yield to the browser through Asyncify and come back on input or time-out.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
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

// The JavaScript half (web_display.js): the wait, and the page's window.
extern "C" {
int wevo_web_has_page();
void wevo_web_start();
void wevo_web_stop();
// Asynchronous: yields to the browser for up to `timeout_ms` (-1: until input) and returns the
// clock (emscripten_get_now) as the wait ended.
double wevo_web_wait(int timeout_ms);
void wevo_web_wake();
void wevo_web_window(int width, int height);
void wevo_web_show(int visible);
void wevo_web_title(const char* utf8);
void wevo_web_icon(const std::uint8_t* rgba, int width, int height, int last);
void wevo_web_put(const std::uint8_t* rgba, int x, int y, int width, int height);
void wevo_web_presented(int x, int y, int width, int height);
void wevo_web_point(double client_x, double client_y, int* x, int* y);
void wevo_web_focus();
void wevo_web_menu(const char* json);
}

namespace wevo::display {
namespace web {
namespace {

bool g_open = false;

// The page's elements, as the HTML5 API finds them.
constexpr char kCanvas[] = "#wevo-canvas";
constexpr char kCloseButton[] = "#wevo-close";

std::uint32_t Modifiers(bool shift, bool ctrl, bool alt) {
  return (shift ? kModShift : 0u) | (ctrl ? kModCtrl : 0u) | (alt ? kModAlt : 0u);
}

Key Offset(Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); }

// Letters follow the keyboard layout (the key's character) where it is a Latin letter, else
// the key's position; everything else goes by position.
Key TranslateKey(std::string_view key, std::string_view code) {
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return Offset(Key::kA, c - 'a');
    if (c >= 'A' && c <= 'Z') return Offset(Key::kA, c - 'A');
  }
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

// The keys that the program uses and the browser would otherwise take: Alt alone and every
// chord with Alt (the browser's menu, history), F1 (help), F10 (the browser's menu), arrows,
// Home and End (scrolling), Enter and Esc. Anything else stays the browser's too.
bool KeptFromBrowser(Key key, bool alt) {
  if (alt || key == Key::kAlt) return true;
  switch (key) {
    case Key::kF1: case Key::kF10:
    case Key::kLeft: case Key::kRight: case Key::kUp: case Key::kDown:
    case Key::kHome: case Key::kEnd:
    case Key::kReturn: case Key::kEscape:
      return true;
    default:
      return false;
  }
}

MouseButton Button(unsigned short button) {
  switch (button) {
    case 0: return MouseButton::kLeft;
    case 1: return MouseButton::kMiddle;
    case 2: return MouseButton::kRight;
    default: return MouseButton::kNone;
  }
}

class WebBackend final : public Backend {
 public:
  WebBackend() { wevo_web_start(); }
  ~WebBackend() override {
    if (window_ != kNoWindow) DestroyWindow(window_);
    wevo_web_stop();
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
    SetTitle(window_, title);
    Listen(true);
    return true;
  }

  void DestroyWindow(WindowId) override {
    Listen(false);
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

  void SetTitle(WindowId, std::string_view title) override {
    const std::string text(title);
    wevo_web_title(text.c_str());
  }

  bool SetIcon(WindowId, std::span<const IconImage> images) override {
    for (std::size_t i = 0; i < images.size(); ++i) {
      const IconImage& image = images[i];
      std::vector<std::uint8_t> rgba(image.pixels.size() * 4);
      for (std::size_t p = 0; p < image.pixels.size(); ++p) {
        const std::uint32_t argb = image.pixels[p];
        rgba[p * 4 + 0] = static_cast<std::uint8_t>(argb >> 16);
        rgba[p * 4 + 1] = static_cast<std::uint8_t>(argb >> 8);
        rgba[p * 4 + 2] = static_cast<std::uint8_t>(argb);
        rgba[p * 4 + 3] = static_cast<std::uint8_t>(argb >> 24);
      }
      wevo_web_icon(rgba.data(), image.width, image.height, i + 1 == images.size() ? 1 : 0);
    }
    return true;
  }

  // The page mirrors the menu for screen readers (web/a11y.js).
  void DescribeMenu(WindowId, const MenuDescription& menu) override {
    wevo_web_menu(MenuJson(menu).c_str());
  }

  bool Present(WindowId, const PixelView& view, const Rect& area,
               std::span<const Rect> parts) override {
    // The canvas keeps what was presented: only the changed parts are put on it.
    for (const Rect& r : parts) {
      const int w = r.right - r.left;
      const int h = r.bottom - r.top;
      rgba_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
      std::uint8_t* out = rgba_.data();
      for (int y = r.top; y < r.bottom; ++y) {
        const std::uint32_t* src = RowOf(view, y) + r.left;
        for (int x = 0; x < w; ++x, out += 4) {
          out[0] = static_cast<std::uint8_t>(src[x] >> 16);
          out[1] = static_cast<std::uint8_t>(src[x] >> 8);
          out[2] = static_cast<std::uint8_t>(src[x]);
          out[3] = 0xFF;
        }
      }
      wevo_web_put(rgba_.data(), r.left, r.top, w, h);
    }
    wevo_web_presented(area.left, area.top, area.right - area.left, area.bottom - area.top);
    return true;
  }

  // Input arrives only while the program waits (the page's handlers run between its tasks).
  std::optional<Event> Poll() override {
    if (pending_.empty()) return std::nullopt;
    Event e = std::move(pending_.front());
    pending_.pop_front();
    return e;
  }

  std::optional<Event> Wait(std::uint64_t end) override {
    std::optional<std::uint64_t> now;  // read once; each wait then tells the time it ended
    for (;;) {
      if (auto e = Poll()) return e;
      if (end == kNoEnd) {
        wevo_web_wait(-1);
        continue;
      }
      if (!now) now = Milliseconds();
      if (*now >= end) return std::nullopt;
      now = static_cast<std::uint64_t>(
          wevo_web_wait(static_cast<int>(std::min<std::uint64_t>(end - *now, 1u << 30))));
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
    wevo_web_wake();
  }

  // Mouse presses on the canvas; moves and releases anywhere on the page, so that a drag that
  // leaves the canvas is still followed; keys and focus while the canvas has the focus; the
  // caption's close button.
  void Listen(bool on) {
    void* self = on ? this : nullptr;
    const auto target = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_mousedown_callback(kCanvas, self, false, on ? &OnMouse : nullptr);
    emscripten_set_mouseup_callback(target, self, false, on ? &OnMouse : nullptr);
    emscripten_set_mousemove_callback(target, self, false, on ? &OnMouse : nullptr);
    emscripten_set_keydown_callback(kCanvas, self, false, on ? &OnKey : nullptr);
    emscripten_set_keyup_callback(kCanvas, self, false, on ? &OnKey : nullptr);
    emscripten_set_focus_callback(kCanvas, self, false, on ? &OnFocus : nullptr);
    emscripten_set_blur_callback(kCanvas, self, false, on ? &OnFocus : nullptr);
    emscripten_set_click_callback(kCloseButton, self, false, on ? &OnClose : nullptr);
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* data) {
    auto* d = static_cast<WebBackend*>(data);
    Event ev;
    wevo_web_point(static_cast<double>(e->clientX), static_cast<double>(e->clientY), &ev.x,
                   &ev.y);
    ev.modifiers = Modifiers(e->shiftKey, e->ctrlKey, e->altKey);
    const bool inside = ev.x >= 0 && ev.y >= 0 && ev.x < d->width_ && ev.y < d->height_;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      // Outside the canvas a move counts only while a button pressed on it is held.
      if (!inside && d->buttons_ == 0) return false;
      ev.buttons = d->buttons_;
      d->Push(EventType::kMouseMove, std::move(ev));
      return false;
    }
    ev.button = Button(e->button);
    const std::uint32_t bit = ButtonBit(ev.button);
    if (bit == 0) return false;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
      d->buttons_ |= bit;
      ev.buttons = d->buttons_;
      d->Push(EventType::kMouseDown, std::move(ev));
      return false;  // the canvas takes the focus as usual
    }
    if ((d->buttons_ & bit) == 0) return false;  // pressed elsewhere on the page
    d->buttons_ &= ~bit;
    ev.buttons = d->buttons_;
    d->Push(EventType::kMouseUp, std::move(ev));
    return false;
  }

  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* data) {
    auto* d = static_cast<WebBackend*>(data);
    Event ev;
    const Key key = TranslateKey(e->key, e->code);
    if (key == Key::kUnknown) return false;
    ev.key = key;
    ev.modifiers = Modifiers(e->shiftKey, e->ctrlKey, e->altKey);
    ev.repeat = e->repeat;
    d->Push(type == EMSCRIPTEN_EVENT_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp,
            std::move(ev));
    return KeptFromBrowser(key, e->altKey);
  }

  static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* data) {
    auto* d = static_cast<WebBackend*>(data);
    d->Push(type == EMSCRIPTEN_EVENT_FOCUS ? EventType::kFocusGained : EventType::kFocusLost);
    return false;
  }

  static EM_BOOL OnClose(int, const EmscriptenMouseEvent*, void* data) {
    static_cast<WebBackend*>(data)->Push(EventType::kClose);
    return true;
  }

  WindowId window_ = kNoWindow;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = false;
  std::uint32_t buttons_ = 0;
  std::deque<Event> pending_;
  std::vector<std::uint8_t> rgba_;  // the area being presented, as the canvas takes it
};

}  // namespace
}  // namespace web

namespace {

// No zoom here: the page enlarges the canvas itself, by the screen's device pixel ratio. Only
// one display at a time: a page has room for one window.
OpenResult Open(int /*zoom*/) {
  if (web::g_open) return {nullptr, "cannot open a window: the display is already open"};
  if (!wevo_web_has_page()) {
    return {nullptr, "cannot open a window: no page to show it on"};
  }
  web::g_open = true;
  return {std::make_unique<Display>(std::make_unique<web::WebBackend>()), {}};
}

}  // namespace

namespace web {
extern const Entry kEntry{"web", "the page in the browser", false, Open};
}  // namespace web

}  // namespace wevo::display
