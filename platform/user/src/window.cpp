// Windows: creation and destruction, visibility, position and size, and their data.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "state.h"

namespace wevo::user {

// The largest window: the display takes no bigger content.
constexpr int kMaxWindowSize = display::kMaxWindowSize;

// The one session is built at the first call and holds the window table, the queues, the active
// and capture windows and the key state that the functions below share.
Session& session() {
  static Session s;
  return s;
}

// The code here looks a handle up again after sending a message, because the handler may have
// destroyed the window and left an earlier pointer dangling.
Window* WindowOf(HWND hWnd) { return session().windows.Get(hWnd); }

// Works from the outside in: content, menu bar, client edge, client. The rectangles are relative
// to the content's top left corner. For a decorated window the frame and caption lie outside the
// content: an outer size of 300 by 200 with a frame of 4 and a caption of 20 leaves 292 by 172.
ContentLayout ComputeLayout(const Window& w) {
  FrameGeometry g = ComputeFrameGeometry(w.style, w.ex_style, w.menu != nullptr);
  int outer_w = w.rect.right - w.rect.left;
  int outer_h = w.rect.bottom - w.rect.top;
  // Undecorated windows draw their own frame inside the content.
  int inset_x = g.decorated ? 0 : g.frame;
  int inset_top = g.decorated ? 0 : g.frame + g.caption;
  int inset_bottom = g.decorated ? 0 : g.frame;
  ContentLayout l;
  // A window rectangle may be empty, but the surface and the native window are made from this
  // size, so it stays at least one pixel each way.
  l.content.cx = std::max(1, g.decorated ? outer_w - 2 * g.frame : outer_w);
  l.content.cy = std::max(1, g.decorated ? outer_h - 2 * g.frame - g.caption : outer_h);
  if (g.menu > 0) {
    l.menu_bar = {inset_x, inset_top, std::max(inset_x, int(l.content.cx) - inset_x),
                  std::min(int(l.content.cy), inset_top + g.menu)};
  }
  l.client_edge.left = inset_x;
  // The clamps here and below keep right >= left and bottom >= top when the window is too small
  // for its menu and edges; the client area then shrinks to nothing instead of turning inside out.
  l.client_edge.top = std::min(int(l.content.cy), inset_top + g.menu);
  l.client_edge.right = std::max(l.client_edge.left, int(l.content.cx) - inset_x);
  l.client_edge.bottom = std::max(l.client_edge.top, int(l.content.cy) - inset_bottom);
  l.client.left = std::min(l.client_edge.left + g.edge, l.client_edge.right);
  l.client.top = std::min(l.client_edge.top + g.edge, l.client_edge.bottom);
  l.client.right = std::max(l.client.left, l.client_edge.right - g.edge);
  l.client.bottom = std::max(l.client.top, l.client_edge.bottom - g.edge);
  return l;
}

// Gives the screen position of the content's corner, the origin for ComputeLayout's rectangles. A
// decorated window at (100, 50) with a frame of 4 and a caption of 20 has it at (104, 74).
POINT ContentOrigin(const Window& w) {
  FrameGeometry g = ComputeFrameGeometry(w.style, w.ex_style, w.menu != nullptr);
  if (!g.decorated) return {w.rect.left, w.rect.top};
  return {w.rect.left + g.frame, w.rect.top + g.frame + g.caption};
}

std::optional<ContentLayout> LayoutOf(HWND hWnd) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return std::nullopt;
  return ComputeLayout(*w);
}

void SetCreationHook(CreationHook hook) { session().creation_hook = std::move(hook); }

std::size_t LiveWindowCount() { return session().windows.live(); }

namespace {

// Releases what a window holds once it is gone from the table.
void Dispose(std::unique_ptr<Window> w) {
  if (w == nullptr) return;
  // The menu belongs to the window by now and goes with it.
  if (w->menu != nullptr) ::DestroyMenu(w->menu);
  w->surface.reset();  // DCs still held on it draw nothing from now on
  if (w->native != 0) native::DestroyNativeWindow(w->native);
}

// Resizes the native window and its surface to the window rectangle, and marks it all invalid.
void ApplyGeometry(Window& w) {
  ContentLayout l = ComputeLayout(w);
  w.surface->Resize(l.content.cx, l.content.cy);
  native::ResizeNativeWindow(w.native, l.content.cx, l.content.cy);
  InvalidateAll(w, true);
}

}  // namespace

