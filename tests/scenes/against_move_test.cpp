// Against Move, whole runs: the same frames every time, the butterflies where and in the
// order that the scene's description puts them, and the last frame left on screen.
#include "resource.h"
#include "scene_fixture.h"

namespace wevo::scenes::test {
namespace {

// Frames named by the scene's description: the first, the first pass (61, 62), the end of the
// first leg (98), the first turn with its depth change (99), the second pass (134, 135), the
// second turn (198, 199) and the last. Top-left corners on the diagonal, and which is in front.
struct NamedFrame {
  int n;
  int x1;
  int x2;
  bool sprite1_in_front;
};
constexpr NamedFrame kNamed[] = {
    {0, 12, 258, false},   {61, 134, 136, false},  {62, 136, 134, false}, {98, 208, 62, false},
    {99, 206, 64, true},   {134, 136, 134, true},  {135, 134, 136, true}, {198, 8, 262, true},
    {199, 10, 260, false}, {1999, 10, 260, false},
};

std::vector<std::uint32_t> Picture(const CMainFrame& frame, const NamedFrame& f) {
  const int wing = (f.n / 3) % 9;
  Placed p1{&frame.m_sprite1, f.x1, f.x1, wing};
  Placed p2{&frame.m_sprite2, f.x2, f.x2, wing};
  return f.sprite1_in_front ? SceneTest::Expected(frame, {p2, p1})
                            : SceneTest::Expected(frame, {p1, p2});
}

class AgainstMoveTest : public SceneTest {};

TEST_F(AgainstMoveTest, NamedFramesShowTheButterfliesWhereAndInTheOrderDescribed) {
  std::size_t checked = 0;
  on_present_ = [&](HeadlessDisplay&, CSpriteApp& app, const HeadlessWindowState& state,
                    std::size_t index) {
    const std::size_t n = index - SceneStart();
    for (const NamedFrame& f : kNamed) {
      if (static_cast<std::size_t>(f.n) != n) continue;
      EXPECT_TRUE(ShowsExactly(state, Picture(*Frame(app), f))) << "frame " << f.n;
      ++checked;
    }
  };
  const NamedFrame& last = kNamed[std::size(kNamed) - 1];
  int code = Run({
      [&](HeadlessDisplay& d, CSpriteApp& app) { Command(d, app, ID_GO_AGAINSTMOVE); },
      [&](HeadlessDisplay& d, CSpriteApp& app) {
        // The scene has ended: the last frame stays, and everything is as before it.
        on_present_ = nullptr;
        CMainFrame* frame = Frame(app);
        EXPECT_EQ(SceneFrames(), 2000u);
        EXPECT_FALSE(frame->m_bBusy);
        EXPECT_TRUE(frame->m_list.IsEmpty());
        EXPECT_TRUE(ImagesFree(*frame));
        EXPECT_TRUE(ShowsExactly(*d.Window(Window(d)), Picture(*frame, last)));
        d.Expose(Window(d));
      },
      [&](HeadlessDisplay& d, CSpriteApp& app) {
        EXPECT_TRUE(ShowsExactly(*d.Window(Window(d)), Picture(*Frame(app), last)))
            << "after an uncover";
        d.RequestClose(Window(d));
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(checked, std::size(kNamed));
  ExpectNothingLeft();
}

// Two runs, the second across the wrap of the 32-bit tick count: the same frames, each on
// screen for exactly 20 ms of virtual time, and the scene over 20 ms after its last frame.
TEST_F(AgainstMoveTest, TwoRunsGiveTheSameFramesEachExactlyTwentyMilliseconds) {
  std::vector<std::vector<Presented>> runs;
  for (std::uint64_t start : {std::uint64_t{0}, std::uint64_t{0xFFFFFFFFu} - 20000}) {
    start_clock_ = start;
    std::uint64_t ended = 0;
    int code = Run({
        [&](HeadlessDisplay& d, CSpriteApp& app) {
          Command(d, app, ID_GO_AGAINSTMOVE);
          // The scene is over when the program first looks for input after its tear-down.
          d.SetLookHandler([&](HeadlessDisplay& d) {
            if (ended == 0 && SceneFrames() == 2000 && !Frame(app)->m_bBusy) ended = d.Now();
          });
        },
        [&](HeadlessDisplay& d, CSpriteApp&) { d.RequestClose(Window(d)); },
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(SceneFrames(), 2000u);
    runs.emplace_back(presents_.begin() + SceneStart(), presents_.end());
    EXPECT_EQ(ended - runs.back().front().time, 2000u * 20) << "the scene's length";
  }
  EXPECT_LT(runs[1].front().time, 0xFFFFFFFFu);
  EXPECT_GT(runs[1].back().time, 0xFFFFFFFFu) << "the second run crossed the wrap";
  for (std::size_t n = 0; n < 2000; ++n) {
    ASSERT_EQ(runs[0][n].hash, runs[1][n].hash) << "frame " << n;
    if (n == 0) continue;
    for (const auto& run : runs) {
      ASSERT_EQ(run[n].time - run[n - 1].time, 20u) << "frame " << n - 1;
    }
  }
}

}  // namespace
}  // namespace wevo::scenes::test
