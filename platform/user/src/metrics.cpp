// System metrics: one classic set of values, and the window-rectangle arithmetic built on them.
// The menu bar is SM_CYMENU = SM_CYMENUSIZE + 1 high (its buttons plus the line below them);
// the caption is SM_CYCAPTION, a caption button's height and a border.
#include "internal.h"
#include "user/user.h"

namespace wevo::user {
namespace {

constexpr int kBorder = 1;
constexpr int kFixedFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kEdge = 2;
constexpr int kCaptionButton = 18;
constexpr int kMenuButton = 18;

}  // namespace

FrameGeometry ComputeFrameGeometry(DWORD style, DWORD ex_style, bool has_menu) {
  FrameGeometry g{};
  if (style & WS_THICKFRAME) {
    g.frame = kSizingFrame;
  } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    g.frame = kFixedFrame;
  } else if (style & WS_BORDER) {
    g.frame = kBorder;
  }
  g.caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  g.menu = has_menu ? GetSystemMetrics(SM_CYMENU) : 0;
  if (ex_style & WS_EX_CLIENTEDGE) g.edge += kEdge;
  if (ex_style & WS_EX_STATICEDGE) g.edge += kBorder;
  // The window system draws the caption and the frame around what it shows of a window with a
  // caption; without one, the whole window rectangle is ours.
  g.decorated = (style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD);
  return g;
}

}  // namespace wevo::user

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CYCAPTION:
      return wevo::user::kCaptionButton + wevo::user::kBorder;
    case SM_CYMENU:
      return wevo::user::kMenuButton + 1;
    case SM_CYMENUSIZE:
      return wevo::user::kMenuButton;
    default:
      return 0;
  }
}

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (lpRect == nullptr) return FALSE;
  // Overlapped windows always get a caption, as CreateWindowEx gives them one.
  if (!(dwStyle & (WS_POPUP | WS_CHILD))) dwStyle |= WS_CAPTION;
  auto g = wevo::user::ComputeFrameGeometry(dwStyle, dwExStyle, bMenu != FALSE);
  int side = g.frame + g.edge;
  lpRect->left -= side;
  lpRect->right += side;
  lpRect->top -= side + g.caption + g.menu;
  lpRect->bottom += side;
  return TRUE;
}