void StopWindows() {
  Session& s = session();
  // Windows still open are destroyed as usual, so that their owners hear of it (a frame
  // deletes itself); whatever is left after that goes without messages.
  for (HWND h : s.windows.Handles()) {
    // An earlier window's handlers may have destroyed this one, so it is looked up again. A window
    // already marked as destroying would be refused by DestroyWindow and is left to the second
    // loop.
    if (WindowOf(h) != nullptr && !WindowOf(h)->destroying) ::DestroyWindow(h);
  }
  for (HWND h : s.windows.Handles()) Dispose(s.windows.Remove(h));
  // Clearing comes last, since the handlers run above may still have posted messages or changed
  // the session. The creation hook and the cascade counter are not reset here.
  s.posted.clear();
  s.input.clear();
  s.quit = false;
  s.quit_code = 0;
  s.active = nullptr;
  s.capture = nullptr;
  std::memset(s.keys, 0, sizeof s.keys);
}

}  // namespace wevo::user

using wevo::user::kMaxWindowSize;
using wevo::user::session;
using wevo::user::Window;
using wevo::user::WindowOf;

// Builds the window outside the table, where an early return frees the Window object, then adds it
// and sends WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE. Any of these handlers may destroy the
// window, so from there on it is reached through its handle.
HWND CreateWindowEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                    HINSTANCE hInstance, LPVOID lpParam) {
  auto& s = session();
  const WNDCLASS* wc = wevo::user::FindClass(lpClassName);
  if (wc == nullptr || !wevo::user::Started() || (dwStyle & WS_CHILD)) return nullptr;
  // The parent is checked and passed on in CREATESTRUCT, but not stored in the window.
  if (hWndParent != nullptr && WindowOf(hWndParent) == nullptr) return nullptr;
  if (hMenu != nullptr && !::IsMenu(hMenu)) return nullptr;

  auto w = std::make_unique<Window>();
  w->class_name = wc->lpszClassName;
  w->class_style = wc->style;
  // The window has its own copy of the procedure, so SetWindowLongPtr replaces it for this window
  // and leaves the class alone.
  w->proc = wc->lpfnWndProc;
  w->background = wc->hbrBackground;
  w->icon = wc->hIcon;
  w->instance = hInstance;
  // Visibility lives in w->visible, which ShowWindow changes; GetWindowLongPtr puts the bit back
  // into the style it reports.
  w->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
  w->ex_style = dwExStyle;
  if (!(dwStyle & WS_POPUP)) {
    // Overlapped windows always have a caption and border.
    w->style |= WS_CAPTION | WS_CLIPSIBLINGS;
    w->ex_style |= WS_EX_WINDOWEDGE;
  }
  w->title = lpWindowName != nullptr ? lpWindowName : "";
  w->menu = hMenu;

  // The position: CW_USEDEFAULT lets the system cascade new windows.
  int cascade = 26 * (s.windows_created % 8);
  // A default x decides y as well, whatever the caller gave for it.
  if (x == CW_USEDEFAULT) {
    x = 80 + cascade;
    y = 60 + cascade;
    // A default width replaces the height too: a screen of 1920 by 1080 gives 1440 by 810.
    if (nWidth == CW_USEDEFAULT) {
      SIZE screen = wevo::user::ScreenSize();
      nWidth = screen.cx * 3 / 4;
      nHeight = screen.cy * 3 / 4;
    }
  } else if (y == CW_USEDEFAULT) {
    y = 60 + cascade;
  }
  // A default size left over here, such as one given with an explicit x, becomes 0.
  if (nWidth == CW_USEDEFAULT) nWidth = 0;
  if (nHeight == CW_USEDEFAULT) nHeight = 0;
  nWidth = std::clamp(nWidth, 0, kMaxWindowSize);
  nHeight = std::clamp(nHeight, 0, kMaxWindowSize);
  // WM_MOVE packs each coordinate into 16 bits, so the position is kept within that signed range.
  x = std::clamp(x, -0x7FFF, 0x7FFF);
  y = std::clamp(y, -0x7FFF, 0x7FFF);
  w->rect = {x, y, x + nWidth, y + nHeight};

  wevo::user::ContentLayout layout = wevo::user::ComputeLayout(*w);
  std::string error;
  w->surface = wevo::gdi::WindowSurface::Create(layout.content.cx, layout.content.cy);
  if (w->surface == nullptr) return nullptr;
  w->native = wevo::user::native::CreateNativeWindow(layout.content.cx, layout.content.cy,
                                                      w->title, &error);
  if (w->native == 0) return nullptr;
  if (w->icon != nullptr) {
    if (const auto* images = wevo::user::IconImages(w->icon)) {
      wevo::user::native::SetNativeIcon(w->native, *images);
    }
  }
  // The table takes over the unique_ptr, so the plain pointer is kept for the steps before the
  // first message.
  Window* raw = w.get();
  HWND hwnd = s.windows.Add(std::move(w));
  if (hwnd == nullptr) return nullptr;
  raw->hwnd = hwnd;
  // Counted once the table has accepted the window, so earlier failures do not shift the cascade.
  ++s.windows_created;
  wevo::user::InvalidateAll(*raw, true);

  // The hook runs before WM_NCCREATE, so it knows the handle before the window's procedure gets
  // its first message from here.
  if (s.creation_hook) s.creation_hook(hwnd);

  // The fields run in the reverse order of the parameters, with height before width and y before
  // x. Position and size are the adjusted ones, while the styles are the caller's own, without the
  // bits added above.
  CREATESTRUCT cs{lpParam,
                  hInstance,
                  hMenu,
                  hWndParent,
                  nHeight,
                  nWidth,
                  y,
                  x,
                  static_cast<LONG>(dwStyle),
                  lpWindowName,
                  lpClassName,
                  dwExStyle};
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // Only WM_NCDESTROY follows a refused WM_NCCREATE.
    if (WindowOf(hwnd) != nullptr) {
      // With this set, a DestroyWindow call from the WM_NCDESTROY handler returns FALSE instead of
      // starting a second teardown.
      WindowOf(hwnd)->destroying = true;
      SendMessage(hwnd, WM_NCDESTROY, 0, 0);
      wevo::user::PurgeMessagesOf(hwnd);
      wevo::user::Dispose(s.windows.Remove(hwnd));
    }
    return nullptr;
  }
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    // The window accepted WM_NCCREATE, so it gets the full sequence with WM_DESTROY. If its
    // handler has destroyed it already, this call does nothing.
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (Window* now = WindowOf(hwnd)) {
    RECT client{};
    GetClientRect(hwnd, &client);
    SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    if (WindowOf(hwnd) != nullptr) {
      // The rectangle is read after WM_SIZE has been handled, so a move made by that handler is
      // reported with its new position.
      SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(now->rect.left, now->rect.top));
    }
  }
  if (WindowOf(hwnd) == nullptr) return nullptr;
  // Showing comes last, so the procedure has seen its creation messages before WM_SHOWWINDOW. That
  // handler may destroy the window too, hence the final lookup.
  if (dwStyle & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return WindowOf(hwnd) != nullptr ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hWnd) {
  auto& s = session();
  Window* w = WindowOf(hWnd);
  if (w == nullptr || w->destroying) return FALSE;
  // Set before any message goes out: a nested DestroyWindow returns FALSE, and ShowWindow refuses
  // to bring the window back.
  w->destroying = true;
  w->visible = false;
  if (w->native_visible) {
    w->native_visible = false;
    wevo::user::native::ShowNativeWindow(w->native, false);
  }
  if (s.capture == hWnd) s.capture = nullptr;
  // The window is still in the table during both messages, so the handlers can go on using its
  // handle.
  SendMessage(hWnd, WM_DESTROY, 0, 0);
  SendMessage(hWnd, WM_NCDESTROY, 0, 0);
  if (s.active == hWnd) s.active = nullptr;
  // Purging after the last message also catches what the handlers posted to the window while it
  // was going away.
  wevo::user::PurgeMessagesOf(hWnd);
  wevo::user::Dispose(s.windows.Remove(hWnd));
  return TRUE;
}

