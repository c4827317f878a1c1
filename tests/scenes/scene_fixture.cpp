/*
 * Drives whole runs of the program on a headless display and compares what its window shows with
 * pictures computed from the images. Run hands out one script step each time the display has
 * nothing left to deliver, while its present handler records each present and passes those of the
 * current scene to on_present_. Command sets the scene's start before it posts, so the callback
 * and SceneFrame count from the same present. The pixel checks read through client_, which the
 * present handler refreshes from the window's layout, so they need a present with a live main
 * frame first.
 */
#include "scene_fixture.h"

#include <string_view>

#include "framework/run.h"
#include "gdi/surface.h"
#include "gdi/testing.h"
#include "user/testing.h"

namespace wevo::scenes::test {

void SceneTest::SetUp() { kernel::SetCalendarTime(kCalendarTime); }

// The calendar time and the injected failures live outside the fixture, so they would carry over
// into the next test.
void SceneTest::TearDown() {
  kernel::SetCalendarTime(std::nullopt);
  gdi::testing::ClearFailures();
}

int SceneTest::Run(std::vector<Step> steps) {
  display_ = std::make_shared<HeadlessDisplay>(zoom_);
  display_->SetClock(start_clock_);
  presents_.clear();
  // Room for a 2000-frame scene and its start-up presents: push_back must not reallocate while
  // NoAllocationTest is counting.
  presents_.reserve(8192);
  // No index reaches SIZE_MAX, so an on_present_ left from an earlier run stays silent until a
  // scene start is marked.
  scene_start_ = SIZE_MAX;
  std::size_t next = 0;
  display_->SetStarvedHandler([&](HeadlessDisplay& d) {
    if (next < steps.size()) {
      steps[next++](d, app_);
    } else {
      ADD_FAILURE() << "the program waits, and the script has nothing more";
    }
    // A step that failed before it scripted the end: close, so that the run ends anyway.
    if (d.Pending() == 0 && !d.Windows().empty()) d.RequestClose(d.Windows().back());
  });
  display_->SetPresentHandler(
      [this](WindowId, const HeadlessWindowState& state, const wevo::Rect&) {
        CMainFrame* frame = Frame(app_);
        // Without a live main window client_ keeps its last value.
        if (frame != nullptr && frame->m_hWnd != nullptr) {
          if (auto layout = user::LayoutOf(frame->m_hWnd)) client_ = layout->client;
        }
        // Recorded before the callback runs, so SceneFrames already counts the present being
        // looked at.
        presents_.push_back({display_->Now(), hash_frames_ ? Hash(state) : 0});
        const std::size_t index = presents_.size() - 1;
        if (on_present_ && index >= scene_start_) on_present_(*display_, app_, state, index);
      });
  framework::RunOptions options;
  options.display = display_;
  int code = framework::RunApplication(app_, options);
  EXPECT_EQ(next, steps.size()) << "the program ended before the script did";
  return code;
}

void SceneTest::Command(HeadlessDisplay& d, CSpriteApp& app, UINT id) {
  // The current size is the index that the next present will get: after 3 presents the scene
  // starts at 3, and SceneFrame(0) is presents_[3].
  MarkSceneStart();
  Frame(app)->PostMessage(WM_COMMAND, id);
  // A posted message is no input: give the clock somewhere to go.
  d.ScheduleIn(1, display::Event{display::EventType::kFocusGained, Window(d)});
}

const Presented& SceneTest::SceneFrame(std::size_t n) const {
  // Static, so that the reference returned after a failure stays valid.
  static const Presented none;
  if (scene_start_ + n >= presents_.size()) {
    ADD_FAILURE() << "no frame " << n << " of the scene";
    return none;
  }
  return presents_[scene_start_ + n];
}

std::uint64_t SceneTest::Hash(const HeadlessWindowState& state) const {
  std::uint64_t h = 0;
  for (int y = client_.top; y < client_.bottom; ++y) {
    const auto* row = state.pixels.data() + static_cast<std::size_t>(y) * state.width;
    std::string_view bytes(reinterpret_cast<const char*>(row + client_.left),
                           static_cast<std::size_t>(client_.right - client_.left) * 4);
    // The multiplication comes before the XOR and makes the order of rows count. std::hash is only
    // sure to repeat within one execution, so compare these hashes within a process and never
    // store them.
    h = h * 1099511628211u ^ std::hash<std::string_view>{}(bytes);
  }
  return h;
}

std::uint32_t SceneTest::Shown(const HeadlessWindowState& state, int x, int y) const {
  return state.Pixel(client_.left + x, client_.top + y);
}

std::uint32_t SceneTest::Shown(HeadlessDisplay& d, int x, int y) const {
  return Shown(*d.Window(Window(d)), x, y);
}

BYTE SceneTest::Index(const CDibBitmap& image, int x, int y) {
  // DIB rows are padded to 4 bytes: a width of 50 gives (400 + 31) / 32 = 13 words, 52 bytes.
  int stride = ((8 * image.m_nWidth + 31) / 32) * 4;
  // The rows are stored bottom-up, so y = 0 is the last row in memory.
  return image.m_pBits[(image.m_nHeight - 1 - y) * stride + x];
}

std::uint32_t SceneTest::Colour(const CDibBitmap& image, int x, int y) {
  const RGBQUAD& q = image.m_pInfo->bmiColors[Index(image, x, y)];
  return (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}

std::vector<std::uint32_t> SceneTest::Expected(const CMainFrame& frame,
                                               std::initializer_list<Placed> back_to_front) {
  const CDibBitmap& background = frame.m_background;
  const int w = background.m_nWidth;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * background.m_nHeight);
  for (int y = 0; y < background.m_nHeight; ++y) {
    for (int x = 0; x < w; ++x) out[y * w + x] = Colour(background, x, y);
  }
  for (const Placed& p : back_to_front) {
    const CKeySprite& s = *p.sprite;
    for (int y = 0; y < s.m_nHeight; ++y) {
      for (int x = 0; x < s.m_nFrameWidth; ++x) {
        // Frames lie side by side in the strip: frame 3 of width 50 starts at column 150.
        int sx = p.frame * s.m_nFrameWidth + x;
        // Transparency goes by index, not colour: another entry with the key's colour is still
        // drawn.
        if (Index(s, sx, y) == s.m_nKeyIndex) continue;
        // Nothing is clipped here, so a placement must lie wholly inside the background.
        out[(p.y + y) * w + p.x + x] = Colour(s, sx, y);
      }
    }
  }
  return out;
}

::testing::AssertionResult SceneTest::ShowsExactly(
    const HeadlessWindowState& state, const std::vector<std::uint32_t>& expected) const {
  const int w = client_.right - client_.left;
  const int h = client_.bottom - client_.top;
  // Keeps the index into expected in range below.
  if (static_cast<std::size_t>(w) * h != expected.size()) {
    return ::testing::AssertionFailure() << "client area " << w << " x " << h;
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (Shown(state, x, y) != expected[y * w + x]) {
        return ::testing::AssertionFailure()
               << "client pixel " << x << "," << y << " shows " << std::hex << Shown(state, x, y)
               << ", expected " << expected[y * w + x];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SceneTest::ShowsCanvas(HeadlessDisplay& d, CSpriteApp& app) const {
  const CDibBitmap& canvas = Frame(app)->m_canvas;
  std::vector<std::uint32_t> expected;
  for (int y = 0; y < canvas.m_nHeight; ++y) {
    for (int x = 0; x < canvas.m_nWidth; ++x) expected.push_back(Colour(canvas, x, y));
  }
  return ShowsExactly(*d.Window(Window(d)), expected);
}

::testing::AssertionResult SceneTest::ImagesFree(CMainFrame& frame) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = nullptr;
  auto result = ::testing::AssertionSuccess();
  for (CDibBitmap* image : {&frame.m_background, &frame.m_canvas}) {
    // GDI lets a bitmap be selected into only one DC at a time, so a null return means another DC
    // still holds it.
    HGDIOBJ previous = ::SelectObject(dc, image->m_hObject);
    if (previous == nullptr) {
      result = ::testing::AssertionFailure()
               << (image == &frame.m_canvas ? "m_canvas" : "m_background")
               << " is still selected somewhere";
    } else if (old == nullptr) {
      // Only the first successful selection returns the DC's own bitmap; the next one returns the
      // image selected before it.
      old = previous;
    }
  }
  // Puts the DC's own bitmap back, so the check itself leaves no image selected.
  if (old != nullptr) ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return result;
}

void SceneTest::ExpectNothingLeft() {
  using gdi::ObjectKind;
  for (ObjectKind kind :
       {ObjectKind::kDc, ObjectKind::kBitmap, ObjectKind::kPalette, ObjectKind::kBrush}) {
    EXPECT_EQ(gdi::LiveObjectCount(kind), 0) << "GDI objects of kind " << static_cast<int>(kind);
  }
  EXPECT_EQ(user::LiveWindowCount(), 0u);
  EXPECT_EQ(user::LiveMenuCount(), 0u);
  EXPECT_EQ(user::LiveIconCount(), 0u);
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
}

}  // namespace wevo::scenes::test
