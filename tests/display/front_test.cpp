// The front of every display: what reaches a backend is checked and clipped, and what comes
// back from one is filtered, so that no backend repeats a rule.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/display.h"

namespace wevo::display {
namespace {

// A backend that writes down what it is asked and gives the events it is handed.
class Recorder final : public Backend {
 public:
  struct Presented {
    Rect area;
    std::vector<Rect> damage;
  };

  std::string_view Name() const override { return "recorder"; }
  bool NewWindow(WindowId, std::string_view, int, int) override {
    calls.push_back("new");
    return accept_windows;
  }
  void DestroyWindow(WindowId) override { calls.push_back("destroy"); }
  bool Show(WindowId) override {
    calls.push_back("show");
    return true;
  }
  void Hide(WindowId) override { calls.push_back("hide"); }
  void Resize(WindowId, int, int) override { calls.push_back("resize"); }
  bool SetIcon(WindowId, std::span<const IconImage>) override {
    calls.push_back("icon");
    return true;
  }
  bool Present(WindowId, const PixelView&, const Rect& area,
               std::span<const Rect> damage) override {
    presents.push_back({area, {damage.begin(), damage.end()}});
    return true;
  }
  void DescribeMenu(WindowId, const MenuDescription& menu) override { menus.push_back(menu); }
  std::optional<Event> Wait(std::uint64_t end) override {
    ends.push_back(end);
    return Take();
  }
  std::uint64_t Milliseconds() override { return now; }

  std::optional<Event> Take() {
    if (events.empty()) return std::nullopt;
    Event e = events.front();
    events.pop_front();
    return e;
  }

  bool accept_windows = true;
  std::uint64_t now = 0;
  std::vector<std::string> calls;
  std::vector<Presented> presents;
  std::vector<std::uint64_t> ends;
  std::deque<Event> events;
  std::vector<MenuDescription> menus;
};

class FrontTest : public ::testing::Test {
 protected:
  FrontTest() {
    auto backend = std::make_unique<Recorder>();
    b_ = backend.get();
    d_ = std::make_unique<Front>(std::move(backend));
    w_ = d_->NewWindow("Wevo", 8, 6);
    b_->calls.clear();
  }

  static Event Expose(WindowId window, Rect area) {
    Event e;
    e.type = EventType::kExpose;
    e.window = window;
    e.area = area;
    return e;
  }

