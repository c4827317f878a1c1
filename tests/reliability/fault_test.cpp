// Fault injection: for every n over the program's start-up (from its start to the window shown
// and idle) and over a scene's set-up, the n-th call of each operation that can fail for want
// of resources fails: GetDC, CreateCompatibleDC, CreateDIBSection, SelectObject, CreatePalette
// and operator new. First a clean run counts the calls, then each one is made to fail in turn.
//
// The program must never crash and must leave nothing behind. A start-up that cannot have its
// window or its pictures ends with one line on standard error and status 1; a scene whose
// set-up fails ends without a frame, and the window goes on working: the next scene runs.
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "counting_new.h"
#include "framework/run.h"
#include "gdi/testing.h"
#include "reliability.h"
#include "resource.h"
#include "scene_fixture.h"

namespace wevo::scenes::test {
namespace {

using gdi::testing::Operation;
using reliability::Census;

// What can be made to fail: one of the platform's operations, or operator new.
struct Fault {
  const char* name;
  std::optional<Operation> op;  // none: operator new

  long Calls() const { return op ? gdi::testing::Calls(*op) : wevo::testing::NewCount(); }
  void Arm(long skip) const {
    if (op) {
      gdi::testing::FailNext(*op, static_cast<int>(skip));
    } else {
      wevo::testing::FailAllocation(skip);
    }
  }
};

const Fault kFaults[] = {
    {"GetDC", Operation::kGetDc},
    {"CreateCompatibleDC", Operation::kCreateCompatibleDc},
    {"CreateDIBSection", Operation::kCreateDibSection},
    {"SelectObject", Operation::kSelectObject},
    {"CreatePalette", Operation::kCreatePalette},
    {"operator new", std::nullopt},
};

void Disarm() {
  gdi::testing::ClearFailures();
  wevo::testing::ClearAllocationFailure();
}

// How one run ended.
struct Ending {
  int code = -1;
  std::string error;  // what it wrote on standard error
};

class FaultTest : public SceneTest {
 protected:
  void TearDown() override {
    Disarm();
    SceneTest::TearDown();
  }

  // Runs the program through the steps; `arm` runs just before the program starts, when
  // nothing more of the test's own set-up will allocate.
  Ending RunArmed(const std::function<void()>& arm, std::vector<Step> steps) {
    display_ = std::make_shared<HeadlessDisplay>();
    display_->SetClock(start_clock_);
    std::size_t next = 0;
    display_->SetStarvedHandler([&](HeadlessDisplay& d) {
      if (next < steps.size()) {
        steps[next++](d, app_);
      } else {
        ADD_FAILURE() << "the program waits, and the script has nothing more";
      }
      if (d.Pending() == 0 && !d.Windows().empty()) d.RequestClose(d.Windows().back());
    });
    display_->SetPresentHandler([this](WindowId, const HeadlessWindowState&, const wevo::Rect&) {
      auto* frame = Frame(app_);
      if (on_busy_frame_ && frame != nullptr && frame->m_hWnd != nullptr && frame->m_bBusy) {
        on_busy_frame_(*display_, app_);
      }
    });
    framework::RunOptions options;
    options.display = display_;
    Ending ending;
    ::testing::internal::CaptureStderr();
    arm();
    try {
      ending.code = framework::RunApplication(app_, options);
    } catch (...) {
      Disarm();
      ADD_FAILURE() << "an exception left the program";
    }
    Disarm();
    ending.error = ::testing::internal::GetCapturedStderr();
    display_.reset();
    return ending;
  }

  // An ending with status 0 says nothing; any other says one line, in the program's name.
  static ::testing::AssertionResult EndsClearly(const Ending& e) {
    std::size_t lines = 0;
    for (char c : e.error) lines += c == '\n';
    if (e.code == 0 && e.error.empty()) return ::testing::AssertionSuccess();
    const bool from_us = e.error.starts_with("Wevo: cannot start: ") ||
                         e.error.starts_with("Wevo: stopped: ") ||
                         e.error.starts_with("Wevo: cannot open a window: ");
    if (e.code != 0 && lines == 1 && e.error.back() == '\n' && from_us) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "status " << e.code << ", standard error \"" << e.error << "\"";
  }

