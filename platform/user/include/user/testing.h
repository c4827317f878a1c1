// The windowing layer seen from outside, for tests and the scene recorder: where a window's
// parts and its menus lie, what the menu loop shows, what is still alive, the help requests,
// and the decoders of resource data. Not for the program or the class library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "user/class_library.h"
#include "user/user.h"

namespace wevo::user {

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

// ---- What is alive -------------------------------------------------------------------------
std::size_t LiveWindowCount();
std::size_t LiveMenuCount();
std::size_t LiveIconCount();

// ---- Help ----------------------------------------------------------------------------------
struct HelpRequest {
  HWND window = nullptr;
  std::string file;
  UINT command = 0;
  DWORD_PTR data = 0;
};
// Every WinHelp call since Start, oldest first.
const std::vector<HelpRequest>& HelpRequests();

// ---- Resource data -------------------------------------------------------------------------
// Resources keep their strings as little-endian UTF-16 ended by a zero unit.
struct Utf16Text {
  std::string utf8;          // surrogate pairs joined; an unpaired surrogate becomes U+FFFD
  std::size_t bytes = 0;     // what was read, the terminator included
  bool terminated = false;   // a zero unit was found before the end
};
// Decodes from the start of `bytes` up to the first zero unit, or to the last whole unit.
Utf16Text DecodeUtf16Le(std::span<const BYTE> bytes);

// A value of a version block (VS_VERSIONINFO, as stored in the RT_VERSION resource): "\\" for
// the VS_FIXEDFILEINFO, "\\StringFileInfo\\041104B0\\ProductName" for a string (its UTF-16
// code units, NUL included), "\\VarFileInfo\\Translation"; keys compare without case. The
// value lies inside the block; nullopt when there is none or the block is malformed.
std::optional<std::span<const BYTE>> QueryVersionValue(std::span<const BYTE> block,
                                                       const std::string& path);

// Parses a standard menu template (version 0 header, then items: WORD flags, WORD id unless
// MF_POPUP, NUL-terminated UTF-16LE text; MF_END closes a level). Null when it is malformed.
HMENU LoadMenuFromTemplate(std::span<const BYTE> data);
bool IsPopupMenu(HMENU hMenu);

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, rows top-down
};
// One icon image resource (BITMAPINFOHEADER with doubled height, colour table, colour rows,
// AND mask); nullopt when it is malformed or not of 16 colours (4 bits).
std::optional<IconImage> DecodeIconImage(std::span<const BYTE> data);
const std::vector<IconImage>* IconImages(HICON hIcon);

}  // namespace wevo::user
