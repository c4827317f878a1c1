// Soak: a hundred scenes in one run of the program, chosen from the menu with the keyboard,
// Free Move and Against Move in turn. Each must leave the program as it found it.
// WEVO_SOAK_SCENES sets another count (the Valgrind script runs fewer).
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>

#include "counting_new.h"
#include "reliability.h"
#include "resource.h"
#include "scene_fixture.h"

namespace wevo::scenes::test {
namespace {

using display::Key;
using reliability::Census;

class SoakTest : public SceneTest {};

// What the message queue's and the display's event queue's blocks may add at one moment.
constexpr long long kHeapSlack = 4096;

TEST_F(SoakTest, EveryScenePutsEverythingBackAndTheHeapStaysFlat) {
  const long scenes = reliability::FromEnvironment("WEVO_SOAK_SCENES", 100);
  hash_frames_ = false;
  // Every present is recorded: room for all of them, so that the record does not grow the heap.
  presents_.reserve(static_cast<std::size_t>(scenes) * 2100 + 1000);
  long frames = 0;  // presents while a scene runs
  on_present_ = [&](HeadlessDisplay&, CSpriteApp& app, const HeadlessWindowState&, std::size_t) {
    if (Frame(app)->m_bBusy) ++frames;
  };

  Census idle;                     // after start-up
  long long heap_low = LLONG_MAX;  // bytes in use after the scenes from the second on
  long long heap_high = 0;
  long started = 0;
  const auto clock_start = std::chrono::steady_clock::now();
  auto choose = [&](HeadlessDisplay& d, long n) {
    // "&Go" from the keyboard; Free Move is its first item, Against Move its second.
    d.KeyPress(Window(d), Key::kG, display::kModAlt, 10);
    if (n % 2 == 1) d.KeyPress(Window(d), Key::kDown, 0, 20);
    d.KeyPress(Window(d), Key::kReturn, 0, 30);
    MarkSceneStart();
    frames = 0;
    ++started;
  };
  std::vector<Step> steps;
  steps.push_back([&](HeadlessDisplay& d, CSpriteApp&) {
    idle = Census::Now();
    choose(d, 0);
  });
  for (long n = 1; n <= scenes; ++n) {
    steps.push_back([&, n](HeadlessDisplay& d, CSpriteApp& app) {
      // Read before anything here can allocate (a failure's record would).
      const long long heap = wevo::testing::BytesInUse();
      SCOPED_TRACE("after scene " + std::to_string(n));
      CMainFrame* frame = Frame(app);
      // The scene's 2000 frames, and the paint that repairs what the closed menu uncovered.
      EXPECT_GE(frames, 2000) << "frames of the scene";
      EXPECT_LE(frames, 2001) << "frames of the scene";
      EXPECT_FALSE(frame->m_bBusy);
      EXPECT_TRUE(frame->m_list.IsEmpty());
      EXPECT_EQ(Census::Now(), idle);
      EXPECT_TRUE(ImagesFree(*frame));
      // From the second scene on (each scene has run once), only the queues' blocks come and
      // go; a leak of even a few bytes a scene would show over the run.
      if (n >= 2) {
        heap_low = std::min(heap_low, heap);
        heap_high = std::max(heap_high, heap);
      }
      if (n < scenes) {
        choose(d, n);
      } else {
        d.RequestClose(Window(d));
      }
    });
  }
  EXPECT_EQ(Run(std::move(steps)), 0);
  EXPECT_EQ(started, scenes);
  EXPECT_LE(heap_high - heap_low, kHeapSlack)
      << "bytes in use went from " << heap_low << " to " << heap_high;
  ExpectNothingLeft();
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start).count();
  std::printf("soak: %ld scenes, %.1f s, bytes in use %lld to %lld\n", started, seconds, heap_low,
              heap_high);
}

}  // namespace
}  // namespace wevo::scenes::test
