// Pixel rows and the checks of the front, for the front and the backends.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "display/display.h"

namespace wevo::display {

// Columns [left, left + count) of the view's row y, each pixel repeated `block` times: the
// view's own row for a block of 1, else widened into `row`.
inline const std::uint32_t* WidenedRow(const PixelView& v, int y, int left, int count, int block,
                                       std::vector<std::uint32_t>& row) {
  const std::uint32_t* src = v.Row(y) + left;
  if (block <= 1) return src;
  row.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(block));
  for (int x = 0; x < count; ++x) {
    std::fill_n(row.data() + static_cast<std::ptrdiff_t>(x) * block, block, src[x]);
  }
  return row.data();
}

// The rectangles of `damage` (kMaxDamage at most) inside `bound`, the empty ones left out, in
// `out`.
inline std::span<const Rect> ClipDamage(std::span<const Rect> damage, const Rect& bound,
                                        std::array<Rect, kMaxDamage>& out) {
  std::size_t count = 0;
  for (const Rect& rect : damage) {
    const Rect r = Intersect(rect, bound);
    if (!r.Empty()) out[count++] = r;
  }
  return {out.data(), count};
}

// Floor division by a positive divisor: positions left of or above the content stay outside it.
template <typename T>
constexpr T DivideDown(T value, T divisor) {
  const T q = value / divisor;
  return value % divisor != 0 && value < 0 ? q - 1 : q;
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
