// The platform's view of 32-bit pixels, shared by the drawing layer, the text and the display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace wevo {

// A block of 32-bit pixels 0x00RRGGBB (the top byte is ignored) that someone else owns:
// `pixels` points at row 0 (the top row), and row y starts at byte y * stride_bytes from it.
// stride_bytes may be negative (rows stored bottom-up). A display only reads through it.
struct PixelView {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride_bytes = 0;

  // Whether width × height pixels may be read: sizes not negative, and unless the block is
  // empty, pixels not null and a stride that is a multiple of 4 with |stride_bytes| >= width * 4.
  bool Valid() const {
    if (width < 0 || height < 0) return false;
    if (width == 0 || height == 0) return true;
    if (pixels == nullptr || stride_bytes % 4 != 0) return false;
    return std::abs(stride_bytes) >= static_cast<std::ptrdiff_t>(width) * 4;
  }
  bool Empty() const { return width <= 0 || height <= 0; }

  std::uint32_t* Row(std::ptrdiff_t y) const {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                            y * stride_bytes);
  }
};

}  // namespace wevo
