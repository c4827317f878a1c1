// A running scene allocates nothing: 2000 frames of placement, reordering and DrawAll, with
// every operator new of this test program counted.

#include <atomic>
#include <cstdlib>
#include <new>

#include "SpriteList.h"
#include "sprite_fixtures.h"

// The replacements below pair malloc with free; GCC does not see through that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
  const long before = g_allocations.load();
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
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(CPtrList::TotalBlockAllocations() - blocks_before, 0);
  EXPECT_EQ(list.GetCount(), 3);
}

}  // namespace
}  // namespace wevo::sprites::test
