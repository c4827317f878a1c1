// The windowing layer's own interface, below the C API: for the class library, the menu loop,
// the program's entry and the tests. Not part of what the program calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "user/user.h"

namespace wevo::display {
class Display;
}

namespace wevo::user {

// ---- Session ------------------------------------------------------------------------------
// The windowing layer runs on one display at a time. Start installs the display's clock as the
// tick count; Stop destroys every window that is left (without messages), every menu and icon,
// empties the queue and lets go of the display.
void Start(std::shared_ptr<display::Display> display);
void Stop();
bool Started();
display::Display* CurrentDisplay();
SIZE ScreenSize();

// ---- Window geometry -----------------------------------------------------------------------
// The parts of a window's frame, in pixels. `decorated` windows have their caption and outer
// frame drawn by the window system; what we draw (the native window's content) is the window
// rectangle less those: menu bar, client edge and client area.
struct FrameGeometry {
  int frame = 0;
  int caption = 0;
  int menu = 0;
  int edge = 0;
  bool decorated = false;
};
FrameGeometry ComputeFrameGeometry(DWORD style, DWORD ex_style, bool has_menu);

// Where the parts of a live window lie in its native content, in content coordinates.
struct ContentLayout {
  SIZE content{};      // the native window's size
  RECT menu_bar{};     // empty without a menu
  RECT client{};       // the client area
  RECT client_edge{};  // the client area with its edge around it
};
std::optional<ContentLayout> LayoutOf(HWND hWnd);

// ---- Window creation hook ------------------------------------------------------------------
// Called once for every window as soon as its handle exists, before any message reaches it.
// The class library uses it to attach its window object and install its window procedure.
using CreationHook = std::function<void(HWND)>;
void SetCreationHook(CreationHook hook);

// ---- Painting the frame --------------------------------------------------------------------
// Paints the menu bar of a window into a DC whose origin is the bar's top-left corner, in place
// of the built-in bar (titles in the menu font, the one the menu loop tracks selected). An empty
// function brings the built-in one back.
using MenuBarPainter = std::function<void(HWND, HDC, const RECT& bar)>;
void SetMenuBarPainter(MenuBarPainter painter);
// The modal menu loop, run from DefWindowProc for SC_KEYMENU (lParam: the mnemonic character,
// or 0) and SC_MOUSEMENU (lParam: the screen point) on a window with a menu. SetMenuLoop puts
// another in place of the built-in TrackMenuBar (tests); an empty function brings it back.
using MenuLoop = std::function<void(HWND, UINT command, LPARAM)>;
void SetMenuLoop(MenuLoop loop);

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

// Where a window's menu lies, in the coordinates of its native content.
std::vector<RECT> MenuBarItemRects(HWND hWnd);  // one per bar item; empty when it does not fit
struct PopupLayout {
  RECT frame{};             // the whole drop-down, its border included
  std::vector<RECT> items;  // one per item, separators included
};
// The drop-down of a bar item as it shows when open; nullopt when there is none.
std::optional<PopupLayout> MenuPopupLayout(HWND hWnd, int bar_item);

// What the running menu loop shows; nullopt when no menu is open.
struct MenuTrackingState {
  HWND window = nullptr;
  int bar_item = -1;  // the selected title
  bool open = false;  // its drop-down shows
  int item = -1;      // the highlighted drop-down item, -1 for none
};
std::optional<MenuTrackingState> CurrentMenuTracking();
// A DC on the native content (origin at its top-left, no clipping but the surface's).
HDC GetContentDC(HWND hWnd);

// ---- Counting, for tests and the way out ----------------------------------------------------
std::size_t LiveWindowCount();
std::size_t LiveMenuCount();
std::size_t LiveIconCount();
std::size_t WindowsOfClass(LPCTSTR class_name);
const WNDCLASS* FindClass(LPCTSTR name);
// Presents what was drawn into windows since the last present, first showing on the window
// system the windows made visible since (the queue does this itself before it looks for
// messages).
// True when it presented anything.
bool PresentDamage();

// ---- Help ----------------------------------------------------------------------------------
struct HelpRequest {
  HWND window = nullptr;
  std::string file;
  UINT command = 0;
  DWORD_PTR data = 0;
};
// Every WinHelp call since Start, oldest first.
const std::vector<HelpRequest>& HelpRequests();

// ---- Resource text -------------------------------------------------------------------------
// Resources keep their strings as little-endian UTF-16 ended by a zero unit.
struct Utf16Text {
  std::string utf8;          // surrogate pairs joined; an unpaired surrogate becomes U+FFFD
  std::size_t bytes = 0;     // what was read, the terminator included
  bool terminated = false;   // a zero unit was found before the end
};
// Decodes from the start of `bytes` up to the first zero unit, or to the last whole unit.
Utf16Text DecodeUtf16Le(std::span<const BYTE> bytes);

// ---- Version block -------------------------------------------------------------------------
// The program's version resource (RT_VERSION 1), empty when there is none.
std::span<const BYTE> VersionResource();
// A string of the first string table of the program's version block, as UTF-8; empty when
// missing.
std::string VersionString(const std::string& key);
// The product version of the block's fixed part as "a.b.c.d"; empty when there is none.
std::string VersionNumber();
std::optional<std::span<const BYTE>> QueryVersionValue(std::span<const BYTE> block,
                                                       const std::string& path);

// ---- Menus as data -------------------------------------------------------------------------
inline constexpr int kMaxMenuDepth = 8;

struct MenuItemInfo {
  UINT flags = 0;         // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_HILITE
  UINT id = 0;            // command; 0 for a separator, 0xFFFFFFFF for a pop-up
  HMENU popup = nullptr;  // the pop-up an item opens
  std::string text;       // UTF-8, with its '&' mnemonic marks
};
// Parses a standard menu template (version 0 header, then items: WORD flags, WORD id unless
// MF_POPUP, NUL-terminated UTF-16LE text; MF_END closes a level). Null when it is malformed.
HMENU LoadMenuFromTemplate(std::span<const BYTE> data);
const std::vector<MenuItemInfo>* MenuItems(HMENU hMenu);
bool IsPopupMenu(HMENU hMenu);
BOOL SetMenuItemHilite(HMENU hMenu, UINT nPos, BOOL bHilite);

// ---- Icons ---------------------------------------------------------------------------------
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, rows top-down
};
// One icon image resource (BITMAPINFOHEADER with doubled height, colour table, colour rows,
// AND mask); nullopt when it is malformed or of a kind not supported.
std::optional<IconImage> DecodeIconImage(std::span<const BYTE> data);
const std::vector<IconImage>* IconImages(HICON hIcon);

}  // namespace wevo::user
