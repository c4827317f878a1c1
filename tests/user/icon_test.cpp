// Icons from icon-group resources, decoded to ARGB for the display.
#include <gtest/gtest.h>

#include "test_resources.h"
#include "user/testing.h"
#include "user/user.h"

namespace {

using wevo::user::testing::MakeIconImage;
using wevo::user::testing::TestIconPixel;

TEST(IconTest, AGroupGivesTheDeepestImageOfEachSize) {
  HMODULE module = GetModuleHandle(nullptr);
  HICON icon = LoadIcon(module, MAKEINTRESOURCE(wevo::user::testing::kTestIconGroup));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(wevo::user::testing::kTestIconGroup)), icon)
      << "a loaded icon is shared";
  const auto* images = wevo::user::IconImages(icon);
  ASSERT_NE(images, nullptr);
  // The group holds two images of 32 x 32, and only the one with more bits per pixel is kept, next
  // to the 16 x 16 one.
  ASSERT_EQ(images->size(), 2u) << "one image per size: the 4-bit 32 x 32 beats the 1-bit one";
  for (const auto& image : *images) {
    ASSERT_EQ(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // Pixels are stored row by row from the top without padding: in the 16-pixel image, x = 3
        // and y = 2 is element 2 * 16 + 3 = 35.
        ASSERT_EQ(image.argb[static_cast<std::size_t>(y * image.width + x)],
                  TestIconPixel(image.width, x, y))
            << image.width << " at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ((*images)[0].width, 32);
  EXPECT_EQ((*images)[1].width, 16);
}

TEST(IconTest, MissingOrBrokenGroupsGiveNoIcon) {
  HMODULE module = GetModuleHandle(nullptr);
  // Each of these must end in a null handle: a damaged group, an id that is not there, a null
  // name, and ids asked of the system instead of a module.
  EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(wevo::user::testing::kBrokenIconGroup)), nullptr);
  EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(4242)), nullptr);
  EXPECT_EQ(LoadIcon(module, nullptr), nullptr);
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(7)), nullptr);
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(32512)), nullptr) << "no stock icons";
}

TEST(IconTest, TheStockArrow) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  EXPECT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

TEST(IconTest, MalformedImagesAreRefused) {
  auto good = MakeIconImage(16, 4);
  // The unchanged image has to decode, or the refusals below would prove nothing about the one
  // field each case alters.
  ASSERT_TRUE(wevo::user::DecodeIconImage(good).has_value());
  // Returns a copy of the good image with one header field overwritten, lowest byte first. For
  // example, with(8, 31, 4) puts 1F 00 00 00 over the height.
  auto with = [&](std::size_t at, std::uint32_t value, int bytes) {
    auto v = good;
    // The check also tells GCC 12 at -O3 that the bytes are inside `v`: without it, it warns
    // that they would be written into an empty vector (-Wstringop-overflow).
    if (at + static_cast<std::size_t>(bytes) > v.size()) {
      ADD_FAILURE() << "a field at " << at << " lies outside the image";
      return v;
    }
    for (int i = 0; i < bytes; ++i)
      v[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    return v;
  };
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  // The offsets are those of the 40-byte BITMAPINFOHEADER: 0 size, 4 width, 8 height, 14 bits per
  // pixel, 16 compression, 32 colours used. An icon's height counts the colour rows and the mask
  // rows together, so 16 pixels are stored as 32 and an odd 31 cannot be halved. The mask takes 16
  // rows of 4 bytes, 64 in all, so dropping 80 bytes also cuts into the pixels. Four bits allow 16
  // colours, which makes 17 one too many.
  const Case cases[] = {
      {"empty", {}},
      {"header only in part", std::vector<BYTE>(good.begin(), good.begin() + 39)},
      {"pixels cut short", std::vector<BYTE>(good.begin(), good.end() - 80)},
      {"zero width", with(4, 0, 4)},
      {"negative width", with(4, 0xFFFFFFF0u, 4)},
      {"odd doubled height", with(8, 31, 4)},
      {"absurd height", with(8, 0x7FFFFFFEu, 4)},
      {"a whole 1-bit image", wevo::user::testing::MakeIconImage(16, 1)},
      {"three bits", with(14, 3, 2)},
      {"eight bits", with(14, 8, 2)},
      {"24 bits", with(14, 24, 2)},
      {"32 bits", with(14, 32, 2)},
      {"mask cut short", std::vector<BYTE>(good.begin(), good.end() - 1)},
      {"compressed", with(16, 1, 4)},
      {"more colours than bits allow", with(32, 17, 4)},
      {"header larger than the data", with(0, 0x10000, 4)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(wevo::user::DecodeIconImage(c.bytes).has_value()) << c.name;
  }
}

}  // namespace
