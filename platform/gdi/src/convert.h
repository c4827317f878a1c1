// Row conversions used by BitBlt's hot paths.
#pragma once

#include <cstdint>

namespace wevo::gdi {

// dst[i] = lut[src[i]] for i in [0, count): 8-bit palette indices to 0x00RRGGBB through a
// 256-entry table. src and dst do not overlap.
void ConvertRow8To32Plain(const std::uint8_t* src, std::uint32_t* dst, int count,
                          const std::uint32_t* lut);

}  // namespace wevo::gdi
