// The session: the display the windowing layer runs on, and its native windows and input.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "display/display.h"
#include "kernel/trace.h"
#include "state.h"

namespace wevo::user {

void StopWindows();
void ReleaseAllDCs();
void DestroyAllIcons();
void ForgetHelpRequests();
void UnregisterAllClasses();

void Start(std::shared_ptr<display::Display> display) {
  if (Started()) Stop();
  Session& s = session();
  s.display = std::move(display);
  s.pacer = IdlePacer();
  display::Display* d = s.display.get();
  kernel::SetTickSource([d] {
    const DWORD ticks = static_cast<DWORD>(d->Ticks());
    session().pacer.TickRead(ticks);
    return ticks;
  });
}

void Stop() {
  Session& s = session();
  StopWindows();
  ReleaseAllDCs();
  DestroyAllIcons();
  UnregisterAllClasses();
  ForgetHelpRequests();
  s.creation_hook = nullptr;
  s.windows_created = 0;
  kernel::SetTickSource(nullptr);
  s.display.reset();
}

bool Started() { return session().display != nullptr; }

SIZE ScreenSize() { return {1024, 768}; }

namespace backend {
namespace {

display::Display* D() { return session().display.get(); }

UINT VirtualKey(display::Key key) {
  using display::Key;
  auto k = static_cast<int>(key);
  if (k >= static_cast<int>(Key::kA) && k <= static_cast<int>(Key::kZ)) {
    return 'A' + static_cast<UINT>(k - static_cast<int>(Key::kA));
  }
  if (k >= static_cast<int>(Key::k0) && k <= static_cast<int>(Key::k9)) {
    return '0' + static_cast<UINT>(k - static_cast<int>(Key::k0));
  }
  if (k >= static_cast<int>(Key::kF1) && k <= static_cast<int>(Key::kF12)) {
    return VK_F1 + static_cast<UINT>(k - static_cast<int>(Key::kF1));
  }
  switch (key) {
    case Key::kEscape:
      return VK_ESCAPE;
    case Key::kReturn:
      return VK_RETURN;
    case Key::kTab:
      return VK_TAB;
    case Key::kSpace:
      return VK_SPACE;
    case Key::kBackspace:
      return VK_BACK;
    case Key::kDelete:
      return VK_DELETE;
    case Key::kInsert:
      return 0x2D;
    case Key::kLeft:
      return VK_LEFT;
    case Key::kRight:
      return VK_RIGHT;
    case Key::kUp:
      return VK_UP;
    case Key::kDown:
      return VK_DOWN;
    case Key::kHome:
      return VK_HOME;
    case Key::kEnd:
      return VK_END;
    case Key::kPageUp:
      return VK_PRIOR;
    case Key::kPageDown:
      return VK_NEXT;
    case Key::kShift:
      return VK_SHIFT;
    case Key::kCtrl:
      return VK_CONTROL;
    case Key::kAlt:
      return VK_MENU;
    default:
      return 0;
  }
}

std::optional<InputEvent> Convert(const display::Event& e) {
  InputEvent out;
  out.window = e.window;
  out.x = e.x;
  out.y = e.y;
  out.alt = (e.modifiers & display::kModAlt) != 0;
  out.shift = (e.modifiers & display::kModShift) != 0;
  out.ctrl = (e.modifiers & display::kModCtrl) != 0;
  out.repeat = e.repeat;
  switch (e.button) {
    case display::MouseButton::kLeft:
      out.button = 1;
      break;
    case display::MouseButton::kMiddle:
      out.button = 2;
      break;
    case display::MouseButton::kRight:
      out.button = 3;
      break;
    default:
      out.button = 0;
      break;
  }
  using K = InputEvent::Kind;
  switch (e.type) {
    case display::EventType::kMouseMove:
      out.kind = K::kMouseMove;
      break;
    case display::EventType::kMouseDown:
      out.kind = K::kMouseDown;
      break;
    case display::EventType::kMouseUp:
      out.kind = K::kMouseUp;
      break;
    case display::EventType::kKeyDown:
    case display::EventType::kKeyUp:
      out.kind = e.type == display::EventType::kKeyDown ? K::kKeyDown : K::kKeyUp;
      out.vk = VirtualKey(e.key);
      if (out.vk == 0) out.kind = K::kOther;
      break;
    case display::EventType::kClose:
      out.kind = K::kClose;
      break;
    case display::EventType::kExpose:
      out.kind = K::kExpose;
      out.whole = false;
      out.rect = {e.area.left, e.area.top, e.area.right, e.area.bottom};
      break;
    case display::EventType::kFocusGained:
      out.kind = K::kFocusGained;
      break;
    case display::EventType::kFocusLost:
      out.kind = K::kFocusLost;
      break;
    default:
      out.kind = K::kOther;
      break;
  }
  return out;
}

}  // namespace

NativeId CreateNativeWindow(int width, int height, const std::string& title, std::string* error) {
  if (D() == nullptr) return 0;
  TRACE_SPAN("native_create");
  NativeId id = D()->NewWindow(title, width, height);
  if (id == 0 && error != nullptr) *error = "the display refused a window";
  return id;
}

void DestroyNativeWindow(NativeId id) {
  if (D() != nullptr) D()->DestroyWindow(id);
}

void ShowNativeWindow(NativeId id, bool show) {
  if (D() == nullptr) return;
  TRACE_SPAN("native_show");
  if (show) {
    // A window system may refuse the window only now (SDL's is made at its first show): the
    // program cannot go on without it.
    if (!D()->Show(id)) {
      std::string_view why = D()->Refusal();
      if (why.empty()) why = "cannot open a window: the window system refused it";
      std::fprintf(stderr, "Wevo: %.*s\n", static_cast<int>(why.size()), why.data());
      ::PostQuitMessage(1);
    }
  } else {
    D()->Hide(id);
  }
}

void ResizeNativeWindow(NativeId id, int width, int height) {
  TRACE_SPAN("native_resize");
  if (D() != nullptr) D()->Resize(id, width, height);
}

void SetNativeTitle(NativeId id, const std::string& title) {
  if (D() != nullptr) D()->SetTitle(id, title);
}

void SetNativeIcon(NativeId id, const std::vector<IconImage>& images) {
  if (D() == nullptr || images.empty()) return;
  TRACE_SPAN("native_icon");
  std::vector<display::IconImage> views;
  for (const auto& image : images) {
    views.push_back({image.width, image.height, std::span<const std::uint32_t>(image.argb)});
  }
  D()->SetIcon(id, views);
}

void PresentNative(NativeId id, const std::uint32_t* pixels, int width, int height,
                   int stride_bytes, const RECT& rect, std::span<const RECT> changed) {
  if (D() == nullptr) return;
  display::PixelView view{pixels, width, height, stride_bytes};
  std::array<display::Rect, gdi::SurfaceDamage::kMaxChanged> parts;
  const std::size_t count = std::min(changed.size(), parts.size());
  for (std::size_t i = 0; i < count; ++i) {
    parts[i] = {changed[i].left, changed[i].top, changed[i].right, changed[i].bottom};
  }
  TRACE_SPAN("present");
  D()->Present(id, view, {rect.left, rect.top, rect.right, rect.bottom},
               std::span<const display::Rect>(parts.data(), count));
}

void DescribeNativeMenu(NativeId id, const display::MenuDescription& menu) {
  if (D() != nullptr) D()->DescribeMenu(id, menu);
}

std::optional<InputEvent> PollInput() {
  // A zero wait takes what is due without counting as a busy-wait step.
  if (D() == nullptr) return std::nullopt;
  while (auto e = D()->WaitEvent(0)) {
    if (auto converted = Convert(*e)) return converted;
  }
  return std::nullopt;
}

std::optional<InputEvent> WaitInput(int timeout_ms) {
  if (D() == nullptr) return std::nullopt;
  auto timeout = timeout_ms < 0 ? display::kWaitForever : static_cast<std::uint32_t>(timeout_ms);
  if (kernel::TraceOn()) {
    kernel::TraceWaiting(timeout == display::kWaitForever ? kernel::kTraceForever : timeout);
  }
  auto e = D()->WaitEvent(timeout);
  if (!e) return std::nullopt;
  return Convert(*e);
}

std::optional<InputEvent> WaitInputUntil(DWORD tick) {
  if (D() == nullptr) return std::nullopt;
  if (kernel::TraceOn()) {
    const auto left = static_cast<std::int32_t>(tick - D()->Ticks());
    kernel::TraceWaiting(left > 0 ? static_cast<std::uint32_t>(left) : 0);
  }
  auto e = D()->WaitEventUntil(static_cast<std::uint32_t>(tick));
  if (!e) return std::nullopt;
  return Convert(*e);
}

DWORD Now() { return D() != nullptr ? D()->Ticks() : GetTickCount(); }

}  // namespace backend
}  // namespace wevo::user
