// The windowing layer's interface between its own files, beside what the class library
// (user/class_library.h) and the tests (user/testing.h) see of it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "user/class_library.h"
#include "user/testing.h"
#include "user/user.h"

namespace wevo::user {

SIZE ScreenSize();

// The program's RECT as the platform's Rect, the same edges: where the window layer hands a
// rectangle to the text or the display.
inline Rect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// ---- The menu bar and its drop-downs --------------------------------------------------------
// The built-in menu loop. It runs inside the dispatch of the message that opened the menu and
// returns when the menu closes: WM_ENTERMENULOOP and WM_INITMENU first, WM_INITMENUPOPUP each
// time a drop-down opens (before it shows), WM_EXITMENULOOP last, then the chosen command is
// posted as WM_COMMAND (wParam: the command, lParam: 0). While it runs it takes the window's
// keyboard and mouse input itself and dispatches every other message; it waits on the display
// without spinning, and nothing else (idle processing included) runs. A close request, the quit
// message, a lost focus or the window going away end it; the close and the quit message are
// then left for the caller's loop. One loop at a time: a request during a loop is ignored.
void TrackMenuBar(HWND hWnd, UINT command, LPARAM lParam);


// ---- Windows and their classes ---------------------------------------------------------------
const WNDCLASS* FindClass(LPCTSTR name);
// Presents what was drawn into windows since the last present, first showing on the window
// system the windows made visible since (the queue does this itself before it looks for
// messages). True when it presented anything.
bool PresentDamage();

// ---- Resources -------------------------------------------------------------------------------
// The bytes of a resource of the module, empty when there is none.
std::span<const BYTE> ResourceBytes(HINSTANCE module, LPCTSTR name, LPCTSTR type);

// ---- Menus as data -------------------------------------------------------------------------
inline constexpr int kMaxMenuDepth = 8;

struct MenuItemInfo {
  UINT flags = 0;         // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_HILITE
  UINT id = 0;            // command; 0 for a separator, 0xFFFFFFFF for a pop-up
  HMENU popup = nullptr;  // the pop-up an item opens
  std::string text;       // UTF-8, with its '&' mnemonic marks
};
const std::vector<MenuItemInfo>* MenuItems(HMENU hMenu);

}  // namespace wevo::user
