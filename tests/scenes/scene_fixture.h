// Whole runs of Wevo on the headless display with scripted input and the virtual clock, and
// what the scene tests look at: every frame presented, and the client area as it should look.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "MainFrame.h"
#include "SpriteApp.h"
#include "display/headless.h"

namespace wevo::scenes::test {

using display::HeadlessDisplay;
using display::HeadlessWindowState;
using display::WindowId;

// The calendar time that the scene tests fix, unless a test says otherwise.
inline constexpr std::time_t kCalendarTime = 1700000000;

// A step runs whenever the program waits for input with nothing scripted; it looks at the
// program and scripts what comes next. The last step must end the program.
using Step = std::function<void(HeadlessDisplay&, CSpriteApp&)>;

// What the window showed at one present (one that changed something).
struct Presented {
  std::uint64_t time = 0;  // virtual milliseconds
  std::uint64_t hash = 0;  // of the client area (when hashing is on)
};

// A sprite at a place with a frame index, for the expected picture.
struct Placed {
  const CKeySprite* sprite;
  int x;
  int y;
  int frame;
};

class SceneTest : public ::testing::Test {
 public:
  // An image's pixel (x, y, counted from the top) through its colour table, as 0x00RRGGBB.
  static std::uint32_t Colour(const CDibBitmap& image, int x, int y);
  static BYTE Index(const CDibBitmap& image, int x, int y);
  // The client area as it should look: the background, then the sprites back to front with
  // their key index transparent.
  static std::vector<std::uint32_t> Expected(const CMainFrame& frame,
                                             std::initializer_list<Placed> back_to_front);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the program through the steps; returns its exit code.
  int Run(std::vector<Step> steps);

  // Posts a Go (or any) command to the frame, and marks where its frames start.
  void Command(HeadlessDisplay& d, CSpriteApp& app, UINT id);
  // Marks where the frames of a scene started otherwise (from the menu) start.
  void MarkSceneStart() { scene_start_ = presents_.size(); }
  // The n-th frame's present of the last scene started with Command; fails when there is none.
  const Presented& SceneFrame(std::size_t n) const;
  // Presents since the last Command (0 before the first).
  std::size_t SceneFrames() const {
    return scene_start_ <= presents_.size() ? presents_.size() - scene_start_ : 0;
  }
  // The index in presents_ of the last Command's first frame.
  std::size_t SceneStart() const { return scene_start_; }

  static CMainFrame* Frame(CSpriteApp& app) { return static_cast<CMainFrame*>(app.m_pMainWnd); }
  static WindowId Window(HeadlessDisplay& d) { return d.Windows().back(); }

  // Client pixel (x, y) as the window state shows it.
  std::uint32_t Shown(const HeadlessWindowState& state, int x, int y) const;
  std::uint32_t Shown(HeadlessDisplay& d, int x, int y) const;
  // Every client pixel as expected; the first difference is reported.
  ::testing::AssertionResult ShowsExactly(const HeadlessWindowState& state,
                                          const std::vector<std::uint32_t>& expected) const;
  // The client area shows m_canvas.
  ::testing::AssertionResult ShowsCanvas(HeadlessDisplay& d, CSpriteApp& app) const;
  // Neither image is selected into any DC: both can be selected into a fresh one.
  static ::testing::AssertionResult ImagesFree(CMainFrame& frame);
  // Nothing of the run is left: no GDI object, window, menu, icon, main window.
  void ExpectNothingLeft();

  CSpriteApp app_;
  std::shared_ptr<HeadlessDisplay> display_;
  std::vector<Presented> presents_;
  bool hash_frames_ = true;
  std::uint64_t start_clock_ = 0;  // the virtual clock when the run starts
  int zoom_ = 1;                   // the headless display's zoom
  // Called after each present since the last Command is recorded, with its index in
  // presents_.
  std::function<void(HeadlessDisplay&, CSpriteApp&, const HeadlessWindowState&, std::size_t)>
      on_present_;

 private:
  std::uint64_t Hash(const HeadlessWindowState& state) const;

  std::size_t scene_start_ = SIZE_MAX;  // no Command yet
  RECT client_{};                       // the client area in content coordinates
};

}  // namespace wevo::scenes::test
