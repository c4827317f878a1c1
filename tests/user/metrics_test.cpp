// System metrics and window-rectangle arithmetic agree with each other.
#include <gtest/gtest.h>

#include "user/testing.h"
#include "user/user.h"

namespace {

// The classic frame widths: a fixed frame, a sizing frame and the client edge.
constexpr int kFixedFrame = 3, kSizingFrame = 4, kEdge = 2;

TEST(MetricsTest, ClassicValuesHangTogether) {
  EXPECT_EQ(GetSystemMetrics(SM_CYMENU), GetSystemMetrics(SM_CYMENUSIZE) + 1);
  EXPECT_EQ(GetSystemMetrics(SM_CYMENUSIZE), 18);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);  // a caption button and a border
  // Others, the frames' among them (SM_CXEDGE 45, SM_CXFIXEDFRAME 7, SM_CXFRAME 32), are 0.
  for (int other : {45, 7, 32, 9999, -1}) EXPECT_EQ(GetSystemMetrics(other), 0) << other;
}

// One side value serves left, right and bottom, since caption and menu add height at the top
// alone.
struct AdjustCase {
  const char* name;
  DWORD style;
  BOOL menu;
  DWORD ex_style;
  int side, top;  // how far the rectangle grows on each side, and at the top
};

TEST(MetricsTest, AdjustWindowRectExGrowsByFrameCaptionMenuAndEdge) {
  const int frame = kFixedFrame, sizing = kSizingFrame, edge = kEdge;
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const int menu = GetSystemMetrics(SM_CYMENU);
  const AdjustCase cases[] = {
      {"system menu alone is overlapped: caption and fixed frame", WS_SYSMENU, FALSE, 0, frame,
       frame + caption},
      {"with the client edge", WS_SYSMENU, FALSE, WS_EX_CLIENTEDGE, frame + edge,
       frame + edge + caption},
      {"with a menu", WS_SYSMENU, TRUE, WS_EX_CLIENTEDGE, frame + edge,
       frame + edge + caption + menu},
      {"sizing frame", WS_OVERLAPPEDWINDOW, FALSE, 0, sizing, sizing + caption},
      {"bare pop-up", WS_POPUP, FALSE, 0, 0, 0},
      {"pop-up with border", WS_POPUP | WS_BORDER, FALSE, 0, 1, 1},
      {"window edge adds nothing", WS_SYSMENU, FALSE, WS_EX_WINDOWEDGE, frame, frame + caption},
  };
  for (const auto& c : cases) {
    RECT r{10, 20, 330, 340};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.ex_style)) << c.name;
    EXPECT_EQ(r.left, 10 - c.side) << c.name;
    EXPECT_EQ(r.right, 330 + c.side) << c.name;
    EXPECT_EQ(r.top, 20 - c.top) << c.name;
    EXPECT_EQ(r.bottom, 340 + c.side) << c.name;
  }
  EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_SYSMENU, FALSE, 0));
}

TEST(MetricsTest, TheProgramsSizingGivesAClientOf320By320) {
  // The frame's sizing: grow the background rectangle without a menu, then add the bar.
  RECT r{0, 0, 320, 320};
  // The menu argument is FALSE, so no bar is included in the result; the next statement makes room
  // for it by extending the bottom edge.
  AdjustWindowRectEx(&r, WS_SYSMENU | WS_CAPTION | WS_CLIPSIBLINGS, FALSE,
                     WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
  r.bottom += GetSystemMetrics(SM_CYMENUSIZE) + 1;
  // The same window with its menu, as the window layer lays it out.
  auto g = wevo::user::ComputeFrameGeometry(WS_SYSMENU | WS_CAPTION, WS_EX_CLIENTEDGE, true);
  // Undoes the growth with the window layer's own numbers: frame and edge count twice, once per
  // side, caption and menu once. Getting 320 back shows that both calculations agree.
  int width = r.right - r.left - 2 * (g.frame + g.edge);
  int height = r.bottom - r.top - 2 * (g.frame + g.edge) - g.caption - g.menu;
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 320);
  EXPECT_TRUE(g.decorated);
}

}  // namespace
