// Conversion of 8-bit palette pixels to 32-bit pixels through a 256-entry table: the inner
// loop of every BitBlt from an 8-bit surface to a 32-bit one (the window), with one code
// path per instruction set, chosen once at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/simd.h"

namespace wevo::gdi {

using kernel::SimdPath;
using kernel::SimdPathName;
using kernel::SimdPathSupported;

// Converts a block of `width` × `height` pixels: destination pixel i of row r becomes
// table[source byte i of row r]. `src_step` and `dst_step` are the byte distances from one
// row start to the next (negative for a bottom-up surface read top-down). No clipping: the
// caller keeps both blocks inside their surfaces. Nothing happens unless both sizes are
// positive. The blocks must not overlap. It cannot throw (noexcept).
void Convert8To32(std::span<const std::uint32_t, 256> table, const std::uint8_t* src,
                  std::ptrdiff_t src_step, std::uint32_t* dst, std::ptrdiff_t dst_step,
                  int width, int height) noexcept;

// The path in use: kernel::ChosenSimdPath() until SetConvertPath.
SimdPath ConvertPath();
// Forces a path (benchmarks, tests); false, changing nothing, when it is not supported.
bool SetConvertPath(SimdPath path);

}  // namespace wevo::gdi
