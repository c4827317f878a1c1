// The message queue of the one thread: posted messages, input from the display, paint and quit,
// retrieved in the order the program expects.
#include <algorithm>

#include "state.h"

namespace wevo::user {
namespace {

#ifdef WEVO_BUSY_WAIT
constexpr bool kBusyWait = true;
#else
constexpr bool kBusyWait = false;
#endif

LPARAM PackPoint(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)),
                    static_cast<WORD>(static_cast<SHORT>(y)));
}

HWND WindowOfNative(native::NativeId id) {
  HWND found = nullptr;
  session().windows.FindHandle([&](HWND h) {
    if (WindowOf(h)->native != id) return false;
    found = h;
    return true;
  });
  return found;
}

WPARAM MouseKeys() {
  const BYTE* k = session().keys;
  WPARAM w = 0;
  if (k[VK_LBUTTON] & 0x80) w |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) w |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) w |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) w |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) w |= MK_CONTROL;
  return w;
}

void QueueInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Session& s = session();
  s.input.push_back(MSG{hWnd, message, wParam, lParam, native::Now(), s.cursor});
}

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

UINT ButtonKey(display::MouseButton button) {
  switch (button) {
    case display::MouseButton::kLeft: return VK_LBUTTON;
    case display::MouseButton::kRight: return VK_RBUTTON;
    default: return VK_MBUTTON;
  }
}

void TranslateMouse(const display::Event& e, HWND hWnd) {
  Session& s = session();
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return;
  POINT origin = ContentOrigin(*w);
  POINT screen{origin.x + e.x, origin.y + e.y};
  s.cursor = screen;
  const UINT button_vk = ButtonKey(e.button);
  if (e.type == display::EventType::kMouseDown) s.keys[button_vk] |= 0x80;
  if (e.type == display::EventType::kMouseUp) s.keys[button_vk] &= 0x7F;

  HWND target = s.capture != nullptr ? s.capture : hWnd;
  LRESULT hit = s.capture != nullptr
                    ? HTCLIENT
                    : SendMessage(target, WM_NCHITTEST, 0, PackPoint(screen.x, screen.y));
  if (WindowOf(target) == nullptr) return;
  UINT client_message, nc_message;
  const bool left = button_vk == VK_LBUTTON;
  const bool right = button_vk == VK_RBUTTON;
  switch (e.type) {
    case display::EventType::kMouseMove:
      client_message = WM_MOUSEMOVE;
      nc_message = WM_NCMOUSEMOVE;
      break;
    case display::EventType::kMouseDown:
      client_message = left ? WM_LBUTTONDOWN : (right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN);
      nc_message = left ? WM_NCLBUTTONDOWN : (right ? WM_NCRBUTTONDOWN : WM_NCMBUTTONDOWN);
      break;
    default:
      client_message = left ? WM_LBUTTONUP : (right ? WM_RBUTTONUP : WM_MBUTTONUP);
      nc_message = left ? WM_NCLBUTTONUP : (right ? WM_NCRBUTTONUP : WM_NCMBUTTONUP);
      break;
  }
  if (hit == HTCLIENT) {
    POINT client = screen;
    ScreenToClient(target, &client);
    QueueInput(target, client_message, MouseKeys(), PackPoint(client.x, client.y));
  } else if (hit != HTNOWHERE && hit != HTERROR && hit != HTTRANSPARENT) {
    QueueInput(target, nc_message, static_cast<WPARAM>(hit), PackPoint(screen.x, screen.y));
  }
}

// A key the program has no virtual key for is dropped.
void TranslateKey(const display::Event& e, HWND hWnd) {
  Session& s = session();
  const UINT vk = VirtualKey(e.key) & 0xFF;
  if (vk == 0) return;
  const bool down = e.type == display::EventType::kKeyDown;
  const bool alt_held = (e.modifiers & display::kModAlt) != 0;
  const bool shift_held = (e.modifiers & display::kModShift) != 0;
  const bool ctrl_held = (e.modifiers & display::kModCtrl) != 0;
  bool was_down = (s.keys[vk] & 0x80) != 0;
  if (down) {
    s.keys[vk] |= 0x80;
    if (!was_down) s.keys[vk] ^= 0x01;  // the toggle state
  } else {
    s.keys[vk] &= 0x7F;
  }
  auto set = [&](UINT key, bool on) {
    s.keys[key] = on ? (s.keys[key] | 0x80) : (s.keys[key] & 0x7F);
  };
  set(VK_MENU, alt_held || (vk == VK_MENU && down));
  set(VK_SHIFT, shift_held || (vk == VK_SHIFT && down));
  set(VK_CONTROL, ctrl_held || (vk == VK_CONTROL && down));
  bool alt = (s.keys[VK_MENU] & 0x80) != 0 || (vk == VK_MENU && !down);
  // Keys pressed with Alt (and F10, and Alt itself) are system keys, unless Ctrl is held.
  bool system = (alt && !ctrl_held) || vk == VK_F10;
  LPARAM lParam = 1;
  if (alt) lParam |= static_cast<LPARAM>(KF_ALTDOWN) << 16;
  if (was_down || !down) lParam |= LPARAM{1} << 30;
  if (!down) lParam |= static_cast<LPARAM>(static_cast<std::uint32_t>(KF_UP) << 16);
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  if (hWnd != nullptr) QueueInput(hWnd, message, vk, lParam);
}

