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
// Paints the menu bar of a window into a DC whose origin is the bar's top-left corner. The
// default fills the bar with the menu colour; the menu loop installs the one that draws items.
using MenuBarPainter = std::function<void(HWND, HDC, const RECT& bar)>;
void SetMenuBarPainter(MenuBarPainter painter);
// The modal menu loop, run from DefWindowProc for SC_KEYMENU (lParam: the mnemonic character,
// or 0) and SC_MOUSEMENU (lParam: the screen point) on a window with a menu.
using MenuLoop = std::function<void(HWND, UINT command, LPARAM)>;
void SetMenuLoop(MenuLoop loop);
// A DC on the native content (origin at its top-left, no clipping but the surface's).
HDC GetContentDC(HWND hWnd);

// ---- Counting, for tests and the way out ----------------------------------------------------
std::size_t LiveWindowCount();
std::size_t LiveMenuCount();
std::size_t LiveIconCount();
std::size_t WindowsOfClass(LPCTSTR class_name);
const WNDCLASS* FindClass(LPCTSTR name);
// Presents what was drawn into windows since the last present (the queue does this itself
// before it looks for messages).
void PresentDamage();

// ---- Help ----------------------------------------------------------------------------------
struct HelpRequest {
  HWND window = nullptr;
  std::string file;
  UINT command = 0;
  DWORD_PTR data = 0;
};
// Every WinHelp call since Start, oldest first.
const std::vector<HelpRequest>& HelpRequests();

// ---- Version block -------------------------------------------------------------------------
// The program's version resource (RT_VERSION 1), empty when there is none.
std::span<const BYTE> VersionResource();
// A string of the first string table of the program's version block, as UTF-8; empty when
// missing.
std::string VersionString(const std::string& key);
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
