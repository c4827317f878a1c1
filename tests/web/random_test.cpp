// The browser build's C library generator (platform/kernel/src/web/random.cpp) must answer what
// the desktop's C library answers for the same seed: Free Move at a fixed time depends on it.
// Compiled natively, its functions sit beside glibc's own rand and srand.
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" int __wrap_rand();
extern "C" void __wrap_srand(unsigned seed);

TEST(WebRandom, SameSequenceAsTheDesktopsCLibrary) {
  // 0 seeds as 1; seeds above 2^31 become negative words in the seeding.
  for (const unsigned seed : {0u, 1u, 42u, 1700000000u, 0x80000001u, 0xFFFFFFFFu}) {
    std::srand(seed);
    __wrap_srand(seed);
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(__wrap_rand(), std::rand()) << "seed " << seed << ", value " << i;
    }
  }
}

TEST(WebRandom, ReseedingStartsTheSequenceAgain) {
  __wrap_srand(7);
  const int first = __wrap_rand();
  __wrap_rand();
  __wrap_srand(7);
  EXPECT_EQ(__wrap_rand(), first);
}
