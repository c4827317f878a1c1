// Painting: DCs on a window's surface, the update region, WM_PAINT's BeginPaint/EndPaint, and
// the frame parts that we draw ourselves (menu bar and client edge).
#include <algorithm>
#include <array>
#include <new>
#include <span>

#include "gdi/testing.h"
#include "kernel/trace.h"
#include "menu_draw.h"
#include "state.h"

namespace wevo::user {
namespace {

// Only the size is taken from the layout; the corner moves to zero. A client part at {2, 21, 302,
// 221} of the content gives {0, 0, 300, 200}.
RECT ClientBounds(const Window& w) {
  RECT c = ComputeLayout(w).client;
  return {0, 0, c.right - c.left, c.bottom - c.top};
}

// Without memory to remember it, the DC is deleted and none is handed out.
HDC HandOut(HDC dc) {
  if (dc == nullptr) return nullptr;
  try {
    // The list is what TakeBack looks in and what ReleaseAllDCs empties, so a DC that is not on it
    // could not be released through either.
    session().dcs.push_back(dc);
  } catch (const std::bad_alloc&) {
    ::DeleteDC(dc);
    return nullptr;
  }
  return dc;
}

// Deletes a DC only if it is on the list. A second release, an unknown handle or the null DC of a
// failed BeginPaint is not found, and nothing is deleted.
bool TakeBack(HDC dc) {
  auto& dcs = session().dcs;
  auto it = std::find(dcs.begin(), dcs.end(), dc);
  if (it == dcs.end()) return false;
  dcs.erase(it);
  ::DeleteDC(dc);
  return true;
}

void FillSolid(HDC dc, const RECT& r, int sys_color) {
  HBRUSH brush = GetSysColorBrush(sys_color);
  FillRect(dc, &r, brush);
}

// A sunken edge two pixels wide just inside `r`.
void DrawSunkenEdge(HDC dc, const RECT& r) {
  // Two rings, each taking a pixel from both sides, need at least four pixels each way.
  if (r.right - r.left < 4 || r.bottom - r.top < 4) return;
  // Outer ring. The dark strips stop a pixel short, so the light ones own the top-right and
  // bottom-left corners: in {0, 0, 10, 10} the top strip covers x 0 to 8 and the right strip all
  // of x 9.
  FillSolid(dc, {r.left, r.top, r.right - 1, r.top + 1}, COLOR_BTNSHADOW);
  FillSolid(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, COLOR_BTNSHADOW);
  FillSolid(dc, {r.left, r.bottom - 1, r.right, r.bottom}, COLOR_BTNHIGHLIGHT);
  FillSolid(dc, {r.right - 1, r.top, r.right, r.bottom}, COLOR_BTNHIGHLIGHT);
  // Inner ring, one pixel further in, with the corners shared out in the same way.
  FillSolid(dc, {r.left + 1, r.top + 1, r.right - 2, r.top + 2}, COLOR_3DDKSHADOW);
  FillSolid(dc, {r.left + 1, r.top + 1, r.left + 2, r.bottom - 2}, COLOR_3DDKSHADOW);
  FillSolid(dc, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, COLOR_3DLIGHT);
  FillSolid(dc, {r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_3DLIGHT);
}

}  // namespace

// Replaces the update region instead of growing it, as nothing can exceed the whole client area.
// An erase already asked for stays asked for, even when `erase` is false.
void InvalidateAll(Window& w, bool erase) {
  w.update = ClientBounds(w);
  if (erase) w.erase = true;
  w.frame_dirty = true;
}

// A dirty frame is enough without any invalid client area: the WM_PAINT that follows lets
// BeginPaint send WM_NCPAINT.
bool NeedsPaint(const Window& w) {
  return w.visible && !w.destroying && (!IsRectEmpty(&w.update) || w.frame_dirty);
}

namespace {
// The menu bar and the client edge, drawn into the surface directly.
void PaintFrameParts(Window& w) {
  ContentLayout l = ComputeLayout(w);
  FrameGeometry g = ComputeFrameGeometry(w.style, w.ex_style, w.menu != nullptr);
  if (!IsRectEmpty(&l.menu_bar)) {
    HDC bar = w.surface->CreateDC({l.menu_bar.left, l.menu_bar.top}, l.menu_bar);
    try {
      DrawBar(w, TrackedBarItem(w.hwnd));
    } catch (...) {
      if (bar != nullptr) ::DeleteDC(bar);
      throw;
    }
    if (bar != nullptr) ::DeleteDC(bar);
  }
  if (g.edge > 0) {
    HDC dc = w.surface->CreateDC({0, 0}, {0, 0, l.content.cx, l.content.cy});
    // Both edge styles together give 3, WS_EX_CLIENTEDGE alone 2; either gets the two-pixel edge.
    // Only WS_EX_STATICEDGE alone, 1, takes the single ring below.
    if (g.edge >= 2) {
      DrawSunkenEdge(dc, l.client_edge);
    } else {
      RECT e = l.client_edge;
      FillSolid(dc, {e.left, e.top, e.right, e.top + 1}, COLOR_BTNSHADOW);
      FillSolid(dc, {e.left, e.top, e.left + 1, e.bottom}, COLOR_BTNSHADOW);
      FillSolid(dc, {e.left, e.bottom - 1, e.right, e.bottom}, COLOR_BTNHIGHLIGHT);
      FillSolid(dc, {e.right - 1, e.top, e.right, e.bottom}, COLOR_BTNHIGHLIGHT);
    }
    if (dc != nullptr) ::DeleteDC(dc);
  }
  DescribeMenuOf(w);
}

}  // namespace

// Drawing is best effort: without memory for a DC or the menu's layout the frame stays as it
// was, and the next WM_NCPAINT draws it again.
void PaintFrame(Window& w) {
  // Cleared before drawing, so that a mark set while the parts are drawn is not lost.
  w.frame_dirty = false;
  try {
    PaintFrameParts(w);
  } catch (const std::bad_alloc&) {
    w.frame_dirty = true;
  }
}

bool PresentDamage() {
  Session& s = session();
  bool presented = false;
  // The callback returns false throughout, so the search never stops early and visits every
  // window.
  s.windows.FindHandle([&presented](HWND h) {
    Window* w = WindowOf(h);
    if (w->visible && !w->native_visible) {
      // Shown now, at its size and with its pixels, rather than when ShowWindow was called.
      w->native_visible = true;
      native::ShowNativeWindow(w->native, true);
    }
    if (!w->surface->HasDamage()) return false;
    // Taken even from a hidden window, whose damage is thereby dropped.
    const gdi::SurfaceDamage damage = w->surface->TakeDamage();
    // A hidden window's pixels are presented whole when it is shown.
    if (!w->visible || IsRectEmpty(&damage.area)) return false;
    std::array<Rect, kMaxDamage> rects;
    std::transform(damage.Rects().begin(), damage.Rects().end(), rects.begin(), ToRect);
    TRACE_SPAN("present");
    session().display->Present(w->native, w->surface->Pixels(), ToRect(damage.area),
                               std::span<const Rect>(rects.data(), damage.count));
    presented = true;
    return false;
  });
  return presented;
}

void ReleaseAllDCs() {
  // The list is detached first, and the clear gives the moved-from vector a known, empty state.
  auto dcs = std::move(session().dcs);
  session().dcs.clear();
  for (HDC dc : dcs) ::DeleteDC(dc);
}

}  // namespace wevo::user

using wevo::user::Window;
using wevo::user::WindowOf;

HDC GetDC(HWND hWnd) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return nullptr;
  if (wevo::gdi::testing::Fails(wevo::gdi::testing::Operation::kGetDc)) return nullptr;
  // The origin puts the DC's (0, 0) at the client corner, and the clip keeps drawing off the menu
  // bar and edge.
  RECT c = wevo::user::ComputeLayout(*w).client;
  return wevo::user::HandOut(w->surface->CreateDC({c.left, c.top}, c));
}

