// Free Move against a model of its own: where each butterfly is and which wing frame it shows
// in every frame, worked out from the scene's rules in a form of their own (the generator's
// draws taken in advance, each butterfly's leg found from the frame number), and compared
// with every frame that the program presents.
#include <array>
#include <cstdlib>
#include <vector>

#include "resource.h"
#include "scene_fixture.h"

namespace wevo::scenes::test {
namespace {

// The rules, as the scene's description gives them.
constexpr int kFrames = 2000;
constexpr int kDirections[4][2] = {{2, 2}, {-2, -2}, {2, -2}, {-2, 2}};  // {dx, dy}
constexpr int kWings = 9;        // frames in each butterfly's strip
constexpr int kLimit = 320 - 50;  // the canvas less a butterfly, on both axes

struct Where {
  int x;
  int y;
  int wing;
};
struct FrameModel {
  Where behind;    // m_sprite1: every frame, full speed, behind the lattice
  Where in_front;  // m_sprite2: even frames, half speed, over the lattice
};

int Held(int v) { return v < 0 ? 0 : (v > kLimit ? kLimit : v); }

// The generator is drawn every nine frames from frame 8 on, for the butterfly in front first:
// draw j at frame 8 + 9j, even j for the one in front, odd j for the one behind. The one behind
// flies legs of 18 frames, leg L from frame 18L, leg 0 down and right, leg L > 0 the way of draw
// 2L - 1. The one in front moves on even frames only: leg 0 takes the moves of frames 0 to 8,
// up and left; leg L > 0 those of frames 18L - 8 to 18L + 8, the way of draw 2L - 2.
std::vector<FrameModel> Model(unsigned seed) {
  std::srand(seed);
  std::vector<int> draws;
  for (int frame = 8; frame < kFrames; frame += 9) draws.push_back(std::rand() % 4);

  std::vector<FrameModel> frames;
  Where behind{10, 10, 0}, in_front{260, 260, 0};
  for (int n = 0; n < kFrames; ++n) {
    const int leg1 = n / 18;
    const int* d1 = kDirections[leg1 == 0 ? 0 : draws.at(2 * leg1 - 1)];
    behind = {Held(behind.x + d1[0]), Held(behind.y + d1[1]), n / 3 % kWings};
    if (n % 2 == 0) {
      const int leg2 = (n + 8) / 18;
      const int* d2 = kDirections[leg2 == 0 ? 1 : draws.at(2 * leg2 - 2)];
      in_front = {Held(in_front.x + d2[0]), Held(in_front.y + d2[1]), n / 3 % kWings};
    }
    frames.push_back({behind, in_front});
  }
  return frames;
}

class FreeMoveModelTest : public SceneTest {};

TEST_F(FreeMoveModelTest, EveryFrameShowsTheButterfliesWhereTheRulesPutThem) {
  const std::vector<FrameModel> model = Model(static_cast<unsigned>(kCalendarTime));

  // The paths at this calendar time meet all four edges, so the holding is seen too.
  std::array<bool, 4> edges{};  // left, top, right, bottom
  for (const FrameModel& f : model) {
    for (const Where& w : {f.behind, f.in_front}) {
      edges[0] = edges[0] || w.x == 0;
      edges[1] = edges[1] || w.y == 0;
      edges[2] = edges[2] || w.x == kLimit;
      edges[3] = edges[3] || w.y == kLimit;
    }
  }
  ASSERT_EQ(edges, (std::array<bool, 4>{true, true, true, true}));

  std::size_t checked = 0;
  bool differed = false;  // the first frame that differs is reported, and no other
  on_present_ = [&](HeadlessDisplay&, CSpriteApp& app, const HeadlessWindowState& state,
                    std::size_t index) {
    const std::size_t n = index - SceneStart();
    if (differed) return;
    ASSERT_LT(n, model.size()) << "more presents than frames";
    const CMainFrame& f = *Frame(app);
    const Where& a = model[n].behind;
    const Where& b = model[n].in_front;
    auto shown = ShowsExactly(state, Expected(f, {{&f.m_sprite1, a.x, a.y, a.wing},
                                                  {&f.m_sprite3, 92, 92, 0},
                                                  {&f.m_sprite2, b.x, b.y, b.wing}}));
    if (!shown) {
      differed = true;
      ADD_FAILURE() << "frame " << n << ": " << shown.message() << " (behind at " << a.x << ","
                    << a.y << " wing " << a.wing << ", in front at " << b.x << "," << b.y
                    << " wing " << b.wing << ")";
    }
    ++checked;
  };
  int code = Run({
      [&](HeadlessDisplay& d, CSpriteApp& app) {
        const CMainFrame& f = *Frame(app);
        for (const CKeySprite* s : {&f.m_sprite1, &f.m_sprite2}) {
          ASSERT_EQ(s->m_nFrames, kWings);
          ASSERT_EQ(f.m_canvas.m_nWidth - s->m_nFrameWidth, kLimit);
          ASSERT_EQ(f.m_canvas.m_nHeight - s->m_nHeight, kLimit);
        }
        Command(d, app, ID_GO_FREEMOVE);
      },
      [&](HeadlessDisplay& d, CSpriteApp&) { d.RequestClose(Window(d)); },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(checked, model.size());
}

}  // namespace
}  // namespace wevo::scenes::test
