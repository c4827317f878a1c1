// CKeySprite: placement, keyed rendering into the canvas found through its DC, erasure.

#include <vector>

#include "KeySprite.h"
#include "sprite_fixtures.h"

namespace wevo::sprites::test {
namespace {

using KeySpriteTest = SpriteTest;

// The canvas after `layers` were rendered over the background, in order.
struct Layer {
  UINT id;
  int frame_width;
  int frame;
  int x, y;
  int height;
};

BYTE Expected(const std::vector<Layer>& layers, int x, int y) {
  BYTE v = PictureAt(kBackground, x, y);
  for (const Layer& l : layers) {
    if (x < l.x || x >= l.x + l.frame_width || y < l.y || y >= l.y + l.height) continue;
    const BYTE s = PictureAt(l.id, l.frame * l.frame_width + x - l.x, y - l.y);
    if (s != kKey) v = s;
  }
  return v;
}

void ExpectCanvas(const Scene& scene, const std::vector<Layer>& layers) {
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(scene.CanvasAt(x, y), Expected(layers, x, y)) << x << ", " << y;
}

TEST_F(KeySpriteTest, LoadKeyedKeepsTheKeyPixelsAndBuildsNoMask) {
  CKeySprite sprite;
  CMaskSprite* base = &sprite;
  ASSERT_TRUE(base->LoadSprite(kButterfly, 9, kCyan));  // the virtual call reaches LoadKeyed
  EXPECT_EQ(sprite.m_nFrameWidth, 50);
  EXPECT_EQ(sprite.m_nKeyIndex, 254);
  EXPECT_EQ(sprite.m_mask.m_hObject, nullptr);
  const std::vector<BYTE> packed = PackedDib(kButterfly);
  EXPECT_EQ(std::vector<BYTE>(sprite.m_pBits, sprite.m_pBits + 452 * 50),
            std::vector<BYTE>(packed.begin() + 1064, packed.end()));

  CKeySprite missing;
  EXPECT_FALSE(missing.LoadKeyed(kMissing, 9, kCyan));
  CKeySprite no_frames;
  EXPECT_FALSE(no_frames.LoadKeyed(kButterfly, 0, kCyan));
}

TEST_F(KeySpriteTest, SetPositionOnlyRecords) {
  Scene scene;
  CKeySprite sprite;
  ASSERT_TRUE(sprite.LoadSprite(kButterfly, 9, kCyan));
  scene.Bind(sprite);
  sprite.m_rcLast = RECT{1, 2, 3, 4};
  sprite.SetPosition(10, 20, 3);
  EXPECT_EQ(sprite.m_nFrame, 3);
  EXPECT_EQ(sprite.m_rcPos, (RECT{10, 20, 60, 70}));
  EXPECT_EQ(sprite.m_rcLast, (RECT{1, 2, 3, 4}));
  ExpectCanvas(scene, {});
}

TEST_F(KeySpriteTest, RenderCopiesTheFrameWithTheKeyTransparent) {
  // Frame 3 at (10, 20); the lattice in the middle; the last frame in the far corner, which
  // reaches column and row 319 and nothing beyond.
  Scene scene;
  CKeySprite butterfly, lattice, odd;
  ASSERT_TRUE(butterfly.LoadSprite(kButterfly, 9, kCyan));
  ASSERT_TRUE(lattice.LoadSprite(kLattice, 1, kCyan));
  ASSERT_TRUE(odd.LoadSprite(kOddStrip, 4, kCyan));
  for (CKeySprite* s : {&butterfly, &lattice, &odd}) scene.Bind(*s);
  std::vector<Layer> layers;

  butterfly.SetPosition(10, 20, 3);
  butterfly.Render();
  EXPECT_EQ(butterfly.m_rcLast, (RECT{10, 20, 60, 70}));
  layers.push_back({kButterfly, 50, 3, 10, 20, 50});
  ExpectCanvas(scene, layers);

  lattice.SetPosition(92, 92, 0);
  lattice.Render();
  EXPECT_EQ(lattice.m_rcLast, (RECT{92, 92, 256, 256}));
  layers.push_back({kLattice, 164, 0, 92, 92, 164});

  butterfly.SetPosition(270, 270, 8);
  butterfly.Render();
  layers.push_back({kButterfly, 50, 8, 270, 270, 50});

  odd.SetPosition(0, 300, 3);  // the last frame of a strip with columns left over
  odd.Render();
  layers.push_back({kOddStrip, 25, 3, 0, 300, 6});
  ExpectCanvas(scene, layers);
  EXPECT_TRUE(scene.TakeDrawn().empty());  // the window is not touched
}

TEST_F(KeySpriteTest, BlitKeyedWritesIntoTheImageSelectedInTheCanvasDc) {
  Scene scene;
  CKeySprite sprite;
  ASSERT_TRUE(sprite.LoadSprite(kButterfly, 9, kCyan));
  scene.Bind(sprite);
  CDibBitmap other;
  ASSERT_TRUE(other.LoadFromResource(kBackground));
  HGDIOBJ canvas = ::SelectObject(scene.canvas_dc.GetSafeHdc(), other.m_hObject);
  const RECT block{100, 10, 130, 40};  // part of frame 2
  sprite.BlitKeyed(5, 7, &block);
  ::SelectObject(scene.canvas_dc.GetSafeHdc(), canvas);
  ExpectCanvas(scene, {});
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 5 && x < 35 && y >= 7 && y < 37;
      const BYTE s = inside ? PictureAt(kButterfly, 100 + x - 5, 10 + y - 7) : kKey;
      ASSERT_EQ(PixelAt(other, x, y), s != kKey ? s : PictureAt(kBackground, x, y)) << x << ", " << y;
    }
}

TEST_F(KeySpriteTest, EraseRestoresTheLastRectangleAndKeepsIt) {
  Scene scene;
  CKeySprite sprite;
  ASSERT_TRUE(sprite.LoadSprite(kButterfly, 9, kCyan));
  scene.Bind(sprite);

  sprite.Erase();  // nothing drawn yet: nothing to restore
  EXPECT_TRUE(::IsRectEmpty(&sprite.m_rcLast));

  sprite.SetPosition(30, 40, 0);
  sprite.Render();
  sprite.SetPosition(60, 40, 1);  // the next placement does not move what Erase restores
  sprite.Erase();
  EXPECT_EQ(sprite.m_rcLast, (RECT{30, 40, 80, 90}));
  ExpectCanvas(scene, {});
  sprite.Erase();
  ExpectCanvas(scene, {});
  EXPECT_EQ(sprite.m_rcLast, (RECT{30, 40, 80, 90}));
}

}  // namespace
}  // namespace wevo::sprites::test
