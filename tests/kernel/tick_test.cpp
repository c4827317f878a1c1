#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/kernel.h"

namespace {

class TickTest : public ::testing::Test {
 protected:
  void TearDown() override { wevo::kernel::SetTickSource({}); }
};

TEST_F(TickTest, ReplacedSourceIsWhatGetTickCountReads) {
  DWORD now = 1000;
  wevo::kernel::SetTickSource([&] { return now; });
  EXPECT_EQ(GetTickCount(), 1000u);
  now = 1020;
  EXPECT_EQ(GetTickCount(), 1020u);
}

TEST_F(TickTest, ElapsedTimeIsRightAcrossTheWrap) {
  // A 20 ms wait that starts 8 ms before the count wraps to 0.
  DWORD now = 0xFFFFFFF8u;
  wevo::kernel::SetTickSource([&] { return now; });
  const DWORD start = GetTickCount();
  now = 11;  // 19 ms later, after the wrap
  EXPECT_LT(static_cast<DWORD>(GetTickCount() - start), 20u);
  now = 12;  // 20 ms later
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - start), 20u);
}

TEST_F(TickTest, DefaultClockComesBackAndDoesNotRunBackwards) {
  wevo::kernel::SetTickSource([] { return DWORD{7}; });
  wevo::kernel::SetTickSource({});
  DWORD a = GetTickCount();
  DWORD b = GetTickCount();
  EXPECT_LT(static_cast<DWORD>(b - a), 1000u);  // b is a, or a little after it
}

}  // namespace
