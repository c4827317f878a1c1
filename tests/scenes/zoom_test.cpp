// The program at a zoom: every present shows the zoom-1 run's present with each pixel as an
// N x N block, and the mouse, clicked in the window's pixels, works the menu as at zoom 1.
#include <vector>

#include "scene_fixture.h"

namespace wevo::scenes::test {
namespace {

using Picture = std::vector<std::uint32_t>;

class ZoomTest : public SceneTest {
 protected:
  // Runs the program at `zoom`: the window as first shown, then Go clicked on the menu bar,
  // Free Move clicked in the drop-down, and the first presents of the scene; each window as
  // presented, taken back to one pixel per block after checking that every block is one colour.
  std::vector<Picture> Presents(int zoom) {
    zoom_ = zoom;
    hash_frames_ = false;
    std::vector<Picture> shown;
    auto take = [&](const HeadlessWindowState& state) {
      ASSERT_EQ(state.zoom, zoom);
      const int width = state.width / zoom;
      const int height = state.height / zoom;
      Picture picture(static_cast<std::size_t>(width) * height);
      ASSERT_EQ(state.pixels.size(), static_cast<std::size_t>(state.width) * state.height);
      for (int y = 0; y < state.height; ++y) {
        const std::uint32_t* row = state.pixels.data() + static_cast<std::size_t>(y) * state.width;
        std::uint32_t* one = picture.data() + static_cast<std::size_t>(y / zoom) * width;
        for (int x = 0; x < state.width; ++x) {
          if (x % zoom == 0 && y % zoom == 0) {
            one[x / zoom] = row[x];
          } else if (row[x] != one[x / zoom]) {
            ADD_FAILURE() << "zoom " << zoom << ", present " << shown.size() << ": pixel (" << x
                          << ", " << y << ") differs from its block's first";
            return;
          }
        }
      }
      shown.push_back(std::move(picture));
    };
    on_present_ = [&](HeadlessDisplay& d, CSpriteApp&, const HeadlessWindowState& state,
                      std::size_t) {
      take(state);
      if (shown.size() == 40) d.RequestClose(Window(d));
    };
    // A click at the last pixel of the block that shows content pixel (x, y).
    auto click = [zoom](HeadlessDisplay& d, int x, int y, std::uint32_t delay) {
      d.Click(Window(d), x * zoom + zoom - 1, y * zoom + zoom - 1, display::MouseButton::kLeft,
              0, delay);
    };
    const int code = Run({[&](HeadlessDisplay& d, CSpriteApp&) {
      take(*d.Window(Window(d)));
      MarkSceneStart();
      click(d, 10, 9, 10);   // "Go" on the menu bar
      click(d, 20, 30, 50);  // "Free Move", the drop-down's first item
    }});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown.size(), 40u);
    return shown;
  }
};

TEST_F(ZoomTest, EveryPresentIsTheUnzoomedOneInBlocks) {
  const std::vector<Picture> plain = Presents(1);
  ASSERT_EQ(plain.size(), 40u);
  // The clicks reached the menu: it opened, and the scene moved.
  EXPECT_NE(plain[0], plain[1]);
  EXPECT_NE(plain[20], plain[39]);
  for (int zoom : {2, 3}) {
    const std::vector<Picture> zoomed = Presents(zoom);
    ASSERT_EQ(zoomed.size(), plain.size()) << "zoom " << zoom;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_TRUE(zoomed[i] == plain[i]) << "zoom " << zoom << ", present " << i;
    }
  }
}

}  // namespace
}  // namespace wevo::scenes::test
