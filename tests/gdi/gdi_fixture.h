// Helpers shared by the drawing-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/surface.h"

namespace wevo::gdi::test {

// A BITMAPINFO with room for 256 colour entries.
struct Info {
  BITMAPINFOHEADER header{};
  std::array<RGBQUAD, 256> colors{};

  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

inline Info MakeInfo(int width, int height, int bits, DWORD clr_used = 0) {
  Info info;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bits);
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = clr_used;
  return info;
}

// A grey ramp: entry i is (i, i, i) unless changed.
inline Info GreyInfo(int width, int height) {
  Info info = MakeInfo(width, height, 8);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<BYTE>(i);
    info.colors[static_cast<std::size_t>(i)] = RGBQUAD{v, v, v, 0};
  }
  return info;
}

struct Dib {
  HBITMAP bitmap = nullptr;
  BYTE* bits = nullptr;
};

inline Dib MakeDib(const Info& info) {
  Dib dib;
  void* bits = nullptr;
  dib.bitmap = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  dib.bits = static_cast<BYTE*>(bits);
  return dib;
}

inline bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Pixel (x, y) of what dc holds as the window would show it (0x00RRGGBB), through a copy onto
// a 1 × 1 32-bit section.
inline std::uint32_t Shown(HDC dc, int x, int y) {
  Dib one = MakeDib(MakeInfo(1, 1, 32));
  HDC mem = CreateCompatibleDC(nullptr);
  SelectObject(mem, one.bitmap);
  BitBlt(mem, 0, 0, 1, 1, dc, x, y, SRCCOPY);
  std::uint32_t value;
  std::memcpy(&value, one.bits, sizeof value);
  DeleteDC(mem);
  DeleteObject(one.bitmap);
  return value;
}

// Checks on tear-down that the test left no object behind.
class GdiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(LiveObjectCount(ObjectKind::kDc), 0);
    EXPECT_EQ(LiveObjectCount(ObjectKind::kBitmap), 0);
    EXPECT_EQ(LiveObjectCount(ObjectKind::kPalette), 0);
    EXPECT_EQ(LiveObjectCount(ObjectKind::kBrush), 0);
  }
};

}  // namespace wevo::gdi::test