BOOL IsWindow(HWND hWnd) { return WindowOf(hWnd) != nullptr; }

BOOL IsWindowVisible(HWND hWnd) {
  Window* w = WindowOf(hWnd);
  return w != nullptr && w->visible;
}

// Every command but SW_HIDE counts as showing. The result is the earlier visibility, not success.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return FALSE;
  BOOL was_visible = w->visible;
  bool show = nCmdShow != SW_HIDE;
  // No change means no message, and a window being destroyed can be hidden but not shown.
  if (show == static_cast<bool>(was_visible) || (show && w->destroying)) return was_visible;
  SendMessage(hWnd, WM_SHOWWINDOW, show, 0);
  w = WindowOf(hWnd);
  if (w == nullptr) return was_visible;
  w->visible = show;
  // Hiding takes the native window down at once. Showing marks the window visible, active and
  // invalid, and does not touch the native window here.
  if (!show && w->native_visible) {
    w->native_visible = false;
    wevo::user::native::ShowNativeWindow(w->native, false);
  }
  if (show) {
    session().active = hWnd;
    wevo::user::InvalidateAll(*w, true);
  } else if (session().active == hWnd) {
    session().active = nullptr;
  }
  return was_visible;
}

// The second handle, which would give the place in the stacking order, is ignored. Messages go out
// for real changes alone, so setting the same rectangle again sends nothing.
BOOL SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return FALSE;
  RECT r = w->rect;
  if (!(uFlags & SWP_NOMOVE)) {
    X = std::clamp(X, -0x7FFF, 0x7FFF);
    Y = std::clamp(Y, -0x7FFF, 0x7FFF);
    // A move carries the current size along, so that it does not count as a resize.
    r = {X, Y, X + (r.right - r.left), Y + (r.bottom - r.top)};
  }
  if (!(uFlags & SWP_NOSIZE)) {
    // Measured from r.left, which already includes the move above.
    r.right = r.left + std::clamp(cx, 0, kMaxWindowSize);
    r.bottom = r.top + std::clamp(cy, 0, kMaxWindowSize);
  }
  bool moved = r.left != w->rect.left || r.top != w->rect.top;
  bool sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
               (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
  // Stored before ApplyGeometry and GetClientRect, which both compute from w->rect.
  w->rect = r;
  if (sized) {
    wevo::user::ApplyGeometry(*w);
    RECT client{};
    GetClientRect(hWnd, &client);
    SendMessage(hWnd, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  }
  // The WM_SIZE handler may have destroyed the window, so w is not used from here on; r is a local
  // copy.
  if (moved && WindowOf(hWnd) != nullptr) {
    SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  }
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr || lpRect == nullptr) return FALSE;
  RECT c = wevo::user::ComputeLayout(*w).client;
  *lpRect = {0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr || lpPoint == nullptr) return FALSE;
  POINT o = wevo::user::ContentOrigin(*w);
  RECT c = wevo::user::ComputeLayout(*w).client;
  // The client's offset within the content adds to the content's origin. With an origin of (104,
  // 74) and a client corner at (2, 2), the screen point (150, 100) becomes (44, 24).
  lpPoint->x -= o.x + c.left;
  lpPoint->y -= o.y + c.top;
  return TRUE;
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return 0;
  switch (nIndex) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->ex_style);
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Window* w = WindowOf(hWnd);
  // A window always has a procedure.
  if (w == nullptr || nIndex != GWLP_WNDPROC || dwNewLong == 0) return 0;
  const LONG_PTR previous = reinterpret_cast<LONG_PTR>(w->proc);
  w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
  return previous;
}

LONG GetWindowLong(HWND hWnd, int nIndex) {
  // Narrowing to LONG keeps the 32 style bits; a procedure address needs GetWindowLongPtr where
  // pointers are wider.
  return static_cast<LONG>(GetWindowLongPtr(hWnd, nIndex));
}

HMENU GetMenu(HWND hWnd) {
  Window* w = WindowOf(hWnd);
  return w != nullptr ? w->menu : nullptr;
}
