// The resources the user tests load: a menu template, and an icon group of two 4-bit images
// (32 x 32 and 16 x 16) plus a 1-bit 32 x 32 image that the group must not prefer.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/types.h"

namespace wevo::user::testing {

inline constexpr WORD kTestIconGroup = 128;
inline constexpr WORD kBrokenIconGroup = 129;
inline constexpr const char* kTestMenuName = "TESTMENU";

// Pixel (x, y) of the test icons: colour index (x + y) % 16, transparent on the diagonal.
std::uint32_t TestIconPixel(int size, int x, int y);

std::vector<BYTE> MakeIconImage(int size, int bits);

}  // namespace wevo::user::testing
