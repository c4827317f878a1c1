// Drawing the menu bar and its drop-downs in the classic look: a grey bar, the selected title
// in the selection colour, a drop-down with a raised edge, etched separators, greyed items
// embossed. The text is drawn into the window's own pixels (text::Font), so every display shows
// the same menu.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "kernel/trace.h"
#include "menu_draw.h"
#include "text/text.h"

namespace wevo::user {
namespace {

constexpr int kBarPadding = 6;       // each side of a title on the bar
constexpr int kPopupBorder = 3;      // a raised edge two pixels wide, then a row of menu colour
constexpr int kItemHeight = 18;      // a drop-down item; as high as a bar title
constexpr int kSeparatorHeight = 8;  // an etched line in the middle
constexpr int kTextLeft = 15;        // room for a check mark, from the item's left
constexpr int kTextRight = 18;       // room after the longest text

// COLORREF (0x00BBGGRR) to the surface's 0x00RRGGBB.
std::uint32_t SurfaceColour(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

int LabelWidth(const std::string& label) {
  const text::Font* font = MenuFont();
  return font != nullptr ? font->Measure(text::StripMnemonic(label).text) : 0;
}

bool Greyed(const MenuItemInfo& item) { return (item.flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// A surface DC that draws in content coordinates.
class ContentDC {
 public:
  explicit ContentDC(Window& w)
      : dc_(w.surface->CreateDC({0, 0}, {0, 0, w.surface->width(), w.surface->height()})) {}
  ~ContentDC() {
    if (dc_ != nullptr) ::DeleteDC(dc_);
  }
  ContentDC(const ContentDC&) = delete;
  ContentDC& operator=(const ContentDC&) = delete;

  void Fill(const RECT& r, int sys_color) const {
    if (dc_ != nullptr && !IsRectEmpty(&r)) ::FillRect(dc_, &r, GetSysColorBrush(sys_color));
  }

 private:
  HDC dc_;
};

// A label with its mnemonic underlined, the top of its line at (x, y), clipped to `clip`.
void DrawLabel(Window& w, int x, int y, const std::string& label, int sys_color, const RECT& clip) {
  const text::Font* font = MenuFont();
  if (font == nullptr || IsRectEmpty(&clip)) return;
  font->DrawLabel(w.surface->Pixels(), x, y, label, SurfaceColour(GetSysColor(sys_color)),
                  ToRect(clip));
  w.surface->AddDamage(clip);
}

// A label centred vertically in `box`, starting `indent` pixels in. Greyed text is embossed
// (a white copy one pixel down and right) unless it sits on the selection colour.
void DrawItemText(Window& w, const RECT& box, int indent, const std::string& label, bool greyed,
                  bool selected) {
  const text::Font* font = MenuFont();
  if (font == nullptr) return;
  const text::Metrics& m = font->metrics();
  int x = box.left + indent;
  int y = box.top + (box.bottom - box.top - (m.ascent + m.descent)) / 2;
  if (greyed) {
    if (!selected) DrawLabel(w, x + 1, y + 1, label, COLOR_BTNHIGHLIGHT, box);
    DrawLabel(w, x, y, label, COLOR_GRAYTEXT, box);
  } else {
    DrawLabel(w, x, y, label, selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT, box);
  }
}

// The classic raised edge just inside `r`: light and white above and left, grey and black
// below and right.
void DrawRaisedEdge(const ContentDC& dc, const RECT& r) {
  int l = r.left, t = r.top, rt = r.right, b = r.bottom;
  dc.Fill({l, t, rt - 1, t + 1}, COLOR_3DLIGHT);
  dc.Fill({l, t, l + 1, b - 1}, COLOR_3DLIGHT);
  dc.Fill({l, b - 1, rt, b}, COLOR_3DDKSHADOW);
  dc.Fill({rt - 1, t, rt, b}, COLOR_3DDKSHADOW);
  dc.Fill({l + 1, t + 1, rt - 2, t + 2}, COLOR_BTNHIGHLIGHT);
  dc.Fill({l + 1, t + 1, l + 2, b - 2}, COLOR_BTNHIGHLIGHT);
  dc.Fill({l + 1, b - 2, rt - 1, b - 1}, COLOR_BTNSHADOW);
  dc.Fill({rt - 2, t + 1, rt - 1, b - 1}, COLOR_BTNSHADOW);
}

}  // namespace

const text::Font* MenuFont() {
  // The DejaVu Sans built into the program, opened once, where the menus first need it.
  static const std::unique_ptr<text::Font> font = [] {
    TRACE_SPAN("menu_font");
    std::string error;
    std::unique_ptr<text::Font> found = text::Font::OpenUi(&error);
    if (found == nullptr) std::fprintf(stderr, "wevo: menus without text: %s\n", error.c_str());
    return found;
  }();
  return font.get();
}

std::vector<RECT> BarItemRects(const Window& w) {
  std::vector<RECT> rects;
  const auto* items = MenuItems(w.menu);
  if (items == nullptr) return rects;
  RECT bar = ComputeLayout(w).menu_bar;
  int x = bar.left;
  for (const auto& item : *items) {
    int width = LabelWidth(item.text) + 2 * kBarPadding;
    RECT r{x, bar.top, x + width, bar.bottom - 1};  // the bar's last row is a line below
    if (r.right > bar.right || IsRectEmpty(&r)) r = RECT{0, 0, 0, 0};
    rects.push_back(r);
    x += width;
  }
  return rects;
}

int BarItemAt(const Window& w, POINT content) {
  std::vector<RECT> rects = BarItemRects(w);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (PtInRect(&rects[i], content)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<PopupLayout> ComputePopup(const Window& w, int bar_item) {
  const auto* bar_items = MenuItems(w.menu);
  if (bar_items == nullptr || bar_item < 0 ||
      static_cast<std::size_t>(bar_item) >= bar_items->size()) {
    return std::nullopt;
  }
  const auto* items = MenuItems((*bar_items)[static_cast<std::size_t>(bar_item)].popup);
  std::vector<RECT> titles = BarItemRects(w);
  RECT title = titles[static_cast<std::size_t>(bar_item)];
  if (items == nullptr || IsRectEmpty(&title)) return std::nullopt;

  int text_width = 0;
  int height = 2 * kPopupBorder;
  for (const auto& item : *items) {
    if (item.flags & MF_SEPARATOR) {
      height += kSeparatorHeight;
    } else {
      text_width = std::max(text_width, LabelWidth(item.text));
      height += kItemHeight;
    }
  }
  int width = std::max<int>(2 * kPopupBorder + kTextLeft + text_width + kTextRight,
                            title.right - title.left);
  ContentLayout layout = ComputeLayout(w);
  // Below its title, moved left where the window would cut it off on the right.
  int left = title.left;
  if (left + width > layout.content.cx) left = std::max(0, int(layout.content.cx) - width);
  int top = layout.menu_bar.bottom;

  PopupLayout g;
  g.frame = {left, top, left + width, top + height};
  int y = top + kPopupBorder;
  for (const auto& item : *items) {
    int h = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    g.items.push_back({left + kPopupBorder, y, left + width - kPopupBorder, y + h});
    y += h;
  }
  return g;
}

int PopupItemAt(const PopupLayout& popup, POINT content) {
  for (std::size_t i = 0; i < popup.items.size(); ++i) {
    if (PtInRect(&popup.items[i], content)) return static_cast<int>(i);
  }
  return -1;
}

void DrawBar(Window& w, int hot_item) {
  ContentLayout layout = ComputeLayout(w);
  if (IsRectEmpty(&layout.menu_bar)) return;
  ContentDC dc(w);
  dc.Fill(layout.menu_bar, COLOR_MENU);
  const auto* items = MenuItems(w.menu);
  if (items == nullptr) return;
  std::vector<RECT> rects = BarItemRects(w);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (IsRectEmpty(&rects[i])) continue;
    bool hot = static_cast<int>(i) == hot_item;
    if (hot) dc.Fill(rects[i], COLOR_HIGHLIGHT);
    DrawItemText(w, rects[i], kBarPadding, (*items)[i].text, Greyed((*items)[i]), hot);
  }
}

void DrawPopup(Window& w, HMENU popup_menu, const PopupLayout& geometry, int hot_item) {
  const auto* items = MenuItems(popup_menu);
  if (items == nullptr) return;
  ContentDC dc(w);
  dc.Fill(geometry.frame, COLOR_MENU);
  DrawRaisedEdge(dc, geometry.frame);
  std::size_t n = std::min(items->size(), geometry.items.size());
  for (std::size_t i = 0; i < n; ++i) {
    const MenuItemInfo& item = (*items)[i];
    const RECT& r = geometry.items[i];
    if (item.flags & MF_SEPARATOR) {
      int y = r.top + (r.bottom - r.top) / 2 - 1;
      dc.Fill({r.left + 1, y, r.right - 1, y + 1}, COLOR_BTNSHADOW);
      dc.Fill({r.left + 1, y + 1, r.right - 1, y + 2}, COLOR_BTNHIGHLIGHT);
      continue;
    }
    bool hot = static_cast<int>(i) == hot_item;
    if (hot) dc.Fill(r, COLOR_HIGHLIGHT);
    DrawItemText(w, r, kTextLeft, item.text, Greyed(item), hot);
  }
}

std::vector<RECT> MenuBarItemRects(HWND hWnd) {
  Window* w = WindowOf(hWnd);
  return w != nullptr ? BarItemRects(*w) : std::vector<RECT>{};
}

std::optional<PopupLayout> MenuPopupLayout(HWND hWnd, int bar_item) {
  Window* w = WindowOf(hWnd);
  return w != nullptr ? ComputePopup(*w, bar_item) : std::nullopt;
}

}  // namespace wevo::user
