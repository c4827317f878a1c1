// Integer-only randomness with fixed seeds, so every run and every C library gives the same
// bytes (the C library's rand() sequence differs between implementations).
#ifndef WEVO_TOOLS_PICGEN_RANDOM_H_
#define WEVO_TOOLS_PICGEN_RANDOM_H_

#include <cstdint>

namespace wevo::picgen {

// SplitMix64 finaliser: a well-mixed 64-bit hash of one word.
constexpr uint64_t Mix64(uint64_t z) {
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A value 0..65535 for a lattice point (x, y) of the noise field named by seed.
constexpr uint32_t LatticeValue(uint32_t seed, int32_t x, int32_t y) {
  const uint64_t key = (static_cast<uint64_t>(seed) << 40) ^
                       (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 20) ^
                       static_cast<uint64_t>(static_cast<uint32_t>(y));
  return static_cast<uint32_t>(Mix64(key) >> 48);
}

// Smooth value noise in [0, 65535] at (x, y) given in 1/256 of a cell: bilinear interpolation
// of lattice values with a smoothstep weight, integers throughout.
int32_t ValueNoise(uint32_t seed, int32_t x256, int32_t y256);

}  // namespace wevo::picgen

#endif  // WEVO_TOOLS_PICGEN_RANDOM_H_
