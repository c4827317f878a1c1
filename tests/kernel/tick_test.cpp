#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "kernel/kernel.h"

namespace {

// The monotonic clock in milliseconds, kept to its low 32 bits as the tick count is.
DWORD SteadyMilliseconds() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}

// GetTickCount read between two readings of the monotonic clock lies between them, counting
// across the wrap to 0.
void ExpectTheMonotonicClock() {
  const DWORD before = SteadyMilliseconds();
  const DWORD now = GetTickCount();
  const DWORD after = SteadyMilliseconds();
  EXPECT_LE(static_cast<DWORD>(now - before), static_cast<DWORD>(after - before))
      << "read " << now << " between " << before << " and " << after;
}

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

TEST_F(TickTest, DefaultClockIsTheMonotonicClockInMillisecondsModulo2To32) {
  ExpectTheMonotonicClock();
}

TEST_F(TickTest, DefaultClockComesBackAndDoesNotRunBackwards) {
  wevo::kernel::SetTickSource([] { return DWORD{7}; });
  ASSERT_EQ(GetTickCount(), 7u);
  wevo::kernel::SetTickSource({});
  ExpectTheMonotonicClock();
  const DWORD a = GetTickCount();
  const DWORD b = GetTickCount();
  EXPECT_LT(static_cast<DWORD>(b - a), 1000u);  // b is a, or a little after it
}

}  // namespace
