// Input storm: twenty thousand random gestures (clicks and drags anywhere, the menu bar and
// its drop-down included; keys with and without Alt, F1, F10, Esc, Enter, arrows) at random
// virtual times, during scenes and between them, then a close. The program must never run two
// scenes at once and must end with status 0. An Exit that the storm itself chooses ends the
// run with status 0, and the storm goes on in a new run of the program.
//
// The seed is printed; WEVO_STORM_SEED=<seed> replays a storm, WEVO_STORM_EVENTS sets another
// count (the Valgrind script runs fewer).
#include <cinttypes>
#include <cstdio>
#include <random>

#include "framework/run.h"
#include "gdi/testing.h"
#include "reliability.h"
#include "scene_fixture.h"
#include "user/testing.h"

namespace wevo::scenes::test {
namespace {

using display::Event;
using display::EventType;
using display::Key;
using display::MouseButton;
using gdi::testing::Operation;

// splitmix64: the same numbers from a seed on every machine and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

 private:
  std::uint64_t state_;
};

// The gestures of a storm, one at a time.
class Storm {
 public:
  Storm(std::uint64_t seed, long count) : random_(seed), left_(count) {}

  long left() const { return left_; }
  long events() const { return events_; }

  // Queues the next gesture on the window at a random time from now.
  void Next(HeadlessDisplay& d, WindowId w, HWND frame) {
    --left_;
    const std::size_t before = d.Pending();
    const HeadlessWindowState* state = d.Window(w);
    const int width = state != nullptr ? state->width : 320;
    const int height = state != nullptr ? state->height : 320;
    // Mostly within a frame or three; now and then seconds, so that scenes run on and end.
    std::uint32_t delay;
    const int kind = random_.Below(200);
    if (kind == 0) {
      delay = static_cast<std::uint32_t>(random_.Between(200, 20000));
    } else if (kind < 40) {
      delay = 0;
    } else {
      delay = static_cast<std::uint32_t>(random_.Between(1, 60));
    }
    // A third of the points on the menu bar and where "&Go" drops down.
    auto x = [&] {
      return random_.Below(3) == 0 ? random_.Between(0, 120) : random_.Between(-5, width + 5);
    };
    auto y = [&] {
      return random_.Below(3) == 0 ? random_.Between(0, 120) : random_.Between(-5, height + 5);
    };
    static constexpr Key kKeys[] = {Key::kG,    Key::kF,     Key::kA,      Key::kX,
                                    Key::kF1,   Key::kF10,   Key::kEscape, Key::kReturn,
                                    Key::kLeft, Key::kRight, Key::kUp,     Key::kDown,
                                    Key::kHome, Key::kEnd,   Key::kSpace,  Key::kTab};
    static constexpr std::uint32_t kMods[] = {
        0, 0, display::kModAlt, display::kModAlt, display::kModShift, display::kModCtrl};
    static constexpr MouseButton kButtons[] = {MouseButton::kLeft, MouseButton::kLeft,
                                               MouseButton::kRight};
    switch (random_.Below(10)) {
      case 9:  // "&Go" opened and an item chosen, as a user would
        Choose(d, w, frame, delay);
        break;
      case 0:
      case 1:
      case 2:
        d.Click(w, x(), y(), kButtons[random_.Below(3)], 0, delay);
        break;
      case 3: {  // a drag: down, moves with the button held, up somewhere else
        int px = x(), py = y();
        d.MouseButtonDown(w, px, py, MouseButton::kLeft, delay);
        for (int i = random_.Between(1, 4); i > 0; --i) {
          px = x();
          py = y();
          d.MouseMove(w, px, py, display::kButtonLeft, delay + i);
        }
        d.MouseButtonUp(w, px, py, MouseButton::kLeft, delay + 5);
        break;
      }
      case 4:
        d.MouseMove(w, x(), y(), 0, delay);
        break;
      case 5:  // Alt alone, which opens the menu bar
        d.KeyPress(w, Key::kAlt, 0, delay);
        break;
      case 6:
        if (random_.Below(2) == 0) {
          d.Expose(w, std::nullopt, delay);
        } else {
          d.Focus(w, random_.Below(2) == 0, delay);
        }
        break;
      default:
        d.KeyPress(w, kKeys[random_.Below(std::size(kKeys))],
                   kMods[random_.Below(std::size(kMods))], delay);
        break;
    }
    events_ += static_cast<long>(d.Pending() - before);
  }

