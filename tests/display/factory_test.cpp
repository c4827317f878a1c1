/*
 * Opens displays by the caller's name, by the WEVO_DISPLAY variable and by neither, and checks
 * what comes back: a display, or an error text for the user. The fixture clears the variable
 * around each test, because the environment belongs to the whole process and a leftover value
 * would choose the display for the next test. The last test ends its process, so it runs in a
 * child.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/backend.h"
#include "display/display.h"
#include "display/headless.h"

namespace wevo::display {
namespace {

class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("WEVO_DISPLAY"); }
  void TearDown() override { unsetenv("WEVO_DISPLAY"); }
};

TEST_F(FactoryTest, TheDisplayIsChosenByName) {
  setenv("WEVO_DISPLAY", "headless", 1);
  auto opened = Open();
  ASSERT_TRUE(opened.display) << opened.error;
  EXPECT_EQ(opened.display->Name(), "headless");
  EXPECT_NE(dynamic_cast<HeadlessDisplay*>(opened.display.get()), nullptr);

  // No display is called "vga", so this succeeds only if the variable is ignored when the caller
  // gives a name.
  setenv("WEVO_DISPLAY", "vga", 1);  // the caller's name wins
  opened = Open({.name = "headless"});
  ASSERT_TRUE(opened.display) << opened.error;
  EXPECT_EQ(opened.display->Name(), "headless");
}

TEST_F(FactoryTest, AnUnknownNameIsAnErrorThatListsTheBuildsDisplays) {
  setenv("WEVO_DISPLAY", "vga", 1);
  auto opened = Open();
  EXPECT_FALSE(opened.display);
  EXPECT_EQ(opened.error.rfind("cannot open a window: ", 0), 0u) << opened.error;
  EXPECT_NE(opened.error.find("\"vga\""), std::string::npos) << opened.error;
  EXPECT_NE(opened.error.find("\"headless\" (windows in memory, for tests)"), std::string::npos)
      << opened.error;
}

TEST_F(FactoryTest, TheZoomReachesTheDisplayAndABadOneIsAnError) {
  const struct {
    int asked;
    int got;  // 0: refused
  } cases[] = {{0, 1}, {1, 1}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}};
  // A zoom of 0 means none was asked for and gives 1; 1 to 4 are taken as they are, and anything
  // else is refused.
  for (const auto& c : cases) {
    auto opened = Open({.name = "headless", .zoom = c.asked});
    if (c.got == 0) {
      EXPECT_FALSE(opened.display) << c.asked;
      EXPECT_NE(opened.error.find("zoom"), std::string::npos) << opened.error;
      continue;
    }
    ASSERT_TRUE(opened.display) << opened.error;
    auto* headless = static_cast<HeadlessDisplay*>(opened.display.get());
    const WindowId w = headless->NewWindow("Wevo", 10, 5);
    // The width is in the display's pixels: content 10 wide at zoom 3 makes a window 30 wide.
    EXPECT_EQ(headless->Window(w)->width, 10 * c.got) << c.asked;
  }
}

// Without a window system the program is told why, whatever the build holds: the headless
// display, whose window nobody would see, is opened only by name.
TEST_F(FactoryTest, NoWindowSystemGivesTheReasonNotTheHeadlessDisplay) {
  // X11 and Wayland clients find their server through these two variables.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto opened = Open();
  EXPECT_FALSE(opened.display) << opened.display->Name();
  EXPECT_EQ(opened.error.rfind("cannot open a window: ", 0), 0u) << opened.error;
  // The reason's wording is left open; it only has to be there after the prefix.
  EXPECT_GT(opened.error.size(), std::string("cannot open a window: ").size());
}

// The one line of a lost connection, in the name of the program that opened the display.
TEST_F(FactoryTest, ALostConnectionEndsTheProcessInTheProgramsName) {
  // The threadsafe style starts the test binary again for the child instead of only forking, which
  // matters when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Open is called inside the statement so that the program's name is set in the child that prints
  // it.
  EXPECT_EXIT(
      {
        auto opened = Open({.name = "headless", .program = "Wevo"});
        ConnectionLost("the X server :7 went away");
      },
      ::testing::ExitedWithCode(1),
      "^Wevo: lost the connection to the display \\(the X server :7 went away\\)\n$");
}

}  // namespace
}  // namespace wevo::display