// Takes one event from the display into the queue.
void Accept(const display::Event& e) {
  Session& s = session();
  HWND hWnd = WindowOfNative(e.window);
  using Kind = display::EventType;
  switch (e.type) {
    case Kind::kMouseMove:
    case Kind::kMouseDown:
    case Kind::kMouseUp:
      if (hWnd != nullptr && WindowOf(hWnd)->visible) TranslateMouse(e, hWnd);
      break;
    case Kind::kKeyDown:
    case Kind::kKeyUp: {
      HWND target = s.active != nullptr ? s.active : hWnd;
      if (WindowOf(target) != nullptr) TranslateKey(e, target);
      break;
    }
    case Kind::kClose:
      // The window system's close button: the system command, as our own close box would send.
      if (hWnd != nullptr) QueueInput(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case Kind::kExpose:
      if (Window* w = WindowOf(hWnd)) {
        // The window system lost what it showed there (content coordinates, inside the
        // content): present it again, even where the repaint that follows puts back the very
        // same pixels. The frame parts are repainted whole, the client part by area.
        const RECT r{e.area.left, e.area.top, e.area.right, e.area.bottom};
        w->surface->AddDamage(r);
        ContentLayout l = ComputeLayout(*w);
        if (r.top < l.client.top || r.left < l.client.left || r.right > l.client.right ||
            r.bottom > l.client.bottom) {
          w->frame_dirty = true;
        }
        RECT client{r.left - l.client.left, r.top - l.client.top, r.right - l.client.left,
                    r.bottom - l.client.top};
        InvalidateRect(hWnd, &client, TRUE);
      }
      break;
    case Kind::kFocusGained:
      if (hWnd != nullptr) s.active = hWnd;
      break;
    case Kind::kFocusLost:
      if (hWnd != nullptr && s.active == hWnd) s.active = nullptr;
      // Keys released elsewhere must not stay down here.
      for (BYTE& k : s.keys) k &= 0x7F;
      break;
    case Kind::kText:  // the program takes its characters from its keys (TranslateMessage)
      break;
  }
}

void PumpDisplay() {
  while (auto e = native::PollInput()) Accept(*e);
}

enum class Found { kNone, kMessage, kQuit };

// Looks for the next message in retrieval order.
Found Find(MSG* out, bool remove) {
  Session& s = session();
  if (!s.posted.empty()) {
    *out = s.posted.front();
    if (remove) s.posted.erase(s.posted.begin());
    return Found::kMessage;
  }
  if (s.quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quit_code), 0, native::Now(), s.cursor};
    if (remove) s.quit = false;
    return Found::kQuit;
  }
  if (!s.input.empty()) {
    *out = s.input.front();
    if (remove) s.input.erase(s.input.begin());
    return Found::kMessage;
  }
  // A paint message stays until the window is validated.
  bool found = s.windows.FindHandle([&](HWND h) {
    if (!NeedsPaint(*WindowOf(h))) return false;
    *out = MSG{h, WM_PAINT, 0, 0, native::Now(), s.cursor};
    return true;
  });
  return found ? Found::kMessage : Found::kNone;
}

// Whether Alt went down and came up with nothing in between is judged as the messages are
// taken, in their order, not as the display delivers them: input that arrives in one batch
// (Alt, then Enter) must not spoil the Alt that comes before it.
void NoteTaken(const MSG& m) {
  Session& s = session();
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    bool repeat = ((static_cast<std::uint64_t>(m.lParam) >> 30) & 1) != 0;
    s.alt_alone = m.wParam == VK_MENU && (!repeat || s.alt_alone);
  } else if ((m.message >= WM_LBUTTONDOWN && m.message <= WM_MOUSELAST) ||
             (m.message >= WM_NCLBUTTONDOWN && m.message <= WM_NCMBUTTONDBLCLK)) {
    s.alt_alone = false;
  }
}

