// Rectangle helpers.
#include "gdi_fixture.h"

namespace wevo::gdi::test {
namespace {

TEST(RectTest, IntersectAndUnion) {
  struct Case {
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    RECT union_;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
      {{10, 10, 60, 60}, {12, 12, 62, 62}, TRUE, {12, 12, 60, 60}, {10, 10, 62, 62}},
      // Touching along an edge shares no area.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {}, {0, 0, 20, 10}},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, FALSE, {}, {0, 0, 30, 30}},
      // An empty operand is ignored by the union.
      {{}, {5, 5, 8, 8}, FALSE, {}, {5, 5, 8, 8}},
      {{5, 5, 8, 8}, {100, 100, 100, 200}, FALSE, {}, {5, 5, 8, 8}},
      {{3, 3, 1, 1}, {}, FALSE, {}, {}},
  };
  for (const Case& c : cases) {
    // The result starts with junk, so when nothing intersects the call must still overwrite it
    // with an empty rectangle.
    RECT r{1, 2, 3, 4};
    EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.intersects);
    EXPECT_TRUE(Same(r, c.intersection));
    RECT u{1, 2, 3, 4};
    // The union returns FALSE only if its result is empty, that is when both operands are. An
    // inverted rectangle such as (3, 3, 1, 1) counts as empty too.
    EXPECT_EQ(UnionRect(&u, &c.a, &c.b), IsRectEmpty(&c.union_) ? FALSE : TRUE);
    EXPECT_TRUE(Same(u, c.union_));
  }
}

TEST(RectTest, EmptinessAndPoints) {
  const RECT r{0, 0, 2, 3};
  EXPECT_FALSE(IsRectEmpty(&r));
  const RECT flat{0, 0, 2, 0}, inverted{5, 5, 4, 6};
  EXPECT_TRUE(IsRectEmpty(&flat));
  EXPECT_TRUE(IsRectEmpty(&inverted));
  EXPECT_TRUE(IsRectEmpty(nullptr));
  // The left and top edges belong to the rectangle, the right and bottom do not: with a width of 2
  // and a height of 3, (1, 2) is the last point inside.
  EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
  EXPECT_TRUE(PtInRect(&r, POINT{1, 2}));
  EXPECT_FALSE(PtInRect(&r, POINT{2, 0}));
  EXPECT_FALSE(PtInRect(&r, POINT{0, 3}));
  EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
}

}  // namespace
}  // namespace wevo::gdi::test
