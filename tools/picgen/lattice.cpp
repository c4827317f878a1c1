/*
 * Starts from a square of bar colour and cuts key-coloured holes at a fixed pitch; 164 = 8 * 20 +
 * 4, so a bar closes all four edges.
 */
#include "palette.h"
#include "pictures.h"

namespace wevo::picgen {

Image8 DrawLattice() {
  constexpr int kSize = 164;
  constexpr int kBar = 4;
  constexpr int kPitch = 20;  // a bar and a 16-pixel hole
  Image8 img(kSize, kSize, 1);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool in_hole_x = x % kPitch >= kBar;
      const bool in_hole_y = y % kPitch >= kBar;
      if (in_hole_x && in_hole_y) img.set(x, y, kKeyIndex);
    }
  }
  return img;
}

}  // namespace wevo::picgen
