#include <algorithm>

#include "palette.h"
#include "pictures.h"
#include "random.h"

namespace wevo::picgen {
namespace {

constexpr int kSize = 320;
constexpr uint32_t kCloudSeed = 0x5C1D0073;
constexpr uint32_t kDetailSeed = 0x5C1D0002;

// Fractal noise in [0, 65535]: octaves from cells of 72 pixels down, each of half the
// weight of the one before.
int32_t Fbm(uint32_t seed, int x, int y, int octaves) {
  int64_t sum = 0;
  int64_t weight_sum = 0;
  int cell = 72;
  int64_t weight = 1 << octaves;
  for (int o = 0; o < octaves; ++o) {
    // Pixel position in 1/256 of a cell, offset per octave so the lattices do not line up.
    const int32_t px = (x * 256) / cell + o * 5113;
    const int32_t py = (y * 256) / cell + o * 3119;
    sum += weight * ValueNoise(seed + static_cast<uint32_t>(o), px, py);
    weight_sum += weight;
    weight /= 2;
    cell /= 2;
  }
  return static_cast<int32_t>(sum / weight_sum);
}

// Density of cloud at a point, 0..4096.
int32_t CloudDensity(int x, int y) {
  const int32_t n = Fbm(kCloudSeed, x, y, 6);
  // Clouds gather in loose bands, fewer near the top of the sky.
  const int32_t band = ValueNoise(kCloudSeed + 99, (y * 256) / 90, 17 * 256 + (x * 256) / 600);
  const int32_t threshold = 35200 - (band - 32768) / 12 + (kSize - y) * 4;
  const int32_t d = (n - threshold) * 4096 / 11000;
  return std::clamp(d, 0, 4096);
}

}  // namespace

int Bayer8(int x, int y) {
  static constexpr int kMatrix[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  return kMatrix[y & 7][x & 7];
}

Image8 DrawSky() {
  Image8 img(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Level in 1/64 steps: 0 is the deepest blue (index 22), 64 * 64 pure white (255).
      const int32_t sky = (y * 20 * 64) / (kSize - 1);
      const int32_t d = CloudDensity(x, y);
      // Lit from above: deep inside a cloud, under much cloud, it turns a little blue.
      int32_t above = 0;
      for (int k = 1; k <= 4; ++k) above += CloudDensity(x, y - 5 * k);
      const int32_t shadow = (above / 4) * d / 4096;
      const int32_t soft = (d * d) / 4096;  // soft edges
      const int32_t cloud_top = 67 * 64 - shadow * 15 * 64 / 4096;
      int32_t level = sky + ((cloud_top - sky) * soft) / 4096;
      const int32_t detail = (Fbm(kDetailSeed, x, y, 6) - 32768) / 512;  // a little texture
      level += (detail * soft) / 4096;
      level = std::clamp(level, 0, 64 * 64);
      int q = (level + Bayer8(x, y)) / 64;
      if (q > 64) q = 64;
      img.set(x, y, static_cast<uint8_t>(q == 64 ? kWhite : kSkyFirst + q));
    }
  }
  return img;
}

}  // namespace wevo::picgen
