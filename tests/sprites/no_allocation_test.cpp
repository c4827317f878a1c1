// A running scene allocates nothing: 2000 frames of placement, reordering and DrawAll, with
// every allocation of this test program counted (tests/support/counting_new.h).

#include "SpriteList.h"
#include "counting_new.h"
#include "sprite_fixtures.h"

namespace wevo::sprites::test {
namespace {

using NoAllocationTest = SpriteTest;

TEST_F(NoAllocationTest, TwoThousandFramesOfReorderingAndDrawing) {
  Scene scene;
  CKeySprite sprite1, sprite2, sprite3;
  ASSERT_TRUE(sprite1.LoadSprite(kButterfly, 9, kCyan));
  ASSERT_TRUE(sprite2.LoadSprite(kButterfly, 9, kCyan));
  ASSERT_TRUE(sprite3.LoadSprite(kLattice, 1, kCyan));
  for (CKeySprite* s : {&sprite1, &sprite2, &sprite3}) scene.Bind(*s);
  CSpriteList list;
  list.AddSorted(&sprite1, 0);
  list.AddSorted(&sprite3, 1);
  list.AddSorted(&sprite2, 2);
  sprite3.SetPosition(92, 92, 0);
  sprite1.SetPosition(10, 10, 0);
  sprite2.SetPosition(260, 260, 0);
  list.DrawAll(&scene.window);  // the first frame may set up what the others reuse
  scene.surface->SetDamageCallback({});

  const long blocks_before = CPtrList::TotalBlockAllocations();
  const long before = wevo::testing::AllocationCount();
  ASSERT_GT(before, 0);  // the counter sees the set-up's allocations
  int x1 = 10, x2 = 260, d = 2;
  for (int n = 0; n < 2000; ++n) {
    if (n % 100 == 99) {
      list.ChangePriority(static_cast<CKeySprite*>(list.GetHead()), n);
      d = -d;
    }
    x1 += d;
    x2 -= d;
    sprite1.SetPosition(x1, x1, (n / 3) % 9);
    sprite2.SetPosition(x2, x2, (n / 3) % 9);
    list.DrawAll(&scene.window);
  }
  EXPECT_EQ(wevo::testing::AllocationCount() - before, 0);
  EXPECT_EQ(CPtrList::TotalBlockAllocations() - blocks_before, 0);
  EXPECT_EQ(list.GetCount(), 3);
}

}  // namespace
}  // namespace wevo::sprites::test
