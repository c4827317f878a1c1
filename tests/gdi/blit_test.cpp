// BitBlt and friends: raster operations, conversions, orientation and clipping.
#include <algorithm>
#include <climits>

#include "gdi_fixture.h"

namespace wevo::gdi::test {
namespace {

// An 8-bit DIB selected into its own memory DC; pixel (x, y) counts from the top.
class Canvas8 {
 public:
  // The header's size is overwritten with the canvas's own, so a caller may pass a 1 × 1 info and
  // have only its format and colour table count.
  Canvas8(int width, int height, const Info& info) : width_(width), height_(height) {
    Info sized = info;
    sized.header.biWidth = width;
    sized.header.biHeight = height;
    dib_ = MakeDib(sized);
    dc_ = CreateCompatibleDC(nullptr);
    SelectObject(dc_, dib_.bitmap);
  }
  Canvas8(int width, int height) : Canvas8(width, height, GreyInfo(width, height)) {}
  // The DC goes first so that it has let go of the bitmap by the time the bitmap is deleted. In
  // the other order the bitmap's memory would stay until the DC went.
  ~Canvas8() {
    DeleteDC(dc_);
    DeleteObject(dib_.bitmap);
  }
  BYTE& at(int x, int y) {
    // Rows are padded to a multiple of four bytes: width 3 gives (3 + 3) & ~3 = 4, width 5 gives
    // 8.
    const int stride = (width_ + 3) & ~3;
    // Rows lie bottom-up in memory, so y is flipped. In a 4 × 4 canvas, (1, 2) is byte (4 - 1 - 2)
    // * 4 + 1 = 5. There is no range check; x and y must lie inside the canvas.
    return dib_.bits[(height_ - 1 - y) * stride + x];
  }
  void Fill(BYTE v) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) at(x, y) = v;
  }
  HDC dc() const { return dc_; }

 private:
  int width_, height_;
  Dib dib_;
  HDC dc_ = nullptr;
};

class Canvas32 {
 public:
  Canvas32(int width, int height) : width_(width) {
    dib_ = MakeDib(MakeInfo(width, height, 32));
    height_ = height;
    dc_ = CreateCompatibleDC(nullptr);
    SelectObject(dc_, dib_.bitmap);
  }
  ~Canvas32() {
    DeleteDC(dc_);
    DeleteObject(dib_.bitmap);
  }
  std::uint32_t& at(int x, int y) {
    // A 32-bit row is a multiple of four bytes at any width, so the width in pixels serves as the
    // stride and only the row order needs flipping.
    return reinterpret_cast<std::uint32_t*>(dib_.bits)[(height_ - 1 - y) * width_ + x];
  }
  HDC dc() const { return dc_; }

 private:
  int width_, height_ = 0;
  Dib dib_;
  HDC dc_ = nullptr;
};

using BlitTest = GdiTest;

TEST_F(BlitTest, RopsCombine8BitValuesUnchangedWhateverTheTables) {
  struct Case {
    DWORD rop;
    BYTE expected;
  };
  const BYTE src_value = 0xCA, dst_value = 0x5C;
  // The AND of 11001010 and 01011100 is 01001000 (0x48), the OR is 11011110 (0xDE). The three
  // results differ from each other and from the old destination value, so a mixed-up operation
  // shows.
  const Case cases[] = {
      {SRCCOPY, 0xCA}, {SRCAND, 0xCA & 0x5C}, {SRCPAINT, 0xCA | 0x5C}};
  Info other = GreyInfo(1, 1);
  // With all 256 entries the same colour, matching by colour could not tell one index from
  // another. The expected bytes come only from combining the indices directly.
  for (auto& c : other.colors) c = RGBQUAD{9, 99, 199, 0};  // a table unlike the source's
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.rop);
    Canvas8 src(3, 3);
    Canvas8 dst(3, 3, other);
    src.Fill(src_value);
    dst.Fill(dst_value);
    // One pixel is drawn in the middle of a 3 × 3 canvas, so the two corners checked below show
    // that nothing spills over.
    EXPECT_TRUE(BitBlt(dst.dc(), 1, 1, 1, 1, src.dc(), 0, 0, c.rop));
    EXPECT_EQ(dst.at(1, 1), c.expected);
    EXPECT_EQ(dst.at(0, 0), dst_value);
    EXPECT_EQ(dst.at(2, 2), dst_value);
  }
}

