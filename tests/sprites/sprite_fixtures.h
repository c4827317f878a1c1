// Small in-memory pictures for the sprite tests, the test program's resource table, and a
// scene: background and canvas images in their memory DCs, and a window surface with a DC
// that records every block drawn on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "DibBitmap.h"
#include "KeySprite.h"
#include "gdi/surface.h"

namespace wevo::sprites::test {

enum : UINT {
  kBackground = 129,  // 320 × 320, indices 22 to 85, never the key
  kButterfly = 131,   // 450 × 50, 9 frames of 50, stride 452
  kLattice = 132,     // 164 × 164, biClrUsed 0: bars of index 1, 16 × 16 holes of the key
  kOddStrip = 140,    // 103 × 6, loaded with 4 frames of 25: three columns left over
  kMissing = 199,     // no such resource
};

constexpr COLORREF kCyan = 0x00FFFF00;
constexpr BYTE kKey = 254;

// The shared colour table: black at 0, dark red at 1, cyan only at 254, white at 255.
RGBQUAD TableEntry(int i);
// 0x00RRGGBB of a table entry, as a 32-bit surface shows it.
std::uint32_t SurfaceColour(BYTE index);

// Picture pixel (x, y), counted from the top, of each resource, and its padding bytes.
BYTE PictureAt(UINT id, int x, int y);
// The butterfly: key outside a figure in the middle of each frame that holds the frame
// number, column and row in its values and a black (0) pixel wherever (x + y) % 7 == 0.
// Its rows end with one padding byte of the key and one of 0.
std::vector<BYTE> PackedDib(UINT id);

// An image's stored pixel block as bytes (bottom-up rows) and one pixel of it.
std::size_t Stride(const CDibBitmap& image);
BYTE PixelAt(const CDibBitmap& image, int x, int y);

// Checks on tear-down that the test left no GDI object behind.
class SpriteTest : public ::testing::Test {
 protected:
  void TearDown() override;
};

// A scene as the program sets it up: background and canvas loaded from kBackground and
// selected into two memory DCs, and a 320 × 320 window surface whose DC (window) records
// each block drawn on it in `drawn`.
class Scene {
 public:
  Scene();
  ~Scene();

  void Bind(CMaskSprite& sprite) { sprite.Bind(&canvas_dc, &back_dc); }
  BYTE CanvasAt(int x, int y) const { return PixelAt(canvas, x, y); }
  std::uint32_t WindowAt(int x, int y) const;
  std::vector<RECT> TakeDrawn();

  CDibBitmap background;
  CDibBitmap canvas;
  CDC back_dc;
  CDC canvas_dc;
  CDC window;
  std::unique_ptr<wevo::gdi::WindowSurface> surface;
  std::vector<RECT> drawn;

 private:
  HGDIOBJ old_back_ = nullptr;
  HGDIOBJ old_canvas_ = nullptr;
};

bool SameRect(const RECT& a, const RECT& b);

}  // namespace wevo::sprites::test

inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << '{' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << '}';
}
inline bool operator==(const RECT& a, const RECT& b) { return wevo::sprites::test::SameRect(a, b); }