  // The window is up and idle with everything loaded.
  static ::testing::AssertionResult ReadyAndIdle(HeadlessDisplay& d, CSpriteApp& app) {
    CMainFrame* frame = Frame(app);
    if (frame == nullptr || frame->m_hWnd == nullptr) {
      return ::testing::AssertionFailure() << "no main window";
    }
    if (d.Windows().empty() || !d.Window(Window(d))->visible) {
      return ::testing::AssertionFailure() << "the window is not shown";
    }
    for (const CDibBitmap* image : {static_cast<const CDibBitmap*>(&frame->m_background),
                                    static_cast<const CDibBitmap*>(&frame->m_canvas),
                                    static_cast<const CDibBitmap*>(&frame->m_sprite1),
                                    static_cast<const CDibBitmap*>(&frame->m_sprite2),
                                    static_cast<const CDibBitmap*>(&frame->m_sprite3)}) {
      if (image->m_hObject == nullptr || image->m_palette.m_hObject == nullptr) {
        return ::testing::AssertionFailure() << "a picture or its palette is missing";
      }
    }
    if (frame->m_bBusy) return ::testing::AssertionFailure() << "busy";
    return ::testing::AssertionSuccess();
  }

  std::function<void(HeadlessDisplay&, CSpriteApp&)> on_busy_frame_;
};

TEST_F(FaultTest, EveryFailureDuringStartUpEndsWithOneLineOrAWorkingWindow) {
  const auto clock_start = std::chrono::steady_clock::now();
  // The clean run: what start-up calls, up to the window shown and idle. The second one
  // counts: the first also makes what lives as long as the process (caches, stock objects).
  long calls[std::size(kFaults)] = {};
  long before[std::size(kFaults)] = {};
  for (int pass = 0; pass < 2; ++pass) {
    Ending clean = RunArmed(
        [&] {
          for (std::size_t i = 0; i < std::size(kFaults); ++i) before[i] = kFaults[i].Calls();
        },
        {[&](HeadlessDisplay& d, CSpriteApp& app) {
          for (std::size_t i = 0; i < std::size(kFaults); ++i)
            calls[i] = kFaults[i].Calls() - before[i];
          EXPECT_TRUE(ReadyAndIdle(d, app));
          d.RequestClose(Window(d));
        }});
    ASSERT_EQ(clean.code, 0);
    ASSERT_TRUE(clean.error.empty()) << clean.error;
    ExpectNothingLeft();
  }

  long tried = 0, failed_runs = 0;
  std::set<std::string> lines;  // what the failed start-ups said
  for (std::size_t i = 0; i < std::size(kFaults); ++i) {
    const Fault& fault = kFaults[i];
    for (long n = 0; n < calls[i]; ++n) {
      SCOPED_TRACE(std::string(fault.name) + " call " + std::to_string(n) + " of start-up fails");
      bool up = false;
      Ending e = RunArmed([&] { fault.Arm(n); }, {[&](HeadlessDisplay& d, CSpriteApp& app) {
                            Disarm();
                            up = true;
                            EXPECT_TRUE(ReadyAndIdle(d, app));
                            d.RequestClose(Window(d));
                          }});
      ++tried;
      failed_runs += e.code != 0;
      if (e.code != 0) lines.insert(e.error);
      EXPECT_TRUE(EndsClearly(e));
      EXPECT_EQ(up, e.code == 0) << "status " << e.code << (up ? " after" : " without")
                                 << " the window up and idle";
      ExpectNothingLeft();
      if (HasFailure()) return;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start).count();
  std::printf("start-up: %ld fault points (", tried);
  for (std::size_t i = 0; i < std::size(kFaults); ++i) {
    std::printf("%s%s %ld", i == 0 ? "" : ", ", kFaults[i].name, calls[i]);
  }
  std::printf("), %ld ended with one line, %.1f s:\n", failed_runs, seconds);
  for (const std::string& line : lines) std::printf("  %s", line.c_str());
  EXPECT_GT(tried, 0);
}

TEST_F(FaultTest, EveryFailureInASceneSetUpEndsTheSceneAndTheWindowGoesOn) {
  const auto clock_start = std::chrono::steady_clock::now();
  long tried = 0, ended_early = 0, stopped = 0;
  for (UINT scene : {UINT{ID_GO_FREEMOVE}, UINT{ID_GO_AGAINSTMOVE}}) {
    const UINT other = scene == ID_GO_FREEMOVE ? ID_GO_AGAINSTMOVE : ID_GO_FREEMOVE;
    const char* scene_name = scene == ID_GO_FREEMOVE ? "Free Move" : "Against Move";
    // The clean run: what the set-up calls, from the command to the first frame.
    long calls[std::size(kFaults)] = {};
    long before[std::size(kFaults)] = {};
    // Twice: the second run counts (see the start-up test).
    int frames = 0;
    WindowId window = display::kNoWindow;
    on_busy_frame_ = [&](HeadlessDisplay& d, CSpriteApp&) {
      if (frames++ == 0) {
        for (std::size_t i = 0; i < std::size(kFaults); ++i)
          calls[i] = kFaults[i].Calls() - before[i];
      }
      if (frames == 3) d.RequestClose(window);
    };
    for (int pass = 0; pass < 2; ++pass) {
      frames = 0;
      Ending clean = RunArmed([] {}, {[&](HeadlessDisplay& d, CSpriteApp& app) {
                                window = Window(d);
                                Command(d, app, scene);
                                for (std::size_t i = 0; i < std::size(kFaults); ++i) {
                                  before[i] = kFaults[i].Calls();
                                }
                              }});
      ASSERT_EQ(clean.code, 0);
      ASSERT_EQ(frames, 3);
    }

    std::printf("%s's set-up calls:", scene_name);
    for (std::size_t i = 0; i < std::size(kFaults); ++i) {
      std::printf(" %s %ld", kFaults[i].name, calls[i]);
    }
    std::printf("\n");
    for (std::size_t i = 0; i < std::size(kFaults); ++i) {
      const Fault& fault = kFaults[i];
      for (long n = 0; n < calls[i]; ++n) {
        SCOPED_TRACE(std::string(fault.name) + " call " + std::to_string(n) + " of " + scene_name +
                     "'s set-up fails");
        Census idle;
        bool second = false;
        frames = 0;
        // Nothing here allocates while the failure is armed, so that it falls in the program.
        on_busy_frame_ = [&](HeadlessDisplay& d, CSpriteApp&) {
          if (++frames == 3) d.RequestClose(window);
        };
        Ending e = RunArmed([] {}, {[&](HeadlessDisplay& d, CSpriteApp& app) {
                                      idle = Census::Now();
                                      window = Window(d);
                                      Command(d, app, scene);
                                      fault.Arm(n);
                                    },
                                    [&](HeadlessDisplay& d, CSpriteApp& app) {
                                      // The scene ended by itself: before its first frame, and
                                      // cleanly.
                                      Disarm();
                                      CMainFrame* frame = Frame(app);
                                      EXPECT_EQ(frames, 0) << "the scene ended after frames";
                                      EXPECT_FALSE(frame->m_bBusy);
                                      EXPECT_TRUE(frame->m_list.IsEmpty());
                                      EXPECT_TRUE(ImagesFree(*frame));
                                      EXPECT_EQ(Census::Now(), idle);
                                      second = true;
                                      Command(d, app, other);
                                    }});
        ++tried;
        ended_early += second;
        stopped += e.code != 0;
        EXPECT_TRUE(second) << "the scene did not end before its first frame";
        EXPECT_EQ(e.code, 0);
        EXPECT_EQ(e.error, "");
        EXPECT_EQ(frames, 3) << "the next scene ran";
        ExpectNothingLeft();
        if (HasFailure()) return;
      }
    }
    on_busy_frame_ = nullptr;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start).count();
  std::printf(
      "scene set-up: %ld fault points, %ld scenes ended before their first frame, "
      "%ld runs ended with one line, %.1f s\n",
      tried, ended_early, stopped, seconds);
  EXPECT_GT(tried, 0);
}

}  // namespace
}  // namespace wevo::scenes::test
