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
    std::uint32_t first_wake = 0;  // where the first peek's wait ended - start reading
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
      if (frame.peeks == 1) frame.first_wake = now - start;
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
      {"steady", std::vector<std::uint32_t>(24, 20)},
      {"across the wrap", std::vector<std::uint32_t>(24, 20), 0xFFFFFF80u},
      {"a longer limit", {20, 20, 20, 20, 20, 20, 30, 30, 30, 30}},
      {"alternating limits", {20, 5, 20, 5, 20, 5, 20, 5, 20, 5, 20, 5, 20, 5, 20, 5, 20, 5}},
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
}

TEST(IdlePacerTest, AStableLimitCostsOneSleepToItsEndAndEveryKthFrameVerifies) {
  constexpr int k = static_cast<int>(IdlePacer::kVerifyEvery);
  Loop loop;
  // The first frame has no start (nothing came before it), then the history fills.
  for (std::size_t i = 0; i <= IdlePacer::kHistory; ++i) loop.Run(20);
  std::vector<int> verifying;  // which frames took a second peek
  for (int i = 0; i < 3 * k; ++i) {
    const Loop::Frame f = loop.Run(20);
    EXPECT_EQ(f.waited, 20u) << "frame " << i;
    if (f.peeks == 1) {
      EXPECT_EQ(f.first_wake, 20u) << "frame " << i << ": the sleep ends at the end tick itself";
    } else {
      EXPECT_EQ(f.peeks, 2) << "frame " << i;
      EXPECT_EQ(f.first_wake, 19u) << "frame " << i << ": a tick short, then one round";
      verifying.push_back(i);
    }
  }
  ASSERT_EQ(verifying.size(), 3u);
  EXPECT_EQ(verifying[1] - verifying[0], k);
  EXPECT_EQ(verifying[2] - verifying[1], k);
}

TEST(IdlePacerTest, AShorterLimitIsFoundWithinKFramesAndThenKeptExactly) {
  constexpr std::size_t k = IdlePacer::kVerifyEvery;
  struct Case {
    std::uint32_t shorter;
    int exact_peeks;  // of the first frame that ends at the new limit
  };
  // The limit shrinks at every point of the verification cycle, by many ticks (found by a
  // verifying frame, then measured afresh) or by one (where the verifying frame stops).
  for (const auto [shorter, exact_peeks] : {Case{5, 5}, Case{19, 1}}) {
    for (std::size_t phase = 0; phase < k; ++phase) {
      Loop loop;
      for (std::size_t i = 0; i <= IdlePacer::kHistory + phase; ++i) loop.Run(20);
      std::size_t late = 0;
      Loop::Frame f = loop.Run(shorter);
      while (f.waited != shorter && late <= k) {
        EXPECT_LE(f.waited, 20u) << "no later than the old limit";
        ++late;
        f = loop.Run(shorter);
      }
      EXPECT_LE(late, k) << "limit " << shorter << ", phase " << phase;
      EXPECT_EQ(f.peeks, exact_peeks) << "limit " << shorter << ", phase " << phase;
      for (std::size_t i = 0; i < 2 * k; ++i) {
        EXPECT_EQ(loop.Run(shorter).waited, shorter) << "phase " << phase << ", frame " << i;
      }
    }
  }
}

TEST(IdlePacerTest, WakingLateWidensTheMargin) {
  Loop loop;
  for (int i = 0; i < 5; ++i) loop.Run(20);
  loop.oversleep = 3;
  EXPECT_EQ(loop.Run(20).waited, 23u) << "the first sleep that wakes 3 ms late";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(loop.Run(20).waited, 20u) << "frame " << i;
  loop.oversleep = 0;
  const Loop::Frame on_time = loop.Run(20);
  EXPECT_EQ(on_time.waited, 20u);
  EXPECT_EQ(on_time.first_wake, 17u) << "the rounds start earlier for a while";
  for (int i = 0; i < 8; ++i) loop.Run(20);
  EXPECT_EQ(loop.Run(20).peeks, 1) << "and end at the limit again once the sleeps wake on time";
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
  EXPECT_EQ(loop.now + wait, start + 20) << "still to the frame's limit";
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
    const RECT square{0, 0, 4, 4};
    FillRect(dc, &square, GetSysColorBrush(COLOR_WINDOWTEXT));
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
  // One sleep to the end tick per frame, and a second peek on every verifying frame.
  constexpr int k = static_cast<int>(wevo::user::IdlePacer::kVerifyEvery);
  int peeks = 0;
  DWORD waited = 0;
  for (int i = 0; i < 2 * k; ++i) {
    peeks += Frame(&waited);
    EXPECT_EQ(waited, 20u) << "frame " << i;
  }
  EXPECT_EQ(peeks, 2 * k + 2) << "the empty rounds were slept through";

  std::vector<DWORD> key_times;
  handler_ = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_KEYDOWN) key_times.push_back(GetTickCount());  // when it is handled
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
