/*
 * Converts a row by one table lookup per pixel; counts below one write nothing.
 */
#include "convert.h"

namespace wevo::gdi {

void ConvertRow8To32Plain(const std::uint8_t* src, std::uint32_t* dst, int count,
                          const std::uint32_t* lut) {
  for (int i = 0; i < count; ++i) dst[i] = lut[src[i]];
}

}  // namespace wevo::gdi
