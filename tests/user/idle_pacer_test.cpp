// The pacer that lets PeekMessage sleep through the empty rounds of a frame-pacing loop: a
// simulated loop on its own, then the real queue on the headless display's virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "user/idle_pacer.h"
#include "user_fixture.h"

namespace {

using wevo::user::IdlePacer;

// A program that draws a frame, reads the tick count and polls the queue until `limit`
// milliseconds have passed, as frame pacing does; the queue stays empty. Each empty peek sleeps
// for what the pacer allows, and a sleep longer than a millisecond wakes `oversleep` late.
struct Loop {
  IdlePacer pacer;
  std::uint32_t now = 1000;
  std::uint32_t oversleep = 0;

  struct Frame {
    std::uint32_t waited = 0;  // last reading - start reading
    int peeks = 0;
  };

  Frame Run(std::uint32_t limit) {
    const std::uint32_t start = Read();
    pacer.Presented();  // the first peek shows the frame drawn before the wait
    Frame frame;
    std::uint32_t reading = start;
    do {
      ++frame.peeks;
      const std::uint32_t wait = pacer.EmptyWait(now);
      now += wait + (wait > 1 ? oversleep : 0);
      if (wait > 1) pacer.Woke(now);
      reading = Read();
    } while (reading - start < limit);
    frame.waited = reading - start;
    return frame;
  }

  std::uint32_t Read() {
    pacer.TickRead(now);
    return now;
  }
};

TEST(IdlePacerTest, LearnsTheLimitAndNeverEndsAFrameLate) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> limits;  // one per frame
    std::uint32_t start = 1000;
  };
  const Case cases[] = {
      {"steady", std::vector<std::uint32_t>(12, 20)},
      {"across the wrap", std::vector<std::uint32_t>(12, 20), 0xFFFFFF80u},
      {"a longer limit", {20, 20, 20, 20, 20, 20, 30, 30, 30, 30}},
      {"alternating limits", {20, 5, 20, 5, 20, 5, 20, 5, 20, 5, 20, 5}},
  };
  for (const Case& c : cases) {
    Loop loop;
    loop.now = c.start;
    for (std::size_t i = 0; i < c.limits.size(); ++i) {
      const Loop::Frame f = loop.Run(c.limits[i]);
      EXPECT_EQ(f.waited, c.limits[i]) << c.what << ", frame " << i;
      if (i < IdlePacer::kHistory) {
        EXPECT_EQ(f.peeks, static_cast<int>(c.limits[i])) << c.what << ": a millisecond each";
      }
    }
  }
  Loop steady;
  for (int i = 0; i < 8; ++i) steady.Run(20);
  EXPECT_EQ(steady.Run(20).peeks, 2) << "one sleep, then the last millisecond";
}

TEST(IdlePacerTest, AShorterLimitCostsOneLateFrameAtMost) {
  Loop loop;
  for (int i = 0; i < 8; ++i) loop.Run(20);
  const Loop::Frame changed = loop.Run(5);
  EXPECT_EQ(changed.waited, 19u) << "stops at the first reading after the sleep";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(loop.Run(5).waited, 5u) << "frame " << i;
}

TEST(IdlePacerTest, WakingLateWidensTheMargin) {
  Loop loop;
  for (int i = 0; i < 8; ++i) loop.Run(20);
  loop.oversleep = 3;
  EXPECT_EQ(loop.Run(20).waited, 22u) << "the first sleep that wakes 3 ms late";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(loop.Run(20).waited, 20u) << "frame " << i;
  loop.oversleep = 0;
  EXPECT_GT(loop.Run(20).peeks, 2) << "the millisecond rounds start earlier for a while";
  for (int i = 0; i < 8; ++i) loop.Run(20);
  EXPECT_EQ(loop.Run(20).peeks, 2) << "and late again once the sleeps wake on time";
}

TEST(IdlePacerTest, WithoutTickReadingsOrAfterAMessageNothingStartsAFrame) {
  IdlePacer blind;  // another tick source: the pacer never sees a reading
  for (int i = 0; i < 100; ++i) {
    blind.Presented();
    EXPECT_EQ(blind.EmptyWait(1000 + i), 1u);
  }

  Loop loop;
  for (int i = 0; i < 8; ++i) loop.Run(20);
  // A message mid-frame and the repaint it causes: the frame keeps the start it had.
  const std::uint32_t start = loop.Read();
  loop.pacer.Presented();
  loop.pacer.Found();
  loop.now += 5;
  loop.Read();
  loop.pacer.Presented();
  const std::uint32_t wait = loop.pacer.EmptyWait(loop.now);
  EXPECT_EQ(loop.now + wait, start + 19) << "still a millisecond before the frame's limit";
}

// The real queue: PeekMessage on an empty queue sleeps as the pacer allows, input still comes at
// its time, and a frame ends at the same tick as it would with millisecond rounds.
class PacedQueueTest : public wevo::user::testing::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    hwnd_ = MakeFrame(false);
    ASSERT_NE(hwnd_, nullptr);
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    Drain();
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    UserTest::TearDown();
  }

  // Draws (so the next peek presents), then polls for 20 ms as frame pacing does, dispatching
  // what comes. Returns how many times it peeked.
  int Frame(DWORD* waited = nullptr) {
    HDC dc = GetDC(hwnd_);
    PatBlt(dc, 0, 0, 4, 4, BLACKNESS);
    ReleaseDC(hwnd_, dc);
    const DWORD start = GetTickCount();
    int peeks = 0;
    MSG msg;
    DWORD now = start;
    do {
      ++peeks;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        GetMessage(&msg, nullptr, 0, 0);
        DispatchMessage(&msg);
      }
      now = GetTickCount();
    } while (now - start < 20);
    if (waited != nullptr) *waited = now - start;
    return peeks;
  }

  HWND hwnd_ = nullptr;
};

TEST_F(PacedQueueTest, EmptyRoundsSleepAndInputComesOnTime) {
  for (int i = 0; i < 6; ++i) {
    DWORD waited = 0;
    Frame(&waited);
    EXPECT_EQ(waited, 20u) << "frame " << i;
  }
  DWORD waited = 0;
  EXPECT_LE(Frame(&waited), 2) << "the empty rounds were slept through";
  EXPECT_EQ(waited, 20u);

  std::vector<DWORD> key_times;
  handler_ = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_KEYDOWN) key_times.push_back(GetMessageTime());
    return false;
  };
  const std::uint64_t at = display_->Now() + 7;
  display_->Schedule(at, [&] {
    wevo::display::Event e;
    e.type = wevo::display::EventType::kKeyDown;
    e.window = Native(hwnd_);
    e.key = wevo::display::Key::kX;
    return e;
  }());
  Frame(&waited);
  EXPECT_EQ(waited, 20u);
  ASSERT_EQ(key_times.size(), 1u);
  EXPECT_EQ(key_times[0], static_cast<DWORD>(at)) << "woken by the key, not at the end";
}

}  // namespace
