// LoadSprite when the picture loads but its mask cannot be created: FALSE, and neither the
// picture nor any mask byte is written. The linker routes this program's CreateDIBSection
// calls through a wrapper that can refuse them (see CMakeLists.txt).

#include <vector>

#include "MaskSprite.h"
#include "sprite_fixtures.h"

namespace {
int g_sections_left = -1;  // sections still granted; negative: no limit
}

extern "C" HBITMAP __real__Z16CreateDIBSectionP5HDC__PK10BITMAPINFOjPPvS4_j(
    HDC, const BITMAPINFO*, UINT, void**, void*, DWORD);

extern "C" HBITMAP __wrap__Z16CreateDIBSectionP5HDC__PK10BITMAPINFOjPPvS4_j(
    HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, void* hSection, DWORD offset) {
  if (g_sections_left == 0) {
    if (ppvBits != nullptr) *ppvBits = nullptr;
    return nullptr;
  }
  if (g_sections_left > 0) --g_sections_left;
  return __real__Z16CreateDIBSectionP5HDC__PK10BITMAPINFOjPPvS4_j(hdc, pbmi, usage, ppvBits,
                                                                  hSection, offset);
}

namespace wevo::sprites::test {
namespace {

using MaskFailureTest = SpriteTest;

TEST_F(MaskFailureTest, NoMaskMeansFalseAndNoByteWritten) {
  CMaskSprite sprite;
  g_sections_left = 1;  // the picture's section, not the mask's
  EXPECT_FALSE(sprite.LoadSprite(kButterfly, 9, kCyan));
  g_sections_left = -1;
  EXPECT_EQ(sprite.m_mask.m_hObject, nullptr);
  ASSERT_NE(sprite.m_pBits, nullptr);  // the picture itself loaded
  const std::vector<BYTE> packed = PackedDib(kButterfly);
  EXPECT_EQ(std::vector<BYTE>(sprite.m_pBits, sprite.m_pBits + 452 * 50),
            std::vector<BYTE>(packed.begin() + 1064, packed.end()));
}

}  // namespace
}  // namespace wevo::sprites::test