bool Look(MSG* out, bool remove) {
  if (PresentDamage()) session().pacer.Presented();
  PumpDisplay();
  Found f = Find(out, remove);
  if (f != Found::kNone && remove) NoteTaken(*out);
  if (f != Found::kNone) session().pacer.Found();
  return f != Found::kNone;
}

}  // namespace

void PurgeMessagesOf(HWND hWnd) {
  auto& s = session();
  auto of = [hWnd](const MSG& m) { return m.hwnd == hWnd; };
  s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), of), s.posted.end());
  s.input.erase(std::remove_if(s.input.begin(), s.input.end(), of), s.input.end());
}

}  // namespace wevo::user

using wevo::user::session;
using wevo::user::WindowOf;

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr || hWnd != nullptr || wMsgFilterMin != 0 || wMsgFilterMax != 0 ||
      !wevo::user::Started()) {
    return FALSE;
  }
  bool remove = (wRemoveMsg & PM_REMOVE) != 0;
  if (wevo::user::Look(lpMsg, remove)) return TRUE;
  wevo::user::IdlePacer& pacer = session().pacer;
  // Nothing waits: give the display a millisecond, or as long as the pacer knows the caller
  // will go on polling, so that a loop over PeekMessage does not burn the processor. (The
  // benchmark's busy-wait build leaves this out.)
  if (wevo::user::kBusyWait || (wRemoveMsg & PM_NOYIELD)) {
    pacer.EmptyNoWait();
    return FALSE;
  }
  const DWORD now = wevo::user::native::Now();
  const std::uint32_t wait = pacer.EmptyWait(now);
  // Only input can have come meanwhile: without it, the queue is as it was. The wait ends at
  // the tick the pacer counted from this reading, however late the wait itself begins.
  auto e = wevo::user::native::WaitInputUntil(now + wait);
  if (wait > 1) pacer.Woke(wevo::user::native::Now());
  if (e) {
    wevo::user::Accept(*e);
    if (wevo::user::Look(lpMsg, remove)) return TRUE;
  }
  return FALSE;
}

BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr || hWnd != nullptr || wMsgFilterMin != 0 || wMsgFilterMax != 0 ||
      !wevo::user::Started()) {
    return -1;
  }
  for (;;) {
    if (wevo::user::Look(lpMsg, true)) {
      return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    }
    if (auto e = wevo::user::native::WaitInput(-1)) wevo::user::Accept(*e);
  }
}

BOOL WaitMessage() {
  if (!wevo::user::Started()) return FALSE;
  MSG msg;
  if (wevo::user::Look(&msg, false)) return TRUE;
  if (auto e = wevo::user::native::WaitInput(-1)) wevo::user::Accept(*e);
  return TRUE;
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto& s = session();
  if (hWnd != nullptr && WindowOf(hWnd) == nullptr) return FALSE;
  s.posted.push_back(MSG{hWnd, Msg, wParam, lParam, wevo::user::native::Now(), s.cursor});
  return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  wevo::user::Window* w = WindowOf(hWnd);
  if (w == nullptr) return 0;
  return w->proc(hWnd, Msg, wParam, lParam);
}

LRESULT DispatchMessage(const MSG* lpMsg) {
  if (lpMsg == nullptr) return 0;
  wevo::user::Window* w = WindowOf(lpMsg->hwnd);
  if (w == nullptr) return 0;
  return w->proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL TranslateMessage(const MSG* lpMsg) {
  if (lpMsg == nullptr) return FALSE;
  UINT m = lpMsg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return FALSE;
  UINT vk = static_cast<UINT>(lpMsg->wParam);
  const BYTE* keys = session().keys;
  bool shift = (keys[VK_SHIFT] & 0x80) != 0;
  if (keys[VK_CONTROL] & 0x80) return FALSE;
  unsigned ch = 0;
  if (vk >= 'A' && vk <= 'Z') {
    ch = shift ? vk : vk - 'A' + 'a';
  } else if (vk >= '0' && vk <= '9' && !shift) {
    ch = vk;
  } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK ||
             vk == VK_TAB) {
    ch = vk;
  }
  if (ch == 0) return FALSE;
  // The character comes next, before any other posted message.
  session().posted.push_front(MSG{lpMsg->hwnd, m == WM_KEYDOWN ? UINT{WM_CHAR} : UINT{WM_SYSCHAR},
                                  ch, lpMsg->lParam, lpMsg->time, lpMsg->pt});
  return TRUE;
}

void PostQuitMessage(int nExitCode) {
  auto& s = session();
  s.quit = true;
  s.quit_code = nExitCode;
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (lpPrevWndFunc == nullptr) return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

SHORT GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  BYTE k = session().keys[nVirtKey];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}