TEST_F(BlitTest, MaskedDrawingComposesThroughAndThenOr) {
  // Mask 255 keeps the canvas, mask 0 lets the picture in; the picture holds 0 where keyed.
  Canvas8 canvas(2, 1), mask(2, 1), picture(2, 1);
  canvas.Fill(40);
  mask.at(0, 0) = 255;
  mask.at(1, 0) = 0;
  picture.at(0, 0) = 0;
  picture.at(1, 0) = 77;
  // The order matters. The AND turns 40, 40 into 40, 0, clearing the place where the picture goes,
  // and the OR then gives 40 | 0 = 40 and 0 | 77 = 77. With the OR first, the mask's 0 would wipe
  // out the picture's pixel.
  BitBlt(canvas.dc(), 0, 0, 2, 1, mask.dc(), 0, 0, SRCAND);
  BitBlt(canvas.dc(), 0, 0, 2, 1, picture.dc(), 0, 0, SRCPAINT);
  EXPECT_EQ(canvas.at(0, 0), 40);
  EXPECT_EQ(canvas.at(1, 0), 77);
}

TEST_F(BlitTest, RowsCountFromTheTopInBothCoordinateSystems) {
  Canvas8 src(4, 4), dst(4, 4);
  // Each value spells its own position, row in the tens and column in the units, so 21 below can
  // only come from column 1 of row 2.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.at(x, y) = static_cast<BYTE>(y * 10 + x);
  BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 1, 2, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), 21);
  EXPECT_EQ(dst.at(1, 0), 22);
  EXPECT_EQ(dst.at(0, 1), 31);
  EXPECT_EQ(dst.at(1, 1), 32);
  EXPECT_EQ(dst.at(2, 0), 0);
}

TEST_F(BlitTest, EightBitSourcesConvertToTrueColourThroughTheirOwnTable) {
  Info info = GreyInfo(1, 1);
  info.colors[3] = RGBQUAD{0x30, 0x20, 0x10, 0};  // blue, green, red
  info.colors[254] = RGBQUAD{255, 255, 0, 0};     // cyan
  Canvas8 src(3, 1, info);
  src.at(0, 0) = 3;
  src.at(1, 0) = 254;
  src.at(2, 0) = 200;
  Canvas32 dst(3, 1);
  // The pixel starts as another colour, so the copy has to replace it and not merge with it.
  dst.at(0, 0) = 0x00FF00FF;
  EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 3, 1, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(dst.at(0, 0), 0x00102030u);
  EXPECT_EQ(dst.at(1, 0), 0x0000FFFFu);
  EXPECT_EQ(dst.at(2, 0), 0x00C8C8C8u);

  // This value shares no set bit with 0x00102030, so the AND must give zero. The OR that follows
  // then starts from zero and must give exactly the source colour.
  dst.at(0, 0) = 0x000F0F0F;
  BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, SRCAND);
  EXPECT_EQ(dst.at(0, 0), 0x00000000u);
  BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, SRCPAINT);
  EXPECT_EQ(dst.at(0, 0), 0x00102030u);
}

TEST_F(BlitTest, OtherPairsGoThroughColours) {
  Info info = MakeInfo(1, 1, 8);
  info.colors[0] = RGBQUAD{0, 0, 0, 0};
  info.colors[1] = RGBQUAD{0, 0, 250, 0};  // red
  info.colors[2] = RGBQUAD{250, 0, 0, 0};  // blue
  Canvas8 dst(2, 1, info);
  Canvas32 src(2, 1);
  src.at(0, 0) = 0x00F00000;  // nearly red
  src.at(1, 0) = 0x000000FF;  // blue
  // Going to 8 bits picks the closest table entry. 0xF0 is 240, which is 10 away from the red
  // entry's 250 but 240 away from black, so index 1 is chosen.
  EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(dst.at(0, 0), 1);
  EXPECT_EQ(dst.at(1, 0), 2);

  Dib rgb24 = MakeDib(MakeInfo(2, 1, 24));
  HDC dc24 = CreateCompatibleDC(nullptr);
  SelectObject(dc24, rgb24.bitmap);
  // The 8-bit canvas just written is now the source, so its indices 1 and 2 are turned back into
  // colours by its own table.
  BitBlt(dc24, 0, 0, 2, 1, dst.dc(), 0, 0, SRCCOPY);
  // Stored blue, green, red: red, then blue.
  const BYTE stored[] = {0, 0, 250, 250, 0, 0};
  // Only the six pixel bytes are compared; the row also has two bytes of padding.
  EXPECT_TRUE(std::equal(std::begin(stored), std::end(stored), rgb24.bits));
  DeleteDC(dc24);
  DeleteObject(rgb24.bitmap);
}