 private:
  // Free Move or Against Move, and Exit one time in twenty, from the keyboard or the mouse.
  void Choose(HeadlessDisplay& d, WindowId w, HWND frame, std::uint32_t delay) {
    const int roll = random_.Below(20);
    const int item = roll == 0 ? 2 : roll % 2;
    const auto bar = user::MenuBarItemRects(frame);
    const auto popup = user::MenuPopupLayout(frame, 0);
    if (random_.Below(2) == 0 || bar.empty() || !popup || popup->items.size() < 3) {
      d.KeyPress(w, Key::kG, display::kModAlt, delay);
      for (int i = 0; i < item; ++i) d.KeyPress(w, Key::kDown, 0, delay + 1 + i);
      d.KeyPress(w, Key::kReturn, 0, delay + 5);
    } else {
      const RECT& go = bar[0];
      const RECT& it = popup->items[static_cast<std::size_t>(item)];
      d.Click(w, (go.left + go.right) / 2, (go.top + go.bottom) / 2, MouseButton::kLeft, 0, delay);
      d.Click(w, (it.left + it.right) / 2, (it.top + it.bottom) / 2, MouseButton::kLeft, 0,
              delay + 5);
    }
  }

  Random random_;
  long left_;
  long events_ = 0;  // the display events that the gestures made
};

// Feeds the storm to the headless display whenever the program looks for input and nothing is
// queued; it also watches that no scene starts inside another.
class StormFeed {
 public:
  StormFeed(HeadlessDisplay& display, Storm& storm, CSpriteApp& app)
      : storm_(storm), app_(app) {
    display.SetLookHandler([this](HeadlessDisplay& d) { Feed(d); });
  }

  long scenes() const { return scenes_; }
  bool closed() const { return close_sent_; }

 private:
  void Feed(HeadlessDisplay& d) {
    Watch();
    if (d.Pending() != 0 || close_sent_) return;
    const auto windows = d.Windows();
    if (windows.empty()) return;
    if (storm_.left() > 0) {
      storm_.Next(d, windows.back(),
                  app_.m_pMainWnd != nullptr ? app_.m_pMainWnd->m_hWnd : nullptr);
    } else {
      d.RequestClose(windows.back(), 50);
      close_sent_ = true;
    }
  }

  // A scene takes the window's client DC once, at its start: while one runs, a second GetDC
  // means that another scene has started inside it.
  void Watch() {
    auto* frame = static_cast<CMainFrame*>(app_.m_pMainWnd);
    const bool busy = frame != nullptr && frame->m_hWnd != nullptr && frame->m_bBusy;
    const long dcs = gdi::testing::Calls(Operation::kGetDc);
    if (busy && !busy_) {
      ++scenes_;
      scene_dcs_ = dcs;
    } else if (busy && dcs != scene_dcs_) {
      ADD_FAILURE() << "a scene started while another ran (scene " << scenes_ << ")";
      scene_dcs_ = dcs;
    }
    busy_ = busy;
  }

  Storm& storm_;
  CSpriteApp& app_;
  bool close_sent_ = false;
  bool busy_ = false;
  long scene_dcs_ = 0;
  long scenes_ = 0;
};

class StormTest : public SceneTest {};

TEST_F(StormTest, RandomInputNeverNestsScenesAndTheCloseEndsWithStatusZero) {
  const long count = reliability::FromEnvironment("WEVO_STORM_EVENTS", 20000);
  std::uint64_t seed;
  if (const char* text = std::getenv("WEVO_STORM_SEED"); text != nullptr && *text != '\0') {
    seed = std::strtoull(text, nullptr, 10);
  } else {
    seed = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
  }
  std::printf("storm seed %" PRIu64 " (replay: WEVO_STORM_SEED=%" PRIu64 " ctest -R StormTest)\n",
              seed, seed);
  RecordProperty("storm_seed", std::to_string(seed));
  SCOPED_TRACE("storm seed " + std::to_string(seed));

  Storm storm(seed, count);
  long runs = 0, scenes = 0;
  bool closed = false;
  while (storm.left() > 0 || !closed) {
    ++runs;
    auto headless = std::make_shared<HeadlessDisplay>();
    StormFeed feed(*headless, storm, app_);
    headless->SetStarvedHandler([](HeadlessDisplay& d) {
      ADD_FAILURE() << "the program waits after the close request";
      if (!d.Windows().empty()) d.RequestClose(d.Windows().back());
    });
    framework::RunOptions options;
    options.display = headless;
    const int code = framework::RunApplication(app_, options);
    EXPECT_EQ(code, 0) << "run " << runs;
    ExpectNothingLeft();
    scenes += feed.scenes();
    closed = feed.closed();
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("storm: %ld gestures (%ld display events), %ld scenes, %ld runs\n",
              count - storm.left(), storm.events(), scenes, runs);
  EXPECT_EQ(storm.left(), 0);
  EXPECT_GT(scenes, 0) << "the storm never started a scene";
}

}  // namespace
}  // namespace wevo::scenes::test
