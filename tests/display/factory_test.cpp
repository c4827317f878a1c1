/*
 * Checks how a display backend is chosen and opened: by the WEVO_DISPLAY variable, by a kind set
 * in the program, or by one passed to Open. What Open returns is tested for a display on success
 * and for an error text on failure. The variable and the kind set belong to the whole process, so
 * the fixture puts both back after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/display.h"
#include "display/headless.h"

namespace wevo::display {
namespace {

class FactoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Hands the choice back to the environment; a kHeadless left over from one test would hide
    // what the next puts in WEVO_DISPLAY.
    SetAutoKind(Kind::kAuto);
    unsetenv("WEVO_DISPLAY");
  }
};

TEST_F(FactoryTest, EnvironmentAndOverrideChooseTheBackend) {
  unsetenv("WEVO_DISPLAY");
  EXPECT_EQ(AutoKind(), Kind::kWindowSystem);
  setenv("WEVO_DISPLAY", "headless", 1);
  EXPECT_EQ(AutoKind(), Kind::kHeadless);
  auto opened = Open();
  ASSERT_TRUE(opened.display) << opened.error;
  EXPECT_EQ(opened.display->Name(), "headless");

  setenv("WEVO_DISPLAY", "sdl", 1);
  SetAutoKind(Kind::kHeadless);  // the test's choice wins
  EXPECT_EQ(AutoKind(), Kind::kHeadless);
}

TEST_F(FactoryTest, UnknownBackendNameIsAnError) {
  setenv("WEVO_DISPLAY", "vga", 1);
  EXPECT_EQ(AutoKind(), std::nullopt);
  auto opened = Open();
  EXPECT_FALSE(opened.display);
  // rfind from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(opened.error.rfind("cannot open a window: ", 0), 0u) << opened.error;
  EXPECT_NE(opened.error.find("vga"), std::string::npos);
}

TEST_F(FactoryTest, TheZoomReachesTheDisplayAndABadOneIsAnError) {
  const struct {
    int asked;
    int got;  // 0: refused
  } cases[] = {{0, 1}, {1, 1}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}};
  for (const auto& c : cases) {
    auto opened = Open(Kind::kHeadless, {.zoom = c.asked});
    if (c.got == 0) {
      EXPECT_FALSE(opened.display) << c.asked;
      EXPECT_NE(opened.error.find("zoom"), std::string::npos) << opened.error;
      continue;
    }
    ASSERT_TRUE(opened.display) << opened.error;
    // The cast holds because kHeadless was asked for; width counts window pixels, so zoom 3 gives
    // 30.
    auto* headless = static_cast<HeadlessDisplay*>(opened.display.get());
    const WindowId w = headless->NewWindow("Wevo", 10, 5);
    EXPECT_EQ(headless->Window(w)->width, 10 * c.got) << c.asked;
  }
}

TEST_F(FactoryTest, NoWindowSystemGivesTheReason) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto opened = Open(Kind::kWindowSystem);
  EXPECT_FALSE(opened.display);
  EXPECT_EQ(opened.error.rfind("cannot open a window: ", 0), 0u) << opened.error;
  EXPECT_GT(opened.error.size(), std::string("cannot open a window: ").size());
}

}  // namespace
}  // namespace wevo::display
