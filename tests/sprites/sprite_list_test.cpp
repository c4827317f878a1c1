// CSpriteList: priority order, re-insertion, and the composition and presentation of a frame.

#include <string>
#include <utility>
#include <vector>

#include "SpriteList.h"
#include "sprite_fixtures.h"

namespace wevo::sprites::test {
namespace {

using SpriteListTest = SpriteTest;

// The list from head to tail, as the letters of the sprites in `named`.
std::string Order(CSpriteList& list, const std::vector<std::pair<char, CKeySprite*>>& named) {
  // A sprite listed twice shows its letter twice, and one missing from named shows none, so tests
  // also check GetCount where that matters.
  std::string out;
  // GetNext returns the current element and advances pos, which becomes null after the tail.
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    const void* p = list.GetNext(pos);
    for (const auto& [name, sprite] : named)
      if (sprite == p) out += name;
  }
  return out;
}

TEST_F(SpriteListTest, AddSortedKeepsAscendingPriorityAndInsertionOrderOnTies) {
  struct Case {
    std::vector<std::pair<char, int>> inserts;
    std::string order;
  } const cases[] = {
      {{{'A', 0}, {'L', 1}, {'B', 2}}, "ALB"},
      {{{'P', 5}, {'Q', 3}, {'R', 4}, {'T', 9}}, "QRPT"},
      {{{'A', 1}, {'B', 1}}, "AB"},
      {{{'A', 0}, {'N', -1}}, "NA"},
      {{{'A', 2}, {'B', 1}, {'C', 2}, {'D', 1}}, "BDAC"},
  };
  for (const Case& c : cases) {
    // Sized once, because the list keeps the sprites' addresses and a growing vector would move
    // them. The list is declared later, so it is destroyed before the sprites.
    std::vector<CKeySprite> sprites(c.inserts.size());
    std::vector<std::pair<char, CKeySprite*>> named;
    CSpriteList list;
    for (std::size_t i = 0; i < c.inserts.size(); ++i) {
      named.push_back({c.inserts[i].first, &sprites[i]});
      list.AddSorted(&sprites[i], c.inserts[i].second);
      EXPECT_EQ(sprites[i].m_nPriority, c.inserts[i].second);
    }
    EXPECT_EQ(Order(list, named), c.order);
  }
}

TEST_F(SpriteListTest, ChangePriorityMovesTheSprite) {
  CKeySprite a, b, c, outsider;
  const std::vector<std::pair<char, CKeySprite*>> named = {{'A', &a}, {'B', &b}, {'C', &c}};
  CSpriteList list;
  list.AddSorted(&a, 0);
  list.AddSorted(&b, 1);
  // Priority 99 passes b's 1, so the head becomes the tail. Raising b to 199 below then swaps them
  // back.
  list.ChangePriority(&a, 99);
  EXPECT_EQ(Order(list, named), "BA");
  EXPECT_EQ(a.m_nPriority, 99);
  list.ChangePriority(&b, 199);
  EXPECT_EQ(Order(list, named), "AB");

  list.AddSorted(&c, 300);
  // Lowering from 300 to 150 moves the sprite towards the head, between a at 99 and b at 199.
  list.ChangePriority(&c, 150);  // the tail, between the other two
  EXPECT_EQ(Order(list, named), "ACB");

  // A sprite that is not in the list changes nothing, its own priority included.
  outsider.m_nPriority = 7;
  // Had the outsider been inserted, -5 would have put it at the head.
  list.ChangePriority(&outsider, -5);
  EXPECT_EQ(Order(list, named), "ACB");
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(outsider.m_nPriority, 7);
}

TEST_F(SpriteListTest, AddSortedOfAListedSpriteMovesItInsteadOfAddingIt) {
  CKeySprite a, b, c;
  const std::vector<std::pair<char, CKeySprite*>> named = {{'A', &a}, {'B', &b}, {'C', &c}};
  CSpriteList list;
  list.AddSorted(&a, 0);
  list.AddSorted(&b, 1);
  list.AddSorted(&c, 2);
  list.AddSorted(&a, 5);
  EXPECT_EQ(Order(list, named), "BCA");
  // Repeating the same priority must neither duplicate the sprite nor change the order.
  list.AddSorted(&a, 5);
  EXPECT_EQ(Order(list, named), "BCA");
  EXPECT_EQ(list.GetCount(), 3);

  // With one element the moved sprite is both head and tail. It also still belongs to the first
  // list, whose order isn't looked at again once the shared m_nPriority changes here.
  CSpriteList single;
  single.AddSorted(&a, 1);
  single.AddSorted(&a, 3);
  single.ChangePriority(&a, 4);
  EXPECT_EQ(single.GetCount(), 1);
  EXPECT_EQ(a.m_nPriority, 4);
}

TEST_F(SpriteListTest, DrawAllOnAnEmptyListTouchesNothing) {
  CSpriteList list;
  list.DrawAll(nullptr);  // no DC is ever looked at
  Scene scene;
  list.DrawAll(&scene.window);
  EXPECT_TRUE(scene.TakeDrawn().empty());
}

// Each expected pixel is rebuilt from the picture formulas, independently of the sprites' own
// drawing, then compared with the canvas index and the window colour.
TEST_F(SpriteListTest, DrawAllComposesBackToFrontAndPresentsTheWholeCanvas) {
  Scene scene;
  CKeySprite back, lattice, front;
  ASSERT_TRUE(back.LoadSprite(kButterfly, 9, kCyan));
  ASSERT_TRUE(lattice.LoadSprite(kLattice, 1, kCyan));
  ASSERT_TRUE(front.LoadSprite(kButterfly, 9, kCyan));
  for (CKeySprite* s : {&back, &lattice, &front}) scene.Bind(*s);
  CSpriteList list;
  // Added out of order, so the drawing order has to come from the priorities and not from the
  // insertions.
  list.AddSorted(&front, 2);
  list.AddSorted(&back, 0);
  list.AddSorted(&lattice, 1);
  lattice.SetPosition(92, 92, 0);

  // The two butterflies overlap each other and the lattice, then move on.
  struct Frame {
    // The second frame shifts the back butterfly by 4 pixels under an unmoved front one. The third
    // moves both clear of the lattice, which covers 92 to 255 each way, so the places they left
    // must show what lies beneath.
    int bx, by, bf, fx, fy, ff;
  } const frames[] = {{80, 80, 0, 100, 90, 4}, {84, 84, 1, 100, 90, 4}, {10, 250, 2, 260, 0, 8}};
  for (const Frame& f : frames) {
    back.SetPosition(f.bx, f.by, f.bf);
    front.SetPosition(f.fx, f.fy, f.ff);
    // Drops whatever was recorded before DrawAll, so the next check sees this frame's blocks
    // alone.
    scene.TakeDrawn();
    list.DrawAll(&scene.window);
    // One block for the whole canvas is expected, however little has moved. The inner parentheses
    // keep the macro from splitting the RECT at its commas.
    EXPECT_EQ(scene.TakeDrawn(), std::vector<RECT>{(RECT{0, 0, 320, 320})});
    for (int y = 0; y < 320; ++y) {
      for (int x = 0; x < 320; ++x) {
        BYTE v = PictureAt(kBackground, x, y);
        // Lays one sprite's pixel over v unless the point is outside its frame or holds the key.
        // The calls below must therefore run from lowest to highest priority.
        auto over = [&](UINT id, int fw, int h, int frame, int x0, int y0) {
          if (x < x0 || x >= x0 + fw || y < y0 || y >= y0 + h) return;
          // Frames lie side by side, so the frame number shifts the column. At (126, 110) in the
          // first case the back butterfly gives 170, the lattice has a hole, and the front one
          // reads column 4 * 50 + 26 = 226, row 20, giving 216.
          const BYTE s = PictureAt(id, frame * fw + x - x0, y - y0);
          if (s != kKey) v = s;
        };
        over(kButterfly, 50, 50, f.bf, f.bx, f.by);
        over(kLattice, 164, 164, 0, 92, 92);
        over(kButterfly, 50, 50, f.ff, f.fx, f.fy);
        // ASSERT ends the test at the first wrong pixel, where EXPECT could report up to 102400 of
        // them per frame.
        ASSERT_EQ(scene.CanvasAt(x, y), v) << x << ", " << y;
        ASSERT_EQ(scene.WindowAt(x, y), SurfaceColour(v)) << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace wevo::sprites::test
