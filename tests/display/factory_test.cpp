#include <gtest/gtest.h>

#include <cstdlib>

#include "display/display.h"

namespace wevo::display {
namespace {

class FactoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetAutoBackend(Backend::kAuto);
    unsetenv("WEVO_DISPLAY");
  }
};

TEST_F(FactoryTest, EnvironmentAndOverrideChooseTheBackend) {
  unsetenv("WEVO_DISPLAY");
  EXPECT_EQ(AutoBackend(), Backend::kSdl);
  setenv("WEVO_DISPLAY", "headless", 1);
  EXPECT_EQ(AutoBackend(), Backend::kHeadless);
  auto opened = Open();
  ASSERT_TRUE(opened.display) << opened.error;
  EXPECT_EQ(opened.display->Name(), "headless");

  setenv("WEVO_DISPLAY", "sdl", 1);
  SetAutoBackend(Backend::kHeadless);  // the test's choice wins
  EXPECT_EQ(AutoBackend(), Backend::kHeadless);
}

TEST_F(FactoryTest, UnknownBackendNameIsAnError) {
  setenv("WEVO_DISPLAY", "vga", 1);
  EXPECT_EQ(AutoBackend(), std::nullopt);
  auto opened = Open();
  EXPECT_FALSE(opened.display);
  EXPECT_EQ(opened.error.rfind("cannot open a window: ", 0), 0u) << opened.error;
  EXPECT_NE(opened.error.find("vga"), std::string::npos);
}

TEST_F(FactoryTest, NoWindowSystemGivesTheReason) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto opened = Open(Backend::kSdl);
  EXPECT_FALSE(opened.display);
  EXPECT_EQ(opened.error.rfind("cannot open a window: ", 0), 0u) << opened.error;
  EXPECT_GT(opened.error.size(), std::string("cannot open a window: ").size());
}

}  // namespace
}  // namespace wevo::display
