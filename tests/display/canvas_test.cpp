// Where the SDL backend places a window's content in the pixels it was given, and where the
// pointer lands in the content through the same placement.
#include "sdl/canvas.h"

#include <gtest/gtest.h>

namespace wevo::display::sdl {
namespace {

// size_width is the window's width in its own units and pixel_width the pixels behind it. Their
// ratio is the output scale: 324 units on 648 pixels is scale 2.
struct PlaceCase {
  const char* what;
  int zoom, size_width, pixel_width, pixel_height;
  Canvas expected;  // width, height, block, left, top, columns, rows
};

// The block is the number of pixels per content pixel: as large as fits both ways, but no more
// than the zoom times the output scale, and at least 1. For 796 x 573 at zoom 2, the width would
// take 2 but the height only 1, so the block is 1 and the margins are (796 - 324) / 2 = 236 and
// (573 - 343) / 2 = 115. Odd leftovers round down: (731 - 686) / 2 gives 22. Content that does not
// fit even at block 1 starts at 0 and is cut to the pixels there are.
TEST(CanvasTest, ContentGoesWholeAtTheLargestZoomThatFitsCentred) {
  // The content is 324 × 343, as Wevo's window is.
  const PlaceCase cases[] = {
      {"its own size", 1, 324, 324, 343, {324, 343, 1, 0, 0, 324, 343}},
      {"zoom 2", 2, 648, 648, 686, {648, 686, 2, 0, 0, 324, 343}},
      {"a forced 600 x 500", 1, 600, 600, 500, {600, 500, 1, 138, 78, 324, 343}},
      {"a tile at zoom 2 that fits only 1", 2, 796, 796, 573, {796, 573, 1, 236, 115, 324, 343}},
      {"maximised: never past the zoom", 1, 1024, 1024, 731, {1024, 731, 1, 350, 194, 324, 343}},
      {"maximised at zoom 2", 2, 1024, 1024, 731, {1024, 731, 2, 188, 22, 324, 343}},
      {"output scale 2", 1, 324, 648, 686, {648, 686, 2, 0, 0, 324, 343}},
      {"output scale 2, tiled", 1, 796, 1592, 1146, {1592, 1146, 2, 472, 230, 324, 343}},
      {"output scale 1.5", 1, 324, 486, 515, {486, 515, 1, 81, 86, 324, 343}},
      {"narrower than the content", 1, 263, 263, 573, {263, 573, 1, 0, 115, 263, 343}},
      {"lower than the content", 1, 400, 400, 200, {400, 200, 1, 38, 0, 324, 200}},
      {"no pixels yet", 1, 0, 0, 0, {0, 0, 1, 0, 0, 0, 0}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Canvas got = PlaceContent(324, 343, c.zoom, c.size_width, c.pixel_width, c.pixel_height);
    EXPECT_EQ(got.block, c.expected.block);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.columns, c.expected.columns);
    EXPECT_EQ(got.rows, c.expected.rows);
    // Compares the whole canvas, with its width and height; the checks before it show which field
    // is off.
    EXPECT_TRUE(got == c.expected);
  }
}

TEST(CanvasTest, MarginsCoverTheRestOfTheWindowOnce) {
  // The three placements have margins on all sides, none at all, and only above and below.
  for (const Canvas& c : {PlaceContent(324, 343, 1, 600, 600, 500),
                          PlaceContent(324, 343, 2, 648, 648, 686),
                          PlaceContent(324, 343, 1, 263, 263, 573)}) {
    const Margins m = MarginsOf(c);
    long long area = 0;
    for (int i = 0; i < m.count; ++i) {
      const Rect& r = m.rects[static_cast<std::size_t>(i)];
      // Margins without area must not be counted, so each rectangle up to count has to be
      // non-empty.
      ASSERT_FALSE(r.Empty());
      area += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
      // None overlaps the content.
      EXPECT_TRUE(r.right <= c.left || r.left >= c.left + c.columns * c.block ||
                  r.bottom <= c.top || r.top >= c.top + c.rows * c.block);
    }
    // Content and margins must add up to the window: at 600 x 500 the content takes 324 * 343 =
    // 111132 pixels, leaving 188868 for the margins.
    EXPECT_EQ(area + static_cast<long long>(c.columns) * c.block * c.rows * c.block,
              static_cast<long long>(c.width) * c.height);
  }
  EXPECT_EQ(MarginsOf(PlaceContent(324, 343, 1, 324, 324, 343)).count, 0);
}

struct PointCase {
  const char* what;
  int zoom, size_width, size_height, pixel_width, pixel_height;
  int x, y;            // in the window's units
  int content_x, content_y;
};

// A point is scaled from window units to pixels, moved by the content's left and top, and divided
// by the block, rounding down. At (-5, -5) with block 2, (-5 - 188) / 2 gives -97 and (-5 - 22) /
// 2 gives -14; rounding towards zero would give -96 and -13. Points outside the content are not
// clamped, so x = 462 gives column 324, one past the last.
TEST(CanvasTest, ThePointerGoesThroughThePlacement) {
  const PointCase cases[] = {
      {"zoom 1", 1, 324, 343, 324, 343, 57, 100, 57, 100},
      {"zoom 2", 2, 648, 686, 648, 686, 115, 201, 57, 100},
      {"zoom 2, a block's last pixel", 2, 648, 686, 648, 686, 647, 685, 323, 342},
      {"output scale 2 (units are half pixels)", 1, 324, 343, 648, 686, 57, 100, 57, 100},
      {"letterboxed: the content's first pixel", 1, 600, 500, 600, 500, 138, 78, 0, 0},
      {"letterboxed: inside", 1, 600, 500, 600, 500, 195, 178, 57, 100},
      {"letterboxed: the content's last pixel", 1, 600, 500, 600, 500, 461, 420, 323, 342},
      {"letterboxed at zoom 2", 2, 1024, 731, 1024, 731, 188 + 115, 22 + 201, 57, 100},
      {"left of the content", 1, 600, 500, 600, 500, 137, 200, -1, 122},
      {"above the content", 1, 600, 500, 600, 500, 200, 10, 62, -68},
      {"right of the content", 1, 600, 500, 600, 500, 462, 200, 324, 122},
      {"below the content", 1, 600, 500, 600, 500, 200, 421, 62, 343},
      {"outside the window, a button held", 2, 1024, 731, 1024, 731, -5, -5, -97, -14},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Canvas canvas =
        PlaceContent(324, 343, c.zoom, c.size_width, c.pixel_width, c.pixel_height);
    const ContentPoint p = ContentPointOf(canvas, c.size_width, c.size_height, c.x, c.y);
    EXPECT_EQ(p.x, c.content_x);
    EXPECT_EQ(p.y, c.content_y);
  }
}

}  // namespace
}  // namespace wevo::display::sdl
