// The program's four pictures as it loads them: through the image and sprite loaders, from the
// resources compiled into the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "KeySprite.h"
#include "resource.h"

namespace {

constexpr COLORREF kKey = 0x00FFFF00;  // cyan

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
  const std::size_t size = 320 * 320;
  EXPECT_EQ(std::memcmp(background.m_pBits, canvas.m_pBits, size), 0);
  EXPECT_EQ(std::find(background.m_pBits, background.m_pBits + size, BYTE{254}),
            background.m_pBits + size);
}

}  // namespace