TEST_F(BlitTest, ClipsToBothSurfaces) {
  struct Case {
    const char* name;
    int x, y, cx, cy, xs, ys;
    int written;  // destination pixels that change
  };
  const Case cases[] = {
      {"inside", 1, 1, 2, 2, 0, 0, 4},
      {"left of the destination", -3, 0, 4, 1, 0, 0, 1},
      {"past the destination", 3, 3, 10, 10, 0, 0, 1},
      {"past the source", 0, 0, 4, 4, 2, 2, 4},
      {"before the source", 0, 0, 4, 4, -3, -3, 1},
      {"far away", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, 0},
      {"far source", 0, 0, 4, 4, INT_MIN, INT_MAX, 0},
      {"huge block", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 0},
      {"empty", 0, 0, 0, 4, 0, 0, 0},
      {"negative", 0, 0, -4, 4, 0, 0, 0},
  };
  // The expected counts come from cutting the block to both 4 × 4 surfaces. At x = -3 a width of 4
  // covers columns -3 to 0, leaving one pixel. With the source at (-3, -3) only source pixel (0,
  // 0) is reached, and it lands on (3, 3). The rows with INT_MAX and INT_MIN have edges that would
  // overflow if added as plain ints.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas8 src(4, 4), dst(4, 4);
    src.Fill(9);
    // A block clipped away entirely, or with an empty or negative size, still returns TRUE; it
    // just draws nothing.
    EXPECT_TRUE(BitBlt(dst.dc(), c.x, c.y, c.cx, c.cy, src.dc(), c.xs, c.ys, SRCCOPY));
    int written = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) written += dst.at(x, y) == 9;
    EXPECT_EQ(written, c.written);
  }
}

TEST_F(BlitTest, OverlappingCopiesWithinOneBitmapReadTheOriginal) {
  auto numbered = [](Canvas8& c) {
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) c.at(x, y) = static_cast<BYTE>(y * 6 + x);
  };
  for (int shift : {-2, -1, 1, 2}) {
    SCOPED_TRACE(shift);
    Canvas8 diagonal(6, 6);
    numbered(diagonal);
    // With shift 1, pixel (2, 2) goes to (3, 3), which is itself a source pixel. A plain top-down
    // copy would overwrite the 21 there before moving it to (4, 4). Negative shifts set the same
    // trap for a bottom-up copy.
    BitBlt(diagonal.dc(), 2 + shift, 2 + shift, 2, 2, diagonal.dc(), 2, 2, SRCCOPY);
    EXPECT_EQ(diagonal.at(2 + shift, 2 + shift), 14);
    EXPECT_EQ(diagonal.at(3 + shift, 3 + shift), 21);
    Canvas8 row(6, 6);
    numbered(row);
    BitBlt(row.dc(), 2 + shift, 0, 2, 1, row.dc(), 2, 0, SRCAND);  // per pixel, not memmove
    BitBlt(row.dc(), 2 + shift, 1, 2, 1, row.dc(), 2, 1, SRCCOPY);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(row.at(2 + shift + i, 1), 8 + i);
      EXPECT_EQ(row.at(2 + shift + i, 0), (2 + shift + i) & (2 + i));
    }
  }
}

TEST_F(BlitTest, OtherRopsAreRefused) {
  // Source-less (BLACKNESS, WHITENESS, DSTINVERT), with the source (SRCINVERT, NOTSRCCOPY,
  // SRCERASE), with the pattern (PATCOPY, MERGECOPY), and a copy's table byte with another
  // low word: FALSE, nothing drawn, with a source or without.
  const DWORD others[] = {0x00000042u, 0x00FF0062u, 0x00550009u, 0x00660046u, 0x00330008u,
                          0x00440328u, 0x00F00021u, 0x00C000CAu, 0x00CC0000u};
  Canvas32 c(1, 1), src(1, 1);
  src.at(0, 0) = 0x00FFFFFF;
  c.at(0, 0) = 0x00123456;
  // The pixel is not reset between rounds, so the check after the loop covers all the refused
  // calls together.
  for (DWORD rop : others) {
    SCOPED_TRACE(::testing::Message() << std::hex << rop);
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 1, 1, nullptr, 0, 0, rop));
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 1, 1, src.dc(), 0, 0, rop));
  }
  EXPECT_EQ(c.at(0, 0), 0x00123456u);
}

TEST_F(BlitTest, FillRectTakesSystemColours) {
  Canvas32 c(2, 1);
  const RECT left{0, 0, 1, 1}, right{1, 0, 2, 1};
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), 6u);
  // A small integer in place of a brush handle means a system colour index plus one. The value 40
  // further down names no colour that is known here, so the fill returns 0.
  EXPECT_NE(FillRect(c.dc(), &left, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), 0);
  EXPECT_NE(FillRect(c.dc(), &right, GetSysColorBrush(COLOR_BTNFACE)), 0);
  EXPECT_EQ(c.at(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(c.at(1, 0), 0x00C0C0C0u);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(FillRect(c.dc(), &left, reinterpret_cast<HBRUSH>(std::uintptr_t{40})), 0);
  EXPECT_EQ(FillRect(c.dc(), nullptr, GetSysColorBrush(COLOR_MENU)), 0);
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
  // Deleting a stock brush reports success but leaves it alive. Tear-down still expects zero live
  // brushes, so stock ones are not counted.
  EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_MENU)));  // stock: stays
  EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_MENU)), static_cast<DWORD>(OBJ_BRUSH));
}


}  // namespace
}  // namespace wevo::gdi::test
