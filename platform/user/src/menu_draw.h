// The menu bar and its drop-downs on a window's surface: where their parts lie and how they
// look. The menu loop decides what is selected; this draws it.
#pragma once

#include <optional>
#include <vector>

#include "state.h"

namespace wevo::text {
class Font;
}

namespace wevo::user {

// The menus' font, opened once for the process; null (with one line on standard error) when
// no font can be found, in which case the menus work without their text.
const text::Font* MenuFont();

// The bar's items, in content coordinates, one per menu item (empty rectangles for items that
// do not fit on the bar).
std::vector<RECT> BarItemRects(const Window& w);
// The bar item under a content point; -1 for none.
int BarItemAt(const Window& w, POINT content);

// The drop-down of a bar item as it shows below it; nullopt for a bar item without one.
std::optional<PopupLayout> ComputePopup(const Window& w, int bar_item);
// The drop-down item under a content point; -1 for none (the border, or outside).
int PopupItemAt(const PopupLayout& popup, POINT content);

// Draws the bar onto the window's surface, with `hot_item` (or none, -1) shown selected.
void DrawBar(Window& w, int hot_item);
// Draws the drop-down of `popup_menu` at `geometry` onto the window's surface.
void DrawPopup(Window& w, HMENU popup_menu, const PopupLayout& geometry, int hot_item);

// The bar item the running menu loop shows selected on this window; -1 when none.
int TrackedBarItem(HWND hWnd);

// Tells the display what the window's menu shows now: its bar, and while the menu loop runs on
// it, what the loop selects, opens and highlights (display::MenuDescription).
void DescribeMenuOf(Window& w);

}  // namespace wevo::user
