// Rectangles, pixel rows and the checks of the front, for the front and the backends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "display/display.h"

namespace wevo::display {

inline Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.Empty()) return {};
  return r;
}

// The bounding box of both; an empty one counts for nothing.
inline Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// A surface we may read width × height pixels of.
inline bool ValidView(const PixelView& v) {
  if (v.width < 0 || v.height < 0) return false;
  if (v.width == 0 || v.height == 0) return true;
  if (v.pixels == nullptr) return false;
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(v.width) * 4;
  if (v.stride_bytes % 4 != 0) return false;
  return std::abs(v.stride_bytes) >= row;
}

inline const std::uint32_t* RowOf(const PixelView& v, int y) {
  return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(v.pixels) +
                                                static_cast<std::ptrdiff_t>(y) * v.stride_bytes);
}

// Columns [left, left + count) of the view's row y, each pixel repeated `block` times: the
// view's own row for a block of 1, else widened into `row`.
inline const std::uint32_t* WidenedRow(const PixelView& v, int y, int left, int count, int block,
                                       std::vector<std::uint32_t>& row) {
  const std::uint32_t* src = RowOf(v, y) + left;
  if (block <= 1) return src;
  row.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(block));
  for (int x = 0; x < count; ++x) {
    std::fill_n(row.data() + static_cast<std::ptrdiff_t>(x) * block, block, src[x]);
  }
  return row.data();
}

inline constexpr int kMaxIconSize = 256;

inline bool ValidIconImages(std::span<const IconImage> images) {
  if (images.empty()) return false;
  for (const IconImage& image : images) {
    if (image.width < 1 || image.height < 1 || image.width > kMaxIconSize ||
        image.height > kMaxIconSize) {
      return false;
    }
    if (image.pixels.size() !=
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
      return false;
    }
  }
  return true;
}

}  // namespace wevo::display