  Recorder* b_;
  std::unique_ptr<Front> d_;
  WindowId w_;
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(10 * 10);
  PixelView view_{pixels_.data(), 10, 10, 40};
};

TEST_F(FrontTest, APresentReachesTheBackendClippedToTheSurfaceAndTheContent) {
  // The area within the surface (10 x 10) and the content (8 x 6), each part within that.
  const Rect damage[] = {{0, 0, 2, 2}, {7, 5, 20, 20}, {20, 0, 30, 1}, {3, 3, 3, 9}};
  ASSERT_TRUE(d_->Present(w_, view_, {1, -4, 50, 50}, damage));
  ASSERT_EQ(b_->presents.size(), 1u);
  EXPECT_EQ(b_->presents[0].area, (Rect{1, 0, 8, 6}));
  EXPECT_EQ(b_->presents[0].damage, (std::vector<Rect>{{1, 0, 2, 2}, {7, 5, 8, 6}}));

  // More damage rectangles than a backend takes: all of the area.
  const std::vector<Rect> many(kMaxDamage + 1, Rect{0, 0, 1, 1});
  ASSERT_TRUE(d_->Present(w_, view_, {0, 0, 4, 4}, many));
  EXPECT_EQ(b_->presents[1].damage, (std::vector<Rect>{{0, 0, 4, 4}}));

  // Nothing to show is success without the backend; a bad surface or window is a failure.
  EXPECT_TRUE(d_->Present(w_, view_, {8, 0, 9, 6}));
  EXPECT_TRUE(d_->Present(w_, {pixels_.data(), 0, 0, 0}, {0, 0, 8, 6}));
  EXPECT_FALSE(d_->Present(w_, {nullptr, 10, 10, 40}, {0, 0, 8, 6}));
  EXPECT_FALSE(d_->Present(w_, {pixels_.data(), 10, 10, 36}, {0, 0, 8, 6}));
  EXPECT_FALSE(d_->Present(w_ + 1, view_, {0, 0, 8, 6}));
  EXPECT_EQ(b_->presents.size(), 2u);
}

TEST_F(FrontTest, BadCallsNeverReachTheBackend) {
  for (auto [w, h] : std::initializer_list<std::pair<int, int>>{
           {0, 5}, {5, -1}, {kMaxWindowSize + 1, 5}}) {
    EXPECT_EQ(d_->NewWindow("bad", w, h), kNoWindow) << w << "x" << h;
  }
  EXPECT_FALSE(d_->Resize(w_, 0, 5));
  const IconImage malformed[] = {{2, 2, std::span(pixels_.data(), 3)}};
  EXPECT_FALSE(d_->SetIcon(w_, malformed));
  EXPECT_FALSE(d_->SetIcon(w_, {}));
  const WindowId unknown = w_ + 7;
  EXPECT_FALSE(d_->Show(unknown));
  EXPECT_FALSE(d_->Hide(unknown));
  EXPECT_FALSE(d_->Resize(unknown, 5, 5));
  EXPECT_FALSE(d_->DestroyWindow(unknown));
  EXPECT_EQ(b_->calls, std::vector<std::string>{});

  // A window the backend refuses is no window; one destroyed is gone for good.
  b_->accept_windows = false;
  EXPECT_EQ(d_->NewWindow("second", 4, 4), kNoWindow);
  EXPECT_TRUE(d_->DestroyWindow(w_));
  EXPECT_FALSE(d_->Show(w_));
  EXPECT_EQ(b_->calls, (std::vector<std::string>{"new", "destroy"}));
}

// A menu reaches the backend made consistent, and only when it changes.
TEST_F(FrontTest, AMenuDescriptionReachesTheBackendConsistentAndOnlyWhenItChanges) {
  const std::vector<MenuItemDescription> bar{{"&Go", false, false}};
  const std::vector<MenuItemDescription> go{
      {"Free Move", true, false}, {"", false, true}, {"E&xit", false, false}};
  struct Case {
    const char* what;
    MenuDescription sent;
    MenuDescription expected;
  };
  const Case cases[] = {
      {"the bar alone", {bar, -1, false, {}, -1, "Free Move"}, {bar, -1, false, {}, -1, "Free Move"}},
      {"a selection off the bar opens nothing",
       {bar, 1, true, go, 0, ""}, {bar, -1, false, {}, -1, ""}},
      {"a drop-down that does not show has no items", {bar, 0, false, go, 2, ""}, {bar, 0, false, {}, -1, ""}},
      {"a highlight on a separator is none", {bar, 0, true, go, 1, ""}, {bar, 0, true, go, -1, ""}},
      {"nothing is chosen while the menu is in use",
       {bar, 0, true, go, 2, "Free Move"}, {bar, 0, true, go, 2, ""}},
      {"a highlight past the items is none", {bar, 0, true, go, 3, ""}, {bar, 0, true, go, -1, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b_->menus.clear();
    ASSERT_TRUE(d_->DescribeMenu(w_, c.sent));
    ASSERT_EQ(b_->menus.size(), 1u);
    EXPECT_EQ(b_->menus[0], c.expected);
    // The same again, or another that comes out the same, changes nothing.
    ASSERT_TRUE(d_->DescribeMenu(w_, c.sent));
    ASSERT_TRUE(d_->DescribeMenu(w_, c.expected));
    EXPECT_EQ(b_->menus.size(), 1u);
  }
  EXPECT_FALSE(d_->DescribeMenu(w_ + 1, {}));
  // A new window starts without a menu: describing none tells its backend nothing.
  const WindowId other = d_->NewWindow("other", 4, 4);
  b_->menus.clear();
  ASSERT_TRUE(d_->DescribeMenu(other, {}));
  EXPECT_TRUE(b_->menus.empty());
}

// Events of windows that have gone are dropped, exposes come clipped to the content, and a
// visible window that changes size is asked for a whole paint.
TEST_F(FrontTest, EventsAsTheCallerMaySeeThem) {
  const WindowId gone = d_->NewWindow("gone", 4, 4);
  d_->DestroyWindow(gone);
  b_->events = {Expose(gone, kWholeContent), Expose(w_, {6, 4, 30, 30}), Expose(w_, {9, 0, 12, 6}),
                Expose(w_, kWholeContent)};
  std::vector<Rect> areas;
  while (auto e = d_->WaitEvent(0)) areas.push_back(e->area);
  EXPECT_EQ(areas, (std::vector<Rect>{{6, 4, 8, 6}, {0, 0, 8, 6}}));

  ASSERT_TRUE(d_->Resize(w_, 5, 3));  // hidden: nothing to paint
  EXPECT_EQ(d_->WaitEvent(0), std::nullopt);
  ASSERT_TRUE(d_->Show(w_));
  ASSERT_TRUE(d_->Resize(w_, 7, 2));
  auto e = d_->WaitEvent(0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, EventType::kExpose);
  EXPECT_EQ(e->area, (Rect{0, 0, 7, 2}));
  d_->Hide(w_);
  ASSERT_TRUE(d_->Resize(w_, 9, 9));
  EXPECT_EQ(d_->WaitEvent(0), std::nullopt);
}

// Every wait reaches the backend as an end on its clock: a timeout from now, a tick across the
// 32-bit wrap, a tick already gone (up to 2^31 ms ago) as now, and no end at all.
TEST_F(FrontTest, WaitsBecomeEndsOnTheBackendsClock) {
  b_->now = 0x1FFFFFFF0u;
  EXPECT_EQ(d_->Ticks(), 0xFFFFFFF0u);
  d_->WaitEvent(25);
  d_->WaitEventUntil(0x10);
  d_->WaitEventUntil(0xFFFFFFF0u);
  d_->WaitEventUntil(0x7FFFFFF1u);  // 2^31 - 1 ms ago
  d_->WaitEvent(kWaitForever);
  EXPECT_EQ(b_->ends, (std::vector<std::uint64_t>{0x200000009u, 0x200000010u, 0x1FFFFFFF0u,
                                                  0x1FFFFFFF0u, kNoEnd}));
}

}  // namespace
}  // namespace wevo::display
