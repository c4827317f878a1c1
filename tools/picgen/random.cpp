/*
 * Turns hashed lattice values into continuous noise by blending the four corners of the cell
 * around a point with eased integer weights.
 */
#include "random.h"

namespace wevo::picgen {
namespace {

// Floor division for possibly negative numerators.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// 3t^2 - 2t^3 with t in [0, 256] returned in [0, 256].
int32_t Smoothstep256(int32_t t) { return (t * t * (3 * 256 - 2 * t)) / (256 * 256); }

}  // namespace

int32_t ValueNoise(uint32_t seed, int32_t x256, int32_t y256) {
  // Flooring instead of truncating keeps the fraction in 0..255 left of zero too: x256 = -1 gives
  // cell -1 and fraction 255, so neighbouring cells meet without a seam.
  const int32_t cx = FloorDiv(x256, 256);
  const int32_t cy = FloorDiv(y256, 256);
  const int32_t fx = Smoothstep256(x256 - cx * 256);
  const int32_t fy = Smoothstep256(y256 - cy * 256);
  const int64_t v00 = LatticeValue(seed, cx, cy);
  const int64_t v10 = LatticeValue(seed, cx + 1, cy);
  const int64_t v01 = LatticeValue(seed, cx, cy + 1);
  const int64_t v11 = LatticeValue(seed, cx + 1, cy + 1);
  const int64_t top = v00 * (256 - fx) + v10 * fx;
  const int64_t bottom = v01 * (256 - fx) + v11 * fx;
  return static_cast<int32_t>((top * (256 - fy) + bottom * fy) / (256 * 256));
}

}  // namespace wevo::picgen
