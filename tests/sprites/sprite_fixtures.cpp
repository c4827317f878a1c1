/*
 * Makes the test pictures from formulas, so a test can compute a pixel it expects with the
 * function that filled the resource. PictureAt gives palette indices, PackedDib wraps them with
 * the TableEntry colours, and ModuleResourceTable hands the blocks to the resource loader. Scene
 * loads its two images that way, selects them into memory DCs and collects the blocks reported by
 * the window surface. Afterwards PixelAt reads back indices and WindowAt colours, which
 * SurfaceColour makes comparable.
 */
#include "sprite_fixtures.h"

#include <cstring>
#include <span>

#include "kernel/kernel.h"
#include "packed_dib.h"

namespace wevo::sprites::test {

RGBQUAD TableEntry(int i) {
  switch (i) {
    case 0:
      return RGBQUAD{0, 0, 0, 0};
    case 1:
      return RGBQUAD{0, 0, 128, 0};
    case 254:
      return RGBQUAD{255, 255, 0, 0};
    case 255:
      return RGBQUAD{255, 255, 255, 0};
    default:  // red is never 0 here, so nothing else is cyan or black
      return RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), static_cast<BYTE>(i), 0};
  }
}

// RGBQUAD stores blue first, so the channels are placed by name: index 100 has red 100, green 50
// and blue 155, giving 0x64329B.
std::uint32_t SurfaceColour(BYTE index) {
  const RGBQUAD q = TableEntry(index);
  return (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}

namespace {

struct Shape {
  int width;
  int height;
  DWORD clr_used;
};

Shape ShapeOf(UINT id) {
  switch (id) {
    case kBackground:
      return {320, 320, 256};
    case kButterfly:
      return {450, 50, 256};
    case kLattice:
      return {164, 164, 0};
    default:
      return {103, 6, 256};
  }
}

}  // namespace

BYTE PictureAt(UINT id, int x, int y) {
  switch (id) {
    case kBackground:
      return static_cast<BYTE>(22 + (x * 3 + y * 5) % 64);
    case kButterfly: {
      const int frame = x / 50;
      const int fx = x % 50;
      // Frame 4 is the narrowest: half is 25 - 12 = 13, so the figure fills columns 12 to 37.
      // Frames 0 and 8 use all 50.
      const int half = 25 - 3 * (frame < 5 ? frame : 8 - frame);  // narrower while edge-on
      if (y < 4 || y > 44 || fx < 25 - half || fx >= 25 + half) return kKey;
      if ((x + y) % 7 == 0) return 0;
      // The result stays within 2 to 251, so a figure pixel can't be mistaken for the key. In
      // frame 4, x = 226 and y = 20 give fx = 26 and 2 + (116 + 78 + 20) % 250 = 216.
      return static_cast<BYTE>(2 + (frame * 29 + fx * 3 + y) % 250);
    }
    case kLattice: {
      const bool bar = x % 20 < 4 || y % 20 < 4;
      return bar ? 1 : kKey;
    }
    default:
      return static_cast<BYTE>((x + y) % 2 == 0 ? kKey : 100 + x);
  }
}

std::vector<BYTE> PackedDib(UINT id) {
  const Shape s = ShapeOf(id);
  // Rows end with one padding byte of the key, then zeros.
  return wevo::testing::BuildPackedDib(
      {.width = s.width, .height = s.height, .clr_used = s.clr_used}, TableEntry,
      [&](std::size_t i, int y) -> BYTE {
        const int x = static_cast<int>(i);
        return x < s.width ? PictureAt(id, x, y) : (x == s.width ? kKey : 0);
      });
}

// Rows are rounded up to whole 32-bit words: 450 pixels of 8 bits give (3600 + 31) / 32 = 113
// words, or 452 bytes.
std::size_t Stride(const CDibBitmap& image) {
  return (static_cast<std::size_t>(image.m_pInfo->bmiHeader.biBitCount) *
              static_cast<std::size_t>(image.m_nWidth) + 31) / 32 * 4;
}

// Row 0 of the picture is the last one stored, hence the flipped y. One byte per pixel is assumed,
// and x and y aren't checked.
BYTE PixelAt(const CDibBitmap& image, int x, int y) {
  return image.m_pBits[static_cast<std::size_t>(image.m_nHeight - 1 - y) * Stride(image) +
                       static_cast<std::size_t>(x)];
}

// Runs after the test body's locals are destroyed, so its scene and sprites must have released
// their objects by then. The counts are compared with zero, not with a value from before the test.
void SpriteTest::TearDown() {
  CGdiObject::DeleteTempMap();
  CDC::DeleteTempMap();
  using wevo::gdi::LiveObjectCount;
  using wevo::gdi::ObjectKind;
  EXPECT_EQ(LiveObjectCount(ObjectKind::kDc), 0);
  EXPECT_EQ(LiveObjectCount(ObjectKind::kBitmap), 0);
  EXPECT_EQ(LiveObjectCount(ObjectKind::kPalette), 0);
}

Scene::Scene() {
  EXPECT_TRUE(background.LoadFromResource(kBackground));
  EXPECT_TRUE(canvas.LoadFromResource(kBackground));
  surface = wevo::gdi::WindowSurface::Create(320, 320);
  window.Attach(surface->CreateDC(POINT{0, 0}, RECT{0, 0, 320, 320}));
  back_dc.CreateCompatibleDC(&window);
  canvas_dc.CreateCompatibleDC(&window);
  old_back_ = ::SelectObject(back_dc.GetSafeHdc(), background.m_hObject);
  old_canvas_ = ::SelectObject(canvas_dc.GetSafeHdc(), canvas.m_hObject);
  // Set last, so the set-up above records nothing in drawn. The callback keeps this, so it must be
  // cleared before the scene goes.
  surface->SetDamageCallback([this](const RECT& r) { drawn.push_back(r); });
}

// The old bitmaps go back first, because GDI doesn't delete a bitmap that is still selected into a
// DC, and the images are destroyed after this body. The window DC is deleted while its surface
// still exists.
Scene::~Scene() {
  surface->SetDamageCallback({});
  ::SelectObject(back_dc.GetSafeHdc(), old_back_);
  ::SelectObject(canvas_dc.GetSafeHdc(), old_canvas_);
  back_dc.DeleteDC();
  canvas_dc.DeleteDC();
  window.DeleteDC();
}

std::uint32_t Scene::WindowAt(int x, int y) const {
  const wevo::PixelView v = surface->Pixels();
  return v.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(v.stride_bytes / 4) +
                  static_cast<std::size_t>(x)];
}

std::vector<RECT> Scene::TakeDrawn() {
  std::vector<RECT> out;
  out.swap(drawn);
  surface->TakeDamage();
  return out;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace wevo::sprites::test

// ---- The test program's resources ------------------------------------------------------

namespace wevo::kernel {

std::span<const ResourceEntry> ModuleResourceTable() {
  using namespace wevo::sprites::test;
  struct Store {
    std::vector<std::vector<BYTE>> blobs;
    std::vector<ResourceEntry> entries;
  };
  static const Store store = [] {
    Store s;
    const UINT ids[] = {kBackground, kButterfly, kLattice, kOddStrip};
    s.blobs.reserve(std::size(ids));
    for (UINT id : ids) {
      const auto& blob = s.blobs.emplace_back(PackedDib(id));
      // The entry points into the blob's heap buffer, which stays in place when the vectors are
      // moved, so the pointers outlive the return of s. The static store then keeps them valid for
      // the whole run.
      s.entries.push_back(ResourceEntry{2, nullptr, static_cast<WORD>(id), nullptr, 0x0411,
                                        blob.data(), static_cast<DWORD>(blob.size())});
    }
    return s;
  }();
  return store.entries;
}

}  // namespace wevo::kernel