HDC GetWindowDC(HWND hWnd) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return nullptr;
  wevo::user::ContentLayout l = wevo::user::ComputeLayout(*w);
  POINT o = wevo::user::ContentOrigin(*w);
  // The window's corner in content coordinates. With the window at (100, 100) and its content at
  // (104, 123) this is (-4, -23), so a point (4, 23) in the DC lands on the content's first pixel.
  POINT origin{w->rect.left - o.x, w->rect.top - o.y};
  return wevo::user::HandOut(w->surface->CreateDC(origin, {0, 0, l.content.cx, l.content.cy}));
}

int ReleaseDC(HWND, HDC hDC) { return wevo::user::TakeBack(hDC) ? 1 : 0; }

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr || lpPaint == nullptr) return nullptr;
  if (w->frame_dirty) {
    SendMessage(hWnd, WM_NCPAINT, 1, 0);
    // The window procedure may have destroyed the window while handling WM_NCPAINT, so the old
    // pointer cannot be used.
    w = WindowOf(hWnd);
    if (w == nullptr) return nullptr;
  }
  RECT c = wevo::user::ComputeLayout(*w).client;
  const RECT bounds = wevo::user::ClientBounds(*w);
  RECT update;
  // The client area may have shrunk since the region was recorded.
  IntersectRect(&update, &w->update, &bounds);
  bool erase = w->erase;
  // Validated here, before WM_ERASEBKGND is sent, so that whatever the handler invalidates stays
  // for the next WM_PAINT.
  w->update = {0, 0, 0, 0};
  w->erase = false;
  // From client to content coordinates: with the client at (2, 21), an update of {10, 10, 50, 30}
  // clips to {12, 31, 52, 51}.
  RECT clip{c.left + update.left, c.top + update.top, c.left + update.right, c.top + update.bottom};
  HDC dc = wevo::user::HandOut(w->surface->CreateDC({c.left, c.top}, clip));
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = dc;
  lpPaint->rcPaint = update;
  lpPaint->fErase = TRUE;
  if (erase && dc != nullptr) {
    lpPaint->fErase =
        SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  }
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* lpPaint) {
  if (lpPaint == nullptr) return FALSE;
  // Only the DC is given back; BeginPaint has already validated the region.
  wevo::user::TakeBack(lpPaint->hdc);
  return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return FALSE;
  RECT bounds = wevo::user::ClientBounds(*w);
  RECT r = bounds;
  if (lpRect != nullptr) IntersectRect(&r, lpRect, &bounds);
  // Nothing visible to invalidate counts as success, and the erase flag stays as it was.
  if (IsRectEmpty(&r)) return TRUE;
  // One bounding rectangle is kept, not a list: {0, 0, 10, 10} and {90, 90, 100, 100} become {0,
  // 0, 100, 100}.
  UnionRect(&w->update, &w->update, &r);
  if (bErase) w->erase = true;
  return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return FALSE;
  // Calls the window procedure directly, ahead of anything waiting in the queue.
  if (wevo::user::NeedsPaint(*w)) SendMessage(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}
