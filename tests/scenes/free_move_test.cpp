// Free Move, whole runs with a fixed calendar time: the same frames on every run, the
// butterflies held inside the canvas, the second one at half speed, the lattice standing
// still; and Against Move after it shows no lattice.
#include "resource.h"
#include "scene_fixture.h"

namespace wevo::scenes::test {
namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class FreeMoveTest : public SceneTest {
 protected:
  // Runs Free Move to its end at the calendar time; the frames' hashes, in order.
  std::vector<std::uint64_t> Hashes(std::time_t when) {
    kernel::SetCalendarTime(when);
    int code = Run({
        [&](HeadlessDisplay& d, CSpriteApp& app) { Command(d, app, ID_GO_FREEMOVE); },
        [&](HeadlessDisplay& d, CSpriteApp&) { d.RequestClose(Window(d)); },
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SceneFrames(), 2000u) << "one present per frame";
    std::vector<std::uint64_t> hashes;
    for (std::size_t i = SceneStart(); i < presents_.size(); ++i)
      hashes.push_back(presents_[i].hash);
    return hashes;
  }
};

TEST_F(FreeMoveTest, ButterfliesStayOnTheCanvasTheSecondAtHalfSpeedTheLatticeStill) {
  struct State {
    RECT pos;
    int frame;
  };
  State previous2{};
  int moves1 = 0, moves2 = 0;
  std::size_t frames = 0;
  RECT previous1{};
  on_present_ = [&](HeadlessDisplay&, CSpriteApp& app, const HeadlessWindowState&,
                    std::size_t index) {
    const std::size_t n = index - SceneStart();
    const CMainFrame& f = *Frame(app);
    ++frames;
    for (const CKeySprite* s : {&f.m_sprite1, &f.m_sprite2}) {
      ASSERT_GE(s->m_rcPos.left, 0) << "frame " << n;
      ASSERT_GE(s->m_rcPos.top, 0) << "frame " << n;
      ASSERT_LE(s->m_rcPos.left, 270) << "frame " << n;
      ASSERT_LE(s->m_rcPos.top, 270) << "frame " << n;
    }
    const RECT lattice{92, 92, 92 + 164, 92 + 164};
    ASSERT_TRUE(Same(f.m_sprite3.m_rcLast, lattice)) << "frame " << n;
    ASSERT_EQ(f.m_sprite3.m_nFrame, 0);
    const State now2{f.m_sprite2.m_rcPos, f.m_sprite2.m_nFrame};
    if (n % 2 == 1) {
      ASSERT_TRUE(Same(now2.pos, previous2.pos)) << "m_sprite2 moved in frame " << n;
      ASSERT_EQ(now2.frame, previous2.frame) << "m_sprite2's wing in frame " << n;
    } else if (n > 0 && !Same(now2.pos, previous2.pos)) {
      ++moves2;
    }
    if (n > 0 && !Same(f.m_sprite1.m_rcPos, previous1)) ++moves1;
    previous1 = f.m_sprite1.m_rcPos;
    previous2 = now2;
  };
  int code = Run({
      [&](HeadlessDisplay& d, CSpriteApp& app) { Command(d, app, ID_GO_FREEMOVE); },
      [&](HeadlessDisplay& d, CSpriteApp& app) {
        EXPECT_FALSE(Frame(app)->m_bBusy);
        EXPECT_TRUE(Frame(app)->m_list.IsEmpty());
        EXPECT_TRUE(ImagesFree(*Frame(app)));
        d.RequestClose(Window(d));
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(frames, 2000u);
  // Both wander: the first moves in nearly every frame, the second in nearly every other.
  EXPECT_GT(moves1, 1500);
  EXPECT_GT(moves2, 700);
  EXPECT_LE(moves2, 999);
  ExpectNothingLeft();
}

TEST_F(FreeMoveTest, TheSameCalendarSecondGivesTheSameFramesAnotherSecondOthers) {
  const std::vector<std::uint64_t> first = Hashes(kCalendarTime);
  const std::vector<std::uint64_t> again = Hashes(kCalendarTime);
  const std::vector<std::uint64_t> later = Hashes(kCalendarTime + 1);
  ASSERT_EQ(first.size(), 2000u);
  EXPECT_EQ(first, again);
  ASSERT_EQ(later.size(), 2000u);
  EXPECT_EQ(first[9], later[9]) << "nothing is drawn from the generator before frame 10";
  EXPECT_NE(first, later);
}

TEST_F(FreeMoveTest, AgainstMoveAfterItShowsNoLatticeFromItsFirstFrame) {
  int code = Run({
      [&](HeadlessDisplay& d, CSpriteApp& app) { Command(d, app, ID_GO_FREEMOVE); },
      [&](HeadlessDisplay& d, CSpriteApp& app) {
        // The lattice is part of what Free Move left on screen: a corner of its frame that
        // the butterfly in front does not cover shows a bar.
        EXPECT_TRUE(ShowsCanvas(d, app));
        const CMainFrame& f = *Frame(app);
        int corners = 0;
        for (POINT p : {POINT{94, 94}, POINT{253, 253}, POINT{94, 253}, POINT{253, 94}}) {
          if (::PtInRect(&f.m_sprite2.m_rcLast, p)) continue;
          EXPECT_EQ(Shown(d, p.x, p.y), Colour(f.m_sprite3, p.x - 92, p.y - 92));
          ++corners;
        }
        EXPECT_GE(corners, 2);
        Command(d, app, ID_GO_AGAINSTMOVE);
        on_present_ = [&](HeadlessDisplay& d, CSpriteApp& app, const HeadlessWindowState& state,
                          std::size_t index) {
          if (index != SceneStart()) return;
          const CMainFrame& f = *Frame(app);
          EXPECT_TRUE(ShowsExactly(
              state, Expected(f, {{&f.m_sprite1, 12, 12, 0}, {&f.m_sprite2, 258, 258, 0}})));
          d.RequestClose(Window(d));
        };
      },
  });
  EXPECT_EQ(code, 0);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace wevo::scenes::test
