// Every instruction-set path of the keyed copy and of the 8-to-32-bit conversion gives the
// same bytes as the plain loop, on seeded random blocks of every width up to a few vectors,
// with positive and negative (bottom-up) row steps. Only the paths that this processor can run
// are instantiated: the tests' names end in the paths that ran (portable, avx2, avx512).

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KeyCopy.h"
#include "gdi/convert.h"

namespace {

// Enough for three full 64-byte vectors and a rest of 8, so whole vectors and every shorter tail
// occur.
constexpr int kMaxCols = 200;
constexpr int kRows = 5;
constexpr int kMargin = 64;  // guard bytes around each block that no path may touch

struct Block {
  int cols;
  bool bottom_up;
};

// One block for each width from 1 to 200; odd widths run top-down and even ones bottom-up.
std::vector<Block> Blocks() {
  std::vector<Block> blocks;
  for (int cols = 1; cols <= kMaxCols; ++cols) blocks.push_back({cols, cols % 2 == 0});
  return blocks;
}

// Unsupported paths must be left out here, because SetUp treats a path that cannot be set as a
// failure.
std::vector<KEYCOPYPATH> RunnableKeyCopyPaths() {
  std::vector<KEYCOPYPATH> paths;
  for (KEYCOPYPATH p : {KEYCOPY_PORTABLE, KEYCOPY_AVX2, KEYCOPY_AVX512})
    if (IsKeyCopyPathSupported(p)) paths.push_back(p);
  return paths;
}

// The chosen path is a setting outside the fixture that outlasts a test, so SetUp saves it and
// TearDown puts it back for whatever runs next.
class KeyCopyPaths : public ::testing::TestWithParam<KEYCOPYPATH> {
 protected:
  void SetUp() override {
    saved_ = GetKeyCopyPath();
    ASSERT_TRUE(SetKeyCopyPath(GetParam()));
  }
  void TearDown() override { SetKeyCopyPath(saved_); }
  KEYCOPYPATH saved_ = KEYCOPY_PORTABLE;
};

// The plain loop writes into a copy of the destination and KeyCopy into the destination itself.
// Comparing the whole buffers then covers the copied pixels, the skipped key pixels, the gaps
// between rows and the margins.
TEST_P(KeyCopyPaths, MatchesPlainLoopOnRandomBlocks) {
  // The fixed seed gives every path the same blocks and makes a failure repeatable.
  std::mt19937 rng(20240611);
  for (const Block& b : Blocks()) {
    const int src_stride = b.cols + 3;  // rows padded, like DIB rows
    const int dst_stride = kMaxCols + 17;
    std::vector<BYTE> src(kMargin * 2 + src_stride * kRows);
    std::vector<BYTE> dst(kMargin * 2 + dst_stride * kRows);
    const BYTE key = static_cast<BYTE>(rng());
    for (BYTE& v : src) v = (rng() % 3 == 0) ? key : static_cast<BYTE>(rng());  // dense keys
    for (BYTE& v : dst) v = static_cast<BYTE>(rng());
    // Taken before any copying, so bytes that must stay untouched are equal from the start.
    std::vector<BYTE> expected = dst;

    // A bottom-up block starts at its last row and steps back. With 2 columns the source stride is
    // 5, so the rows start at offsets 84, 79, 74, 69 and 64, the last one just after the margin.
    const int first = b.bottom_up ? kRows - 1 : 0;
    const std::ptrdiff_t sstep = b.bottom_up ? -src_stride : src_stride;
    const std::ptrdiff_t dstep = b.bottom_up ? -dst_stride : dst_stride;
    // Shifts the block to a random column, which varies the alignment of the writes. The range
    // keeps it inside 200 columns; at full width the shift is always 0.
    const int dx = static_cast<int>(rng() % (kMaxCols - b.cols + 1));
    BYTE* s = src.data() + kMargin + first * src_stride;
    for (int r = 0; r < kRows; ++r) {
      BYTE* d = expected.data() + kMargin + first * dst_stride + dstep * r + dx;
      for (int i = 0; i < b.cols; ++i)
        if (s[sstep * r + i] != key) d[i] = s[sstep * r + i];
    }
    KeyCopy(dst.data() + kMargin + first * dst_stride + dx, dstep, s, sstep, kRows, b.cols, key);
    ASSERT_EQ(dst, expected) << "cols " << b.cols << (b.bottom_up ? " bottom-up" : "");
  }
}

// Zero rows, zero columns and negative counts must all return without writing. The source value 9
// is not the key and exceeds every destination byte, so any copied byte would raise the sum above
// 10.
TEST_P(KeyCopyPaths, EmptyBlockTouchesNothing) {
  BYTE dst[4] = {1, 2, 3, 4};
  const BYTE src[4] = {9, 9, 9, 9};
  KeyCopy(dst, 4, src, 4, 0, 4, 0);
  KeyCopy(dst, 4, src, 4, 1, 0, 0);
  KeyCopy(dst, 4, src, 4, -1, -5, 0);
  EXPECT_EQ(dst[0] + dst[1] + dst[2] + dst[3], 10);
}

INSTANTIATE_TEST_SUITE_P(, KeyCopyPaths, ::testing::ValuesIn(RunnableKeyCopyPaths()),
                         [](const auto& info) { return std::string(GetKeyCopyPathName(info.param)); });

using wevo::gdi::SimdPath;

std::vector<SimdPath> RunnableConvertPaths() {
  std::vector<SimdPath> paths;
  for (SimdPath p : {SimdPath::kPortable, SimdPath::kAvx2, SimdPath::kAvx512})
    if (wevo::gdi::SimdPathSupported(p)) paths.push_back(p);
  return paths;
}

// Saves and restores the conversion path for the same reason as KeyCopyPaths does.
class ConvertPaths : public ::testing::TestWithParam<SimdPath> {
 protected:
  void SetUp() override {
    saved_ = wevo::gdi::ConvertPath();
    ASSERT_TRUE(wevo::gdi::SetConvertPath(GetParam()));
  }
  void TearDown() override { wevo::gdi::SetConvertPath(saved_); }
  SimdPath saved_ = SimdPath::kPortable;
};

TEST_P(ConvertPaths, MatchesTableLookupOnRandomBlocks) {
  std::mt19937 rng(7);
  std::uint32_t table[256];
  for (int variant = 0; variant < 2; ++variant) {
    // A table whose top bytes vary, and one with a constant top byte as surfaces use.
    for (std::uint32_t& c : table) c = variant == 0 ? rng() : (rng() & 0xFFFFFF);
    for (const Block& b : Blocks()) {
      // Rounds the row up to a multiple of 4 bytes, as DIB rows are: 5 columns take 8 bytes, and 8
      // columns also take 8.
      const int src_stride = (b.cols + 3) & ~3;
      const int dst_pixels = kMaxCols + 9;
      std::vector<std::uint8_t> src(src_stride * kRows);
      for (auto& v : src) v = static_cast<std::uint8_t>(rng());
      // Here the margin counts 32-bit pixels, not bytes. The fill value makes a write outside the
      // block visible in the comparison.
      std::vector<std::uint32_t> dst(2 * kMargin + dst_pixels * kRows, 0xDEADBEEF);
      std::vector<std::uint32_t> expected = dst;
      // Only the source runs bottom-up here; the destination is filled from the top in both cases.
      const int first = b.bottom_up ? kRows - 1 : 0;
      const std::ptrdiff_t sstep = b.bottom_up ? -src_stride : src_stride;
      const std::uint8_t* s = src.data() + first * src_stride;
      for (int r = 0; r < kRows; ++r)
        for (int i = 0; i < b.cols; ++i)
          expected[kMargin + r * dst_pixels + i] = table[s[sstep * r + i]];
      // The destination step is given in bytes, 209 pixels × 4 = 836, while the expected buffer
      // above is indexed in pixels.
      wevo::gdi::Convert8To32(table, s, sstep, dst.data() + kMargin,
                              dst_pixels * sizeof(std::uint32_t), b.cols, kRows);
      ASSERT_EQ(dst, expected) << "cols " << b.cols << " variant " << variant;
    }
  }
}

// The table holds only zeros, so any pixel written would lower the sum below 10.
TEST_P(ConvertPaths, EmptyBlockTouchesNothing) {
  std::uint32_t table[256] = {};
  const std::uint8_t src[4] = {};
  std::uint32_t dst[4] = {1, 2, 3, 4};
  wevo::gdi::Convert8To32(table, src, 4, dst, 16, 0, 1);
  wevo::gdi::Convert8To32(table, src, 4, dst, 16, 4, -1);
  EXPECT_EQ(dst[0] + dst[1] + dst[2] + dst[3], 10u);
}

INSTANTIATE_TEST_SUITE_P(, ConvertPaths, ::testing::ValuesIn(RunnableConvertPaths()),
                         [](const auto& info) { return std::string(wevo::gdi::SimdPathName(info.param)); });

// WEVO_SIMD picks one path for the keyed copy and the conversion alike; a name the processor
// cannot run, or no name, gives the fastest it can. The choice is made once per process: each
// case runs in a process of its own.
TEST(SimdChoiceDeathTest, OneChoiceForBothKernels) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto fastest = [] {
    for (auto p : {wevo::kernel::SimdPath::kAvx512, wevo::kernel::SimdPath::kAvx2}) {
      if (wevo::kernel::SimdPathSupported(p)) return p;
    }
    return wevo::kernel::SimdPath::kPortable;
  }();
  const struct {
    const char* name;
    wevo::kernel::SimdPath expected;
  } cases[] = {
      {"portable", wevo::kernel::SimdPath::kPortable},
      {"avx2", wevo::kernel::SimdPathSupported(wevo::kernel::SimdPath::kAvx2)
                   ? wevo::kernel::SimdPath::kAvx2
                   : fastest},
      {"sse9", fastest},
      {nullptr, fastest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(unset)");
    EXPECT_EXIT(
        {
          if (c.name) ::setenv("WEVO_SIMD", c.name, 1); else ::unsetenv("WEVO_SIMD");
          const bool same = std::string(GetKeyCopyPathName(GetKeyCopyPath())) ==
                                wevo::kernel::SimdPathName(c.expected) &&
                            wevo::gdi::ConvertPath() == c.expected;
          std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
