// The program's four pictures as it loads them: through the image and sprite loaders, from the
// resources compiled into the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KeySprite.h"
#include "resource.h"

namespace {

constexpr COLORREF kKey = 0x00FFFF00;  // cyan

// The pixel bytes of an 8-bit picture in res/, as the file stores them.
std::vector<BYTE> FilePixels(const std::string& name) {
  std::ifstream in(std::string(WEVO_RES_DIR) + "/" + name, std::ios::binary);
  const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (bytes.size() < 54) return {};
  std::uint32_t offset = 0;
  for (int i = 3; i >= 0; --i) offset = offset << 8 | bytes[10 + static_cast<std::size_t>(i)];
  if (offset > bytes.size()) return {};
  return std::vector<BYTE>(bytes.begin() + offset, bytes.end());
}

int Stride(const CDibBitmap& image) {
  return ((image.m_pInfo->bmiHeader.biBitCount * image.m_nWidth + 31) / 32) * 4;
}

struct Picture {
  UINT id;
  int frames;
  int width, height, frame_width, stride;
};

TEST(ProgramPictures, LoadWithTheirSizesColoursAndKeyIndex) {
  const Picture pictures[] = {
      {IDB_SPRITE1, 9, 450, 50, 50, 452},
      {IDB_SPRITE2, 9, 450, 50, 50, 452},
      {IDB_SPRITE3, 1, 164, 164, 164, 164},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.id);
    CKeySprite sprite;
    ASSERT_TRUE(sprite.LoadSprite(p.id, p.frames, kKey));
    EXPECT_EQ(sprite.m_nWidth, p.width);
    EXPECT_EQ(sprite.m_nHeight, p.height);
    EXPECT_EQ(sprite.m_nFrameWidth, p.frame_width);
    EXPECT_EQ(Stride(sprite), p.stride);
    EXPECT_EQ(sprite.m_nColors, 256);  // the lattice's biClrUsed is 0: 256 from the depth
    EXPECT_EQ(sprite.m_palette.GetEntryCount(), 256);
    EXPECT_EQ(sprite.m_nKeyIndex, 254);
    // The keyed loader leaves the key pixels in the picture.
    const BYTE* begin = sprite.m_pBits;
    const BYTE* end = sprite.m_pBits + p.height * p.stride;
    EXPECT_NE(std::find(begin, end, BYTE{254}), end);
  }
}

TEST(ProgramPictures, BackgroundAndCanvasStartIdenticalWithoutTheKeyIndex) {
  CDibBitmap background, canvas;
  ASSERT_TRUE(background.LoadFromResource(IDB_BACKGROUND));
  ASSERT_TRUE(canvas.LoadFromResource(IDB_BACKGROUND));
  EXPECT_EQ(background.m_nWidth, 320);
  EXPECT_EQ(background.m_nHeight, 320);
  EXPECT_EQ(background.m_nColors, 256);
  EXPECT_EQ(background.m_palette.GetNearestPaletteIndex(kKey), 254u);
  // Both hold the picture's rows as the file has them (bottom-up, 320 bytes each).
  const std::vector<BYTE> file = FilePixels("background.bmp");
  const std::size_t size = 320 * 320;
  ASSERT_EQ(file.size(), size);
  for (const CDibBitmap* image : {&background, &canvas}) {
    const auto first_difference = std::mismatch(file.begin(), file.end(), image->m_pBits).first;
    EXPECT_EQ(first_difference - file.begin(), static_cast<std::ptrdiff_t>(size))
        << "the first pixel that differs from the file";
  }
  EXPECT_NE(background.m_pBits, canvas.m_pBits) << "two images, not one";
  EXPECT_EQ(std::find(file.begin(), file.end(), BYTE{254}), file.end());
}

}  // namespace
