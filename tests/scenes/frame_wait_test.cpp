// FrameWait on its own, inside a running application on the headless display: it drains the
// queue, idles with counts 0 and 1, waits by the tick count across its wrap, and turns the
// quit message into the quit signal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "FrameWait.h"
#include "display/headless.h"
#include "framework/run.h"

namespace wevo::scenes::test {
namespace {

using display::HeadlessDisplay;

// Runs `body` from InitInstance, with the application's idle calls recorded and whether the
// body came back.
class CWaitApp : public CWinApp {
 public:
  std::function<void()> body;
  bool body_finished = false;
  std::vector<LONG> idle_counts;

  BOOL InitInstance() override {
    body();
    body_finished = true;
    return FALSE;
  }
  BOOL OnIdle(LONG lCount) override {
    idle_counts.push_back(lCount);
    return CWinApp::OnIdle(lCount);
  }
};

class FrameWaitTest : public ::testing::Test {
 protected:
  void Run(std::function<void()> body) {
    app_.body = std::move(body);
    app_.body_finished = false;
    framework::RunOptions options;
    options.display = display_;
    framework::RunApplication(app_, options);
    EXPECT_TRUE(app_.body_finished) << "the checks ran to their end inside the application";
  }

  std::shared_ptr<HeadlessDisplay> display_ = std::make_shared<HeadlessDisplay>();
  CWaitApp app_;
};

TEST_F(FrameWaitTest, ZeroDrainsTheQueueAndIdlesOnce) {
  Run([&] {
    for (int i = 0; i < 3; ++i) ::PostMessage(nullptr, WM_USER + i, 0, 0);
    FrameWait(0);
    MSG msg;
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD));
    EXPECT_EQ(app_.idle_counts, (std::vector<LONG>{0, 1}));
  });
}

TEST_F(FrameWaitTest, WaitsByTheTickCountAcrossItsWrap) {
  for (std::uint64_t start : {std::uint64_t{1000}, std::uint64_t{0xFFFFFFFFu} - 5}) {
    display_->SetClock(start);
    app_.idle_counts.clear();
    Run([&] {
      const std::uint64_t before = display_->Now();
      FrameWait(20);
      const std::uint64_t waited = display_->Now() - before;
      EXPECT_EQ(waited, 20u) << "from " << start;
      EXPECT_GE(app_.idle_counts.size(), 2u);
    });
  }
}

TEST_F(FrameWaitTest, TheQuitMessageBecomesTheQuitSignalAndLeavesTheQueue) {
  Run([&] {
    ::PostMessage(nullptr, WM_USER, 0, 0);
    ::PostQuitMessage(3);
    const std::uint64_t before = display_->Now();
    DWORD code = 0, flags = 0;
    std::size_t arguments = 99;
    try {
      FrameWait(1000);
    } catch (const STRUCTURED_EXCEPTION& e) {
      code = e.code();
      flags = e.flags();
      arguments = e.arguments().size();
    }
    EXPECT_EQ(code, DWORD{EXCEPTION_QUIT_APP});
    EXPECT_EQ(flags, DWORD{EXCEPTION_NONCONTINUABLE});
    EXPECT_EQ(arguments, 0u);
    EXPECT_LT(display_->Now() - before, 10u) << "at once, whatever the time left";
    MSG msg;
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD))
        << "the quit message is gone";
  });
}

}  // namespace
}  // namespace wevo::scenes::test
