// CreateDIBSection: the layouts it makes and the headers it refuses.
#include <climits>

#include "gdi_fixture.h"

namespace wevo::gdi::test {
namespace {

using DibSectionTest = GdiTest;

struct Layout {
  int width, height, bits;
  // Bytes per row, rounded up to a multiple of four: 450 pixels of 8 bits take 452, 3 pixels of 24
  // bits take 9 and become 12, and 5 take 15 and become 16.
  LONG stride;
};

TEST_F(DibSectionTest, EveryDepthGetsTheStrideAndAZeroedBlock) {
  const Layout layouts[] = {
      {320, 320, 8, 320}, {450, 50, 8, 452}, {1, 5, 8, 4},
      {3, 2, 24, 12},     {5, 2, 24, 16},    {3, 2, 32, 12},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(::testing::Message() << l.width << "x" << l.height << "x" << l.bits);
    Dib dib = MakeDib(MakeInfo(l.width, l.height, l.bits));
    ASSERT_NE(dib.bitmap, nullptr);
    ASSERT_NE(dib.bits, nullptr);
    BITMAP bm{};
    GetObject(dib.bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidthBytes, l.stride);
    const std::size_t size =
        static_cast<std::size_t>(l.stride) * static_cast<std::size_t>(l.height);
    // The comparison runs over stride times height, so the padding at the end of each row must be
    // zero as well.
    EXPECT_EQ(std::vector<BYTE>(dib.bits, dib.bits + size), std::vector<BYTE>(size, 0));
    EXPECT_TRUE(DeleteObject(dib.bitmap));
  }
}

TEST_F(DibSectionTest, RefusesWhatItCannotRepresentSafely) {
  struct Case {
    const char* name;
    Info info;
  };
  // The info is taken by value, so each change is made to a copy and the header differs from a
  // valid one in a single field.
  auto with = [](Info info, auto change) {
    change(info.header);
    return info;
  };
  // The size limit is on the whole block: 16384 pixels of 4 bytes make a row of 65536 bytes, and
  // 4097 rows are one row more than 256 MiB. The INT_MAX sizes would overflow 32-bit arithmetic,
  // so a product that wrapped round could look small enough to pass.
  const Case cases[] = {
      {"zero width", MakeInfo(0, 4, 8)},
      {"negative width", MakeInfo(-4, 4, 8)},
      {"zero height", MakeInfo(4, 0, 8)},
      {"top-down height", MakeInfo(4, -4, 8)},
      {"most negative height", MakeInfo(4, INT_MIN, 8)},
      {"no bits", MakeInfo(4, 4, 0)},
      {"1 bit", MakeInfo(4, 4, 1)},
      {"2 bits", MakeInfo(4, 4, 2)},
      {"4 bits", MakeInfo(4, 4, 4)},
      {"16 bits", MakeInfo(4, 4, 16)},
      {"31 bits", MakeInfo(4, 4, 31)},
      {"33 bits", MakeInfo(4, 4, 33)},
      {"65535 bits", MakeInfo(4, 4, 65535)},
      {"over 256 MiB", MakeInfo(16384, 4097, 32)},
      {"huge width", MakeInfo(INT_MAX, 1, 32)},
      {"huge both", MakeInfo(INT_MAX, INT_MAX, 24)},
      {"RLE8", with(MakeInfo(4, 4, 8), [](auto& h) { h.biCompression = BI_RLE8; })},
      {"bit fields", with(MakeInfo(4, 4, 32), [](auto& h) { h.biCompression = BI_BITFIELDS; })},
      {"core header", with(MakeInfo(4, 4, 8), [](auto& h) { h.biSize = 12; })},
      {"longer header", with(MakeInfo(4, 4, 8), [](auto& h) { h.biSize = 124; })},
      {"no planes", with(MakeInfo(4, 4, 8), [](auto& h) { h.biPlanes = 0; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer starts out non-null, so the check below passes only if the refused call itself
    // clears it.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, c.info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
  // The header is valid here, so each refusal comes from the one argument that differs: no info,
  // palette-index colours, or a section handle. Any non-null address serves as that handle.
  const Info ok = GreyInfo(4, 4);
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(CreateDIBSection(nullptr, ok.get(), DIB_PAL_COLORS, &bits, nullptr, 0), nullptr);
  int mapping = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, ok.get(), DIB_RGB_COLORS, &bits, &mapping, 0), nullptr);
}

TEST_F(DibSectionTest, TheLargestAllowedBlockIsMade) {
  // One row fewer than the refused 4097, so the two tests together fix the limit exactly.
  Dib dib = MakeDib(MakeInfo(16384, 4096, 32));  // exactly 256 MiB
  EXPECT_NE(dib.bitmap, nullptr);
  EXPECT_TRUE(DeleteObject(dib.bitmap));
}

TEST_F(DibSectionTest, TheColourTableIsTakenUpToTheDepth) {
  // Two entries declared for an 8-bit image: the rest of the table is black.
  Info info = MakeInfo(1, 1, 8, 2);
  info.colors[0] = RGBQUAD{0, 0, 255, 0};
  info.colors[1] = RGBQUAD{255, 0, 0, 0};
  // This entry lies beyond the declared count of two. It is set to green so that black for index 2
  // proves it was not read.
  info.colors[2] = RGBQUAD{0, 255, 0, 0};
  Dib dib = MakeDib(info);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, dib.bitmap);
  const std::uint32_t expected[] = {0x00FF0000u, 0x000000FFu, 0};  // red, blue, black
  // The bitmap is a single pixel, so writing its first byte changes what the DC shows without
  // selecting the bitmap again.
  for (BYTE i = 0; i < 3; ++i) {
    dib.bits[0] = i;
    EXPECT_EQ(Shown(dc, 0, 0), expected[i]);
  }
  DeleteDC(dc);
  DeleteObject(dib.bitmap);

  // biClrUsed larger than the depth allows reads only 256 entries: the caller's block holds
  // the header and 256 entries, no more.
  Info many = MakeInfo(1, 1, 8, 0x80000000u);
  many.colors[0] = {10, 20, 30, 0};
  many.colors[255] = {1, 2, 3, 0};
  // The header and table get a heap block of exactly their own size, so a read beyond 256 entries
  // would leave the allocation. The declared count times four bytes also wraps to 0 in 32 bits.
  std::vector<BYTE> block(sizeof many);
  std::memcpy(block.data(), &many, sizeof many);
  void* many_bits = nullptr;
  HBITMAP m = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(block.data()),
                               DIB_RGB_COLORS, &many_bits, nullptr, 0);
  ASSERT_NE(m, nullptr);
  dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, m);
  // A new section is zeroed, so its pixel is index 0. The entry is stored blue, green, red, so 10,
  // 20, 30 shows as 0x001E140A.
  EXPECT_EQ(Shown(dc, 0, 0), 0x001E140Au);
  static_cast<BYTE*>(many_bits)[0] = 255;
  EXPECT_EQ(Shown(dc, 0, 0), 0x00030201u);
  DeleteDC(dc);
  DeleteObject(m);
}

}  // namespace
}  // namespace wevo::gdi::test
