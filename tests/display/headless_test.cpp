/*
 * Drives the in-memory display through its calls and checks its clock, event queue, pixels and
 * windows. Time is simulated: events are queued with a due time, and a wait moves the clock to the
 * next event or to the end of its timeout, so the order of scheduling and waiting decides what a
 * test sees. Showing or resizing a window queues events too, and these must be taken before later
 * ones can be checked. Pixels are read back through the window's state, whose pointer is fetched
 * once and read again after later calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/headless.h"

namespace wevo::display {
namespace {

// Leaves the time unset, since scheduling supplies it; x doubles as a tag that tells events of one
// type apart.
Event Make(EventType type, WindowId window, int x = 0) {
  Event e;
  e.type = type;
  e.window = window;
  e.x = x;
  return e;
}

class HeadlessTest : public ::testing::Test {
 protected:
  HeadlessDisplay d_;
  // Must stay below d_: members are initialized in declaration order, and this initializer already
  // calls the display.
  WindowId w_ = d_.NewWindow("Wevo", 8, 6);
};

TEST_F(HeadlessTest, ClockMovesOnlyWhenTheProgramWaits) {
  d_.SetClock(1000);
  std::vector<std::uint32_t> pixels(8 * 6, 0x123456);
  d_.Present(w_, {pixels.data(), 8, 6, 32}, {0, 0, 8, 6});
  // The first reading is thrown away; the second one shows that neither presenting nor reading the
  // clock moves it.
  d_.Ticks();
  EXPECT_EQ(d_.Ticks(), 1000u);

  EXPECT_EQ(d_.WaitEvent(20), std::nullopt);  // nothing scripted: the whole timeout passes
  EXPECT_EQ(d_.Ticks(), 1020u);
  EXPECT_EQ(d_.WaitEvent(0), std::nullopt);  // no wait: no time
  EXPECT_EQ(d_.Ticks(), 1020u);

  d_.Step(9);
  EXPECT_EQ(d_.Now(), 1029u);
}

TEST_F(HeadlessTest, WaitingAMillisecondAtATimeNeverOvertakesTheNextEvent) {
  // Due at 2 on a clock that starts at 0. The wait of 1 stops at 1, and the wait of 5 then stops
  // at 2, not at 6.
  d_.ScheduleIn(2, Make(EventType::kClose, w_));
  EXPECT_EQ(d_.WaitEvent(1), std::nullopt);
  EXPECT_EQ(d_.Now(), 1u);
  auto e = d_.WaitEvent(5);  // returns at the event's time
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, EventType::kClose);
  EXPECT_EQ(d_.Now(), 2u);
}

TEST_F(HeadlessTest, ScriptedEventsArriveAtTheirTimesInOrder) {
  // Scheduled out of order on purpose: the queue sorts by time, and x gives the expected order 1,
  // 2, 3.
  d_.Schedule(30, Make(EventType::kMouseMove, w_, 3));
  d_.Schedule(10, Make(EventType::kMouseMove, w_, 1));
  d_.Schedule(10, Make(EventType::kMouseMove, w_, 2));  // same time: after the first
  EXPECT_EQ(d_.WaitEvent(0), std::nullopt);  // not due yet
  // Events that are not due yet count as pending.
  EXPECT_EQ(d_.Pending(), 3u);

  auto a = d_.WaitEvent(kWaitForever);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->x, 1);
  EXPECT_EQ(a->time, 10u);
  // The clock already stands at 10, so the second event of that time comes without any waiting.
  auto b = d_.WaitEvent(0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->x, 2);
  EXPECT_EQ(d_.WaitEvent(15), std::nullopt);  // the next is 20 ms away
  EXPECT_EQ(d_.Now(), 25u);
  auto c = d_.WaitEvent(100);  // returns at the event's time, not the timeout's
  ASSERT_TRUE(c);
  EXPECT_EQ(c->x, 3);
  EXPECT_EQ(c->time, 30u);
  EXPECT_EQ(d_.Now(), 30u);
  EXPECT_EQ(d_.Pending(), 0u);
}

TEST_F(HeadlessTest, ClockWrapsAfter32Bits) {
  // 16 ms before the 32-bit wrap. The event is due at 0xFFFFFFF0 + 0x18 = 0x100000008, which an
  // event's time and Ticks() show as 8, while Now() keeps the full count.
  d_.SetClock(0xFFFFFFF0u);
  const std::uint32_t start = d_.Ticks();
  d_.ScheduleIn(0x18, Make(EventType::kClose, w_));
  EXPECT_EQ(d_.WaitEvent(0x10), std::nullopt);
  EXPECT_EQ(d_.Ticks(), 0u);
  auto e = d_.WaitEvent(kWaitForever);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->time, 8u);
  EXPECT_EQ(d_.Ticks() - start, 0x18u);  // unsigned difference across the wrap
  EXPECT_EQ(d_.Now(), 0x100000008u);
}

// A wait until a tick: to that tick, across the wrap; an event due sooner ends it then; a tick
// already reached is no wait at all.
TEST_F(HeadlessTest, WaitsUntilATick) {
  d_.SetClock(0xFFFFFFF0u);
  // The tick is ahead although its number is smaller: 0x8 - 0xFFFFFFF0 is 0x18 in 32 bits, so 24
  // ms pass.
  EXPECT_EQ(d_.WaitEventUntil(0x8), std::nullopt);
  EXPECT_EQ(d_.Now(), 0x100000008u);
  EXPECT_EQ(d_.WaitEventUntil(0xFFFFFFF8u), std::nullopt);  // 16 ms ago
  EXPECT_EQ(d_.Now(), 0x100000008u);
  d_.ScheduleIn(5, Make(EventType::kClose, w_));
  auto e = d_.WaitEventUntil(0x20);
  ASSERT_TRUE(e);
  // The event was set 5 ms after tick 8, so it ends the wait at 13. The same wait made again then
  // covers the remaining 19 ms.
  EXPECT_EQ(e->time, 0xDu);
  EXPECT_EQ(d_.WaitEventUntil(0x20), std::nullopt);
  EXPECT_EQ(d_.Ticks(), 0x20u);
}

TEST_F(HeadlessTest, StarvedWaitAsksTheScriptForMore) {
  int calls = 0;
  // Runs when an endless wait finds nothing queued. The close it adds lies 100 ms ahead, and the
  // same wait goes on to return it, so one call is enough.
  d_.SetStarvedHandler([&](HeadlessDisplay& d) {
    ++calls;
    d.RequestClose(w_, 100);
  });
  auto e = d_.WaitEvent(kWaitForever);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, EventType::kClose);
  EXPECT_EQ(d_.Now(), 100u);
  EXPECT_EQ(calls, 1);
}

TEST(HeadlessDeathTest, WaitingForeverWithNothingScriptedStopsLoudly) {
  HeadlessDisplay d;
  // Without a starved handler nothing could ever end this wait, so the display ends the process.
  // The statement runs in a child process, and the text is matched against its error output.
  EXPECT_DEATH(d.WaitEvent(kWaitForever), "waits for input forever");
}

TEST_F(HeadlessTest, PresentCopiesTheClippedAreaOnly) {
  std::vector<std::uint32_t> src(8 * 6);
  for (std::size_t i = 0; i < src.size(); ++i) {
    // Numbered from 1 so that no source pixel equals the 0 of an untouched one; the set top byte
    // must not show up in the window.
    src[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
  }
  std::vector<Rect> seen;
  d_.SetPresentHandler(
      [&](WindowId, const HeadlessWindowState&, const Rect& r) { seen.push_back(r); });

  // Rectangles are left, top, right, bottom, with right and bottom exclusive: this one covers
  // columns 2 to 4 of rows 1 and 2.
  ASSERT_TRUE(d_.Present(w_, {src.data(), 8, 6, 32}, {2, 1, 5, 3}));
  const HeadlessWindowState* s = d_.Window(w_);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(s->Pixel(x, y), inside ? static_cast<std::uint32_t>(y * 8 + x + 1) : 0u)
          << x << "," << y;  // the top byte is dropped
    }
  }
  // Beyond the content and the surface: clipped, not refused.
  ASSERT_TRUE(d_.Present(w_, {src.data(), 8, 6, 32}, {6, 4, 100, 100}));
  // The last source pixel: 5 * 8 + 7 + 1 = 48.
  EXPECT_EQ(s->Pixel(7, 5), 48u);
  EXPECT_TRUE(d_.Present(w_, {src.data(), 8, 6, 32}, {-5, -5, 0, 0}));  // nothing to show
  // The empty present returned true but reached neither the handler nor the count of presents.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (Rect{6, 4, 8, 6}));
  EXPECT_EQ(s->presents, 2u);
}

TEST_F(HeadlessTest, APresentCopiesOnlyItsChangedPartsButCountsItsArea) {
  std::vector<std::uint32_t> src(8 * 6, 7);
  ASSERT_TRUE(d_.Present(w_, {src.data(), 8, 6, 32}, {0, 0, 8, 6}));
  std::vector<Rect> seen;
  d_.SetPresentHandler(
      [&](WindowId, const HeadlessWindowState&, const Rect& r) { seen.push_back(r); });
  std::fill(src.begin(), src.end(), 9u);
  // Two damage rectangles, one reaching beyond the area: what lies outside them (and the area)
  // stays 7.
  const Rect damage[] = {{1, 1, 3, 2}, {6, 4, 20, 20}};
  // The second damage rectangle is cut to the area's right edge at 7, which leaves column 6 of
  // rows 4 and 5; column 7 keeps its old value.
  ASSERT_TRUE(d_.Present(w_, {src.data(), 8, 6, 32}, {0, 0, 7, 6}, damage));
  const HeadlessWindowState* s = d_.Window(w_);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool changed = (x >= 1 && x < 3 && y == 1) || (x == 6 && y >= 4);
      EXPECT_EQ(s->Pixel(x, y), changed ? 9u : 7u) << x << "," << y;
    }
  }
  // Nothing changed is still a present of its area: a frame the same as the one before.
  ASSERT_TRUE(d_.Present(w_, {src.data(), 8, 6, 32}, {0, 0, 8, 6}, {}));
  // An empty damage list copies nothing, unlike leaving the argument out, which copies the whole
  // area. The source holds 9 here, so a copy would show.
  EXPECT_EQ(s->Pixel(0, 0), 7u);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Rect{0, 0, 7, 6}));
  EXPECT_EQ(seen[1], (Rect{0, 0, 8, 6}));
  // One more than the handler saw, because the first present came before it was set.
  EXPECT_EQ(s->presents, 3u);
}

TEST_F(HeadlessTest, PresentReadsBottomUpAndPaddedSurfaces) {
  // 3 × 2 stored bottom-up with a padded stride of 4 pixels.
  std::vector<std::uint32_t> store = {4, 5, 6, 0xDEAD, 1, 2, 3, 0xDEAD};
  // Points at the top row, which is stored last; the negative stride of 4 pixels * 4 bytes steps
  // back to the row below it.
  const PixelView up{store.data() + 4, 3, 2, -16};
  ASSERT_TRUE(d_.Present(w_, up, {0, 0, 8, 8}));
  const HeadlessWindowState* s = d_.Window(w_);
  EXPECT_EQ(s->Pixel(0, 0), 1u);
  EXPECT_EQ(s->Pixel(2, 0), 3u);
  EXPECT_EQ(s->Pixel(0, 1), 4u);
  // Would be 0xDEAD if the row's padding were read: the 8 x 8 area is cut to the view's 3 x 2.
  EXPECT_EQ(s->Pixel(3, 0), 0u);
}

TEST_F(HeadlessTest, MalformedPresentsAreRefused) {
  std::vector<std::uint32_t> px(64, 7);
  // Each case spoils one thing. A row of 4 pixels needs 16 bytes, so a stride of 12 is too short,
  // and 18 is no multiple of 4.
  const struct {
    const char* what;
    WindowId window;
    PixelView view;
  } cases[] = {
      {"unknown window", 99, {px.data(), 4, 4, 16}},
      {"null pixels", w_, {nullptr, 4, 4, 16}},
      {"negative width", w_, {px.data(), -1, 4, 16}},
      {"stride too short", w_, {px.data(), 4, 4, 12}},
      {"stride not whole pixels", w_, {px.data(), 4, 4, 18}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(d_.Present(c.window, c.view, {0, 0, 4, 4})) << c.what;
  }
  // A refused present leaves both the pixels and the count untouched.
  EXPECT_EQ(d_.Window(w_)->Pixel(0, 0), 0u);
  EXPECT_EQ(d_.Window(w_)->presents, 0u);
}

TEST_F(HeadlessTest, WindowLifecycle) {
  for (auto [w, h] : std::initializer_list<std::pair<int, int>>{
           {0, 5}, {5, 0}, {-1, 5}, {kMaxWindowSize + 1, 5}}) {
    EXPECT_EQ(d_.NewWindow("bad", w, h), kNoWindow) << w << "x" << h;
  }
  // Read again after the resize below, so the state must stay at its address while the window
  // lives.
  const HeadlessWindowState* s = d_.Window(w_);
  EXPECT_EQ(s->title, "Wevo");
  EXPECT_FALSE(s->visible);  // created hidden

  ASSERT_TRUE(d_.Show(w_));
  auto e = d_.WaitEvent(0);  // becoming visible asks for a whole paint
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, EventType::kExpose);
  EXPECT_EQ(e->area, (Rect{0, 0, 8, 6}));

  // Not zero, so that the zeros after the resize prove that the old picture was cleared.
  std::vector<std::uint32_t> px(8 * 6, 0xABCDEF);
  d_.Present(w_, {px.data(), 8, 6, 32}, {0, 0, 8, 6});
  ASSERT_TRUE(d_.Resize(w_, 10, 3));
  EXPECT_EQ(s->width, 10);
  EXPECT_EQ(s->pixels, std::vector<std::uint32_t>(30, 0));  // what was shown is gone
  e = d_.WaitEvent(0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->area, (Rect{0, 0, 10, 3}));
  // A refused resize queues no expose: the next event taken is the one asked for below.
  EXPECT_FALSE(d_.Resize(w_, 0, 3));

  d_.Expose(w_, Rect{8, 2, 20, 20});  // clipped to the content
  d_.Expose(w_, Rect{50, 50, 60, 60});  // outside: dropped
  e = d_.WaitEvent(0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->area, (Rect{8, 2, 10, 3}));
  EXPECT_EQ(d_.WaitEvent(0), std::nullopt);

  // Still 5 ms away when the window is destroyed, so it is pending and has to be removed with it.
  d_.RequestClose(w_, 5);
  ASSERT_TRUE(d_.DestroyWindow(w_));
  EXPECT_EQ(d_.Pending(), 0u);  // its events went with it
  EXPECT_EQ(d_.Window(w_), nullptr);
  EXPECT_FALSE(d_.Show(w_));
  EXPECT_FALSE(d_.DestroyWindow(w_));
  EXPECT_NE(d_.NewWindow("next", 1, 1), w_);  // ids are not reused
}

TEST_F(HeadlessTest, IconsAreValidatedAndKept) {
  std::vector<std::uint32_t> big(32 * 32, 0xFF00FF00u), small(16 * 16, 0xFFFF0000u);
  const IconImage good[] = {{32, 32, big}, {16, 16, small}};
  ASSERT_TRUE(d_.SetIcon(w_, good));
  ASSERT_EQ(d_.Window(w_)->icons.size(), 2u);
  // Icon pixels keep their top byte, unlike presented ones.
  EXPECT_EQ(d_.Window(w_)->icons[1].pixels[0], 0xFFFF0000u);

  // 32 * 32 = 1024 pixels given for a size that needs 256.
  const IconImage wrong_count[] = {{16, 16, big}};
  const IconImage zero[] = {{0, 0, {}}};
  EXPECT_FALSE(d_.SetIcon(w_, wrong_count));
  EXPECT_FALSE(d_.SetIcon(w_, zero));
  EXPECT_FALSE(d_.SetIcon(w_, {}));
  // The refused calls left the earlier icons in place.
  EXPECT_EQ(d_.Window(w_)->icons.size(), 2u);
}

// The parts of an event that the key tests compare; window and time are left out.
struct Seen {
  EventType type;
  Key key;
  std::uint32_t modifiers;
  std::string text;
  bool operator==(const Seen&) const = default;
};

// Takes what is due now, in order. A wait of 0 does not move the clock, so later events stay
// queued.
std::vector<Seen> Drain(HeadlessDisplay& d) {
  std::vector<Seen> out;
  while (auto e = d.WaitEvent(0)) out.push_back({e->type, e->key, e->modifiers, e->text});
  return out;
}

TEST_F(HeadlessTest, KeyGestures) {
  using T = EventType;
  // A modifier's own key-down already carries its bit, and its key-up no longer does. With Alt
  // held the letter produces no text event.
  d_.KeyPress(w_, Key::kG, kModAlt);
  EXPECT_EQ(Drain(d_), (std::vector<Seen>{{T::kKeyDown, Key::kAlt, kModAlt, ""},
                                          {T::kKeyDown, Key::kG, kModAlt, ""},
                                          {T::kKeyUp, Key::kG, kModAlt, ""},
                                          {T::kKeyUp, Key::kAlt, 0, ""}}));
  // Text comes between the key's down and up, with Shift already applied and no key or modifiers
  // of its own.
  d_.KeyPress(w_, Key::kX, kModShift);
  EXPECT_EQ(Drain(d_), (std::vector<Seen>{{T::kKeyDown, Key::kShift, kModShift, ""},
                                          {T::kKeyDown, Key::kX, kModShift, ""},
                                          {T::kText, Key::kUnknown, 0, "X"},
                                          {T::kKeyUp, Key::kX, kModShift, ""},
                                          {T::kKeyUp, Key::kShift, 0, ""}}));
  d_.KeyPress(w_, Key::kF10);
  EXPECT_EQ(Drain(d_), (std::vector<Seen>{{T::kKeyDown, Key::kF10, 0, ""},
                                          {T::kKeyUp, Key::kF10, 0, ""}}));
  d_.AltF4(w_);
  const auto alt_f4 = Drain(d_);
  ASSERT_EQ(alt_f4.size(), 4u);
  EXPECT_EQ(alt_f4[1], (Seen{T::kKeyDown, Key::kF4, kModAlt, ""}));
}

TEST_F(HeadlessTest, ClickGesture) {
  d_.Click(w_, 30, 12, MouseButton::kRight, kModCtrl, 40);
  std::vector<Event> events;
  while (auto e = d_.WaitEvent(kWaitForever)) {
    events.push_back(*e);
    // Needed to end the loop: another endless wait would find an empty queue and end the process.
    if (e->type == EventType::kMouseUp) break;
  }
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, EventType::kMouseMove);
  EXPECT_EQ(events[1].type, EventType::kMouseDown);
  EXPECT_EQ(events[1].button, MouseButton::kRight);
  // The buttons held after the event: the right one on the press, none on the release.
  EXPECT_EQ(events[1].buttons, kButtonRight);
  EXPECT_EQ(events[2].buttons, 0u);
  for (const Event& e : events) {
    EXPECT_EQ(e.x, 30);
    EXPECT_EQ(e.y, 12);
    EXPECT_EQ(e.modifiers, kModCtrl);
    EXPECT_EQ(e.time, 40u);
  }
}

// Zoom 2: the window is twice the content's size, each content pixel a 2 x 2 block; positions
// and areas in the window's pixels come back divided, rounding down, also outside the window.
TEST(HeadlessZoomTest, BlocksAndPositionsInTheWindowsPixels) {
  HeadlessDisplay d(2);
  const WindowId w = d.NewWindow("Wevo", 3, 2);
  const HeadlessWindowState* state = d.Window(w);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->zoom, 2);
  EXPECT_EQ(state->width, 6);
  EXPECT_EQ(state->height, 4);

  std::vector<Rect> presented;
  d.SetPresentHandler(
      [&](WindowId, const HeadlessWindowState&, const Rect& area) { presented.push_back(area); });
  std::vector<std::uint32_t> content = {1, 2, 3, 4, 5, 6};
  // The area is in content pixels and the handler gets it doubled, as {2, 0, 6, 4}. Content column
  // 0 lies outside it, so its blocks stay 0.
  ASSERT_TRUE(d.Present(w, {content.data(), 3, 2, 12}, {1, 0, 3, 2}));
  const std::vector<std::uint32_t> shown = {0, 0, 2, 2, 3, 3,  //
                                            0, 0, 2, 2, 3, 3,  //
                                            0, 0, 5, 5, 6, 6,  //
                                            0, 0, 5, 5, 6, 6};
  EXPECT_EQ(state->pixels, shown);
  EXPECT_EQ(presented, (std::vector<Rect>{{2, 0, 6, 4}}));

  const struct {
    int x, y;        // in the window's pixels
    int want_x, want_y;
  } clicks[] = {{5, 3, 2, 1}, {4, 2, 2, 1}, {1, 1, 0, 0}, {-1, -2, -1, -1}, {7, 9, 3, 4}};
  for (const auto& c : clicks) {
    d.Click(w, c.x, c.y);
    // A click is three events: move, press and release.
    for (int i = 0; i < 3; ++i) {
      auto e = d.WaitEvent(0);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->x, c.want_x) << c.x << "," << c.y;
      EXPECT_EQ(e->y, c.want_y) << c.x << "," << c.y;
    }
  }
  // An exposed area becomes the content pixels that cover it.
  d.Expose(w, Rect{1, 1, 3, 2});
  auto e = d.WaitEvent(0);
  ASSERT_TRUE(e);
  // The left and top edges round down and the right and bottom ones up: 1, 1, 3, 2 becomes 0, 0,
  // 2, 1.
  EXPECT_EQ(e->area, (Rect{0, 0, 2, 1}));

  // Takes the content's size: 4 x 1 becomes 8 x 2 window pixels, 16 in all.
  ASSERT_TRUE(d.Resize(w, 4, 1));
  EXPECT_EQ(state->width, 8);
  EXPECT_EQ(state->height, 2);
  EXPECT_EQ(state->pixels.size(), 16u);
}

}  // namespace
}  // namespace wevo::display
