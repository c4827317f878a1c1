// An 8-bit palette image held top-down in memory, and the colour types the generator uses.
#ifndef WEVO_TOOLS_PICGEN_IMAGE_H_
#define WEVO_TOOLS_PICGEN_IMAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wevo::picgen {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

// Row 0 is the top row; the writers turn it into bottom-up rows.
class Image8 {
 public:
  Image8(int width, int height, uint8_t fill = 0)
      : width_(width),
        height_(height),
        pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t at(int x, int y) const { return pixels_[Offset(x, y)]; }
  void set(int x, int y, uint8_t index) { pixels_[Offset(x, y)] = index; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

 private:
  size_t Offset(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }

  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

}  // namespace wevo::picgen

#endif  // WEVO_TOOLS_PICGEN_IMAGE_H_
