// The default window procedure: what a window does with a message its own procedure leaves.
#include <algorithm>
#include <cstring>

#include "state.h"

namespace wevo::user {
namespace {

// Works from the outside in: a point outside the window rectangle ends at once, then the point is
// made relative to the content origin, since the layout rectangles are in those coordinates. The
// client area is tested before the edge, so only what surrounds it counts as border.
LRESULT HitTest(const Window& w, POINT screen) {
  if (!PtInRect(&w.rect, screen)) return HTNOWHERE;
  POINT origin = ContentOrigin(w);
  POINT p{screen.x - origin.x, screen.y - origin.y};
  ContentLayout l = ComputeLayout(w);
  if (PtInRect(&l.client, p)) return HTCLIENT;
  if (PtInRect(&l.menu_bar, p)) return HTMENU;
  RECT content{0, 0, l.content.cx, l.content.cy};
  if (PtInRect(&content, p) && PtInRect(&l.client_edge, p)) return HTBORDER;
  FrameGeometry g = ComputeFrameGeometry(w.style, w.ex_style, w.menu != nullptr);
  // Above the content, below the outer frame: the caption.
  if (p.y < 0 && screen.y >= w.rect.top + g.frame) return HTCAPTION;
  // With w.rect.top 100 and g.frame 4, screen.y 103 ends here, while 104 is caption if still above
  // the content.
  return HTBORDER;
}

}  // namespace

}  // namespace wevo::user

using wevo::user::Window;
using wevo::user::WindowOf;

// Raw input is turned into commands by sending them back to the same window, so its own procedure
// can step in at each stage. Alt+F4 goes from WM_SYSKEYDOWN to SC_CLOSE to WM_CLOSE to
// DestroyWindow.
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(hWnd);
  if (w == nullptr) return 0;
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    // The empty BeginPaint and EndPaint pair marks the window as painted; without it WM_PAINT
    // would keep coming.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_NCPAINT:
      wevo::user::PaintFrame(*w);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->background;
      // Zero tells the sender that the background was not erased.
      if (brush == nullptr) return 0;
      RECT client{};
      GetClientRect(hWnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_NCHITTEST:
      return wevo::user::HitTest(*w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCLBUTTONDOWN:
      if (wParam == HTMENU) return SendMessage(hWnd, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
      if (wParam == HTCLOSE) return SendMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F1) SendMessage(hWnd, WM_KEYF1, 0, 0);
      return 0;
    // The info lives on this stack frame, so WM_HELP must be sent, not posted.
    case WM_KEYF1: {
      HELPINFO info{};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.hItemHandle = hWnd;
      info.MousePos = wevo::user::session().cursor;
      SendMessage(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      return 0;
    }
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (HIWORD(static_cast<std::uintptr_t>(lParam)) & KF_ALTDOWN)) {
        // Posted, so the close starts only after this key message has been handled.
        PostMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSKEYUP:
      // Alt pressed and released alone, or F10: the keyboard enters the menu bar.
      if (wParam == VK_F10 || (wParam == VK_MENU && wevo::user::session().alt_alone)) {
        // Cleared first, because the send below can run the whole menu loop before it returns.
        wevo::user::session().alt_alone = false;
        return SendMessage(hWnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      // Alt with a letter opens the menu whose mnemonic it is.
      if (wParam != VK_RETURN && wParam != VK_ESCAPE) {
        return SendMessage(hWnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command: 0xF063 is handled as SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          // The window may be gone when this returns, so w is not used afterwards.
          if (!(w->class_style & CS_NOCLOSE)) SendMessage(hWnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_KEYMENU:
        case SC_MOUSEMENU:
          if (w->menu == nullptr) return 0;
          wevo::user::TrackMenuBar(hWnd, static_cast<UINT>(wParam & 0xFFF0), lParam);
          return 0;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

namespace wevo::user {
namespace {
std::vector<HelpRequest>& help_requests() {
  static std::vector<HelpRequest> requests;
  return requests;
}
}  // namespace

const std::vector<HelpRequest>& HelpRequests() { return help_requests(); }
void ForgetHelpRequests() { help_requests().clear(); }

}  // namespace wevo::user

// Only records the request for HelpRequests() and reports failure; a null help name is kept as an
// empty string.
BOOL WinHelp(HWND hWndMain, LPCTSTR lpszHelp, UINT uCommand, DWORD_PTR dwData) {
  wevo::user::help_requests().push_back(
      {hWndMain, lpszHelp != nullptr ? lpszHelp : "", uCommand, dwData});
  return FALSE;
}
