// CMaskSprite: strip loading with its mask, and masked drawing with its presentation of the
// changed area.

#include <vector>

#include "MaskSprite.h"
#include "sprite_fixtures.h"

namespace wevo::sprites::test {
namespace {

using MaskSpriteTest = SpriteTest;

TEST_F(MaskSpriteTest, FrameGeometryAndKeyIndex) {
  struct Case {
    UINT id;
    int frames;
    // Nine frames of 50 take 450 columns of the butterfly's 452-byte row; the two bytes left
    // belong to no frame.
    int frame_width;
  } const cases[] = {{kButterfly, 9, 50}, {kLattice, 1, 164}, {kOddStrip, 4, 25}};
  for (const Case& c : cases) {
    CMaskSprite sprite;
    ASSERT_TRUE(sprite.LoadSprite(c.id, c.frames, kCyan)) << c.id;
    EXPECT_EQ(sprite.m_nFrames, c.frames) << c.id;
    EXPECT_EQ(sprite.m_nFrameWidth, c.frame_width) << c.id;
    EXPECT_EQ(sprite.m_nKeyIndex, 254) << c.id;
    EXPECT_NE(sprite.m_mask.m_hObject, nullptr) << c.id;
  }
}

// Compares picture and mask byte by byte with the untouched resource. A key byte must become 0 in
// the picture and 255 in the mask; any other byte stays as it was, with 0 in the mask. With such a
// pair, (background AND mask) OR picture keeps the background under key pixels and replaces it
// elsewhere.
TEST_F(MaskSpriteTest, MaskMarksEveryKeyByteAndThePictureLosesIt) {
  CMaskSprite sprite;
  ASSERT_TRUE(sprite.LoadSprite(kButterfly, 9, kCyan));
  BITMAP bm{};
  // bmBits is filled in only for a DIB section, which is why the mask's bytes can be read
  // directly.
  ASSERT_NE(sprite.m_mask.GetObject(sizeof bm, &bm), 0);
  const BYTE* mask = static_cast<const BYTE*>(bm.bmBits);
  ASSERT_NE(mask, nullptr);
  // The mask has the picture's row length, so one index i addresses the same pixel in both.
  ASSERT_EQ(bm.bmWidthBytes, 452);

  // The resource's own rows, padding included: 50 rows of 452 bytes.
  const std::vector<BYTE> packed = PackedDib(kButterfly);
  // The pixel rows follow a 40-byte header and 256 colour entries of 4 bytes: 40 + 1024 = 1064.
  const BYTE* original = packed.data() + 1064;
  int keys = 0;
  int blacks = 0;
  for (int i = 0; i < 452 * 50; ++i) {
    if (original[i] == kKey) {
      ++keys;
      ASSERT_EQ(sprite.m_pBits[i], 0) << i;
      ASSERT_EQ(mask[i], 255) << i;
    } else {
      // An original 0 looks the same in the picture as a cleared key byte; only the mask tells
      // them apart.
      blacks += original[i] == 0;
      ASSERT_EQ(sprite.m_pBits[i], original[i]) << i;
      ASSERT_EQ(mask[i], 0) << i;
    }
  }
  // Padding alone gives 50, one for each row, so more than 50 proves that keys inside the image
  // were seen too.
  EXPECT_GT(keys, 50);    // the key padding byte of every row is among them
  EXPECT_GT(blacks, 100);  // black pixels and the other padding byte stay opaque
}

// Covers a resource that does not exist and a frame count of zero, which could not divide the
// strip.
TEST_F(MaskSpriteTest, LoadFailuresReportFalseAndBuildNoMask) {
  CMaskSprite missing;
  EXPECT_FALSE(missing.LoadSprite(kMissing, 9, kCyan));
  EXPECT_EQ(missing.m_mask.m_hObject, nullptr);

  CMaskSprite no_frames;
  EXPECT_FALSE(no_frames.LoadSprite(kButterfly, 0, kCyan));
  EXPECT_EQ(no_frames.m_mask.m_hObject, nullptr);
}

TEST_F(MaskSpriteTest, ReloadReplacesTheMask) {
  CMaskSprite sprite;
  ASSERT_TRUE(sprite.LoadSprite(kButterfly, 9, kCyan));
  ASSERT_TRUE(sprite.LoadSprite(kLattice, 1, kCyan));
  BITMAP bm{};
  sprite.m_mask.GetObject(sizeof bm, &bm);
  // The lattice's width; a mask kept from the first load would still have the butterfly's.
  EXPECT_EQ(bm.bmWidth, 164);
}

// Expected canvas after drawing `frame` of the butterfly at (x, y) over the background.
BYTE Composed(int frame, int x0, int y0, int x, int y) {
  if (x >= x0 && x < x0 + 50 && y >= y0 && y < y0 + 50) {
    // Frame 3 drawn at x0 = 10 shows strip column 150 + 5 at canvas column 15.
    const BYTE v = PictureAt(kButterfly, frame * 50 + (x - x0), y - y0);
    if (v != kKey) return v;
  }
  return PictureAt(kBackground, x, y);
}

// Checks the whole canvas, so remains of an earlier position fail as well as a wrong sprite. A
// failed ASSERT leaves only this helper, and the caller goes on with its next check.
void ExpectCanvasShows(const Scene& scene, int frame, int x0, int y0) {
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(scene.CanvasAt(x, y), Composed(frame, x0, y0, x, y)) << x << ", " << y;
}

TEST_F(MaskSpriteTest, DrawMaskedPresentsWhatItChanged) {
  struct Move {
    int x, y, frame;
    std::vector<RECT> presented;
  };
  // Each move starts from where the one before ended. RECT's right and bottom edges are exclusive:
  // 12..62 and 62..112 share no pixel and are presented separately, while 200..250 and 240..290
  // overlap and become 200..290.
  const Move moves[] = {
      {10, 10, 0, {{10, 10, 60, 60}}},                     // first draw: the new rectangle
      {12, 12, 3, {{10, 10, 62, 62}}},                     // overlapping: the union
      {62, 20, 4, {{12, 12, 62, 62}, {62, 20, 112, 70}}},  // touching an edge: old, then new
      {200, 200, 8, {{62, 20, 112, 70}, {200, 200, 250, 250}}},
      {200, 200, 1, {{200, 200, 250, 250}}},  // standing still
      {240, 240, 5, {{200, 200, 290, 290}}},
      {270, 270, 2, {{240, 240, 320, 320}}},  // to the corner of the canvas
  };
  Scene scene;
  CMaskSprite sprite;
  ASSERT_TRUE(sprite.LoadSprite(kButterfly, 9, kCyan));
  scene.Bind(sprite);
  for (const Move& m : moves) {
    // Drops what was recorded before, so the comparison sees this draw alone.
    scene.TakeDrawn();
    sprite.DrawMasked(&scene.window, m.x, m.y, m.frame, FALSE);
    EXPECT_EQ(scene.TakeDrawn(), m.presented) << "move to " << m.x << ", " << m.y;
    EXPECT_EQ(sprite.m_rcLast, (RECT{m.x, m.y, m.x + 50, m.y + 50}));
    ExpectCanvasShows(scene, m.frame, m.x, m.y);
    // The window is compared only inside the presented rectangles, since nothing here has painted
    // the rest of it.
    for (const RECT& r : m.presented)
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          ASSERT_EQ(scene.WindowAt(x, y), SurfaceColour(scene.CanvasAt(x, y)));
  }
}

// Selects a foreign palette into the window's DC and expects it still selected after a draw, both
// with and without realizing.
TEST_F(MaskSpriteTest, RealizeRestoresTheTargetsPalette) {
  Scene scene;
  CMaskSprite sprite;
  ASSERT_TRUE(sprite.LoadSprite(kButterfly, 9, kCyan));
  scene.Bind(sprite);
  CPalette other;
  ASSERT_TRUE(other.Attach(::CreateHalftonePalette(nullptr)));
  // The earlier palette is kept so that it can be selected again at the end, before other goes out
  // of scope.
  HGDIOBJ before = ::SelectPalette(scene.window.GetSafeHdc(), static_cast<HPALETTE>(other.m_hObject), FALSE);
  for (BOOL realize : {FALSE, TRUE}) {
    sprite.DrawMasked(&scene.window, 10, 10, 0, realize);
    EXPECT_EQ(::GetCurrentObject(scene.window.GetSafeHdc(), OBJ_PAL), other.m_hObject) << realize;
  }
  ::SelectPalette(scene.window.GetSafeHdc(), static_cast<HPALETTE>(before), TRUE);
}

}  // namespace
}  // namespace wevo::sprites::test
