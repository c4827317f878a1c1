// Brushes, stock objects and the system colour scheme.
#include <array>
#include <new>

#include "objects.h"

namespace {

// The classic scheme: grey faces, navy captions, white windows.
constexpr std::array<COLORREF, 25> kSysColors = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};

bool KnownSysColor(int index) { return index >= 0 && index < static_cast<int>(kSysColors.size()); }

}  // namespace

DWORD GetSysColor(int nIndex) {
  return KnownSysColor(nIndex) ? kSysColors[static_cast<std::size_t>(nIndex)] : 0;
}

HBRUSH GetSysColorBrush(int nIndex) {
  static const std::array<std::uintptr_t, kSysColors.size()> handles = [] {
    std::array<std::uintptr_t, kSysColors.size()> out{};
    for (std::size_t i = 0; i < kSysColors.size(); ++i) {
      auto brush = std::make_shared<wevo::gdi::Brush>(kSysColors[i], true);
      out[i] = wevo::gdi::Register(brush);
    }
    return out;
  }();
  if (!KnownSysColor(nIndex)) return nullptr;
  return wevo::gdi::ToHandle<HBRUSH>(handles[static_cast<std::size_t>(nIndex)]);
}
