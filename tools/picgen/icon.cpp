// The program's icon: the purple butterfly, wings spread, in the 16 colours of the standard
// VGA palette, at 32 x 32 and 16 x 16.
#include <array>
#include <memory>

#include "butterfly.h"
#include "pictures.h"

namespace wevo::picgen {
namespace {

constexpr std::array<Rgb, 16> kVga = {
    Rgb{0, 0, 0},       Rgb{128, 0, 0},   Rgb{0, 128, 0},   Rgb{128, 128, 0},
    Rgb{0, 0, 128},     Rgb{128, 0, 128}, Rgb{0, 128, 128}, Rgb{192, 192, 192},
    Rgb{128, 128, 128}, Rgb{255, 0, 0},   Rgb{0, 255, 0},   Rgb{255, 255, 0},
    Rgb{0, 0, 255},     Rgb{255, 0, 255}, Rgb{0, 255, 255}, Rgb{255, 255, 255}};

constexpr uint8_t kBlack = 0;
constexpr uint8_t kPurple = 5;
constexpr uint8_t kSilver = 7;
constexpr uint8_t kGrey = 8;
constexpr uint8_t kYellow = 11;
constexpr uint8_t kMagenta = 13;

// The butterfly's frame rows 4..41 hold the figure; the icon centres that span.
constexpr int32_t kFigureMiddle = (4 + 42) * kUnit / 2;

// At 16 x 16 a scaled drawing turns to mush, so the small icon is drawn pixel by pixel: the
// left half, mirrored. k black, p purple, m magenta, y yellow, s silver, g grey, . clear.
constexpr std::array<const char*, 16> kSmallIcon = {
    "........", ".....g..", ".kkk..g.", "kyypkk.k", "kypmmpkk", "kppmmpps", ".kppmpps", "..kpppps",
    "..kkkpps", ".kppmppg", "kypmmppg", "kppmppkg", ".kyppk.g", "..kkk..k", "........", "........"};

IconImage DrawSmallIcon() {
  constexpr int kSize = 16;
  IconImage icon{Image8(kSize, kSize), std::vector<bool>(kSize * kSize, true), kVga};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize / 2; ++x) {
      uint8_t colour = 0;
      switch (kSmallIcon[static_cast<size_t>(y)][x]) {
        case 'k':
          colour = kBlack;
          break;
        case 'p':
          colour = kPurple;
          break;
        case 'm':
          colour = kMagenta;
          break;
        case 'y':
          colour = kYellow;
          break;
        case 's':
          colour = kSilver;
          break;
        case 'g':
          colour = kGrey;
          break;
        default:
          continue;
      }
      for (const int col : {x, kSize - 1 - x}) {
        icon.colours.set(col, y, colour);
        icon.transparent[static_cast<size_t>(y * kSize + col)] = false;
      }
    }
  }
  return icon;
}

// Draws the butterfly scaled so that its span covers span of the size columns.
IconImage DrawIconImage(const Design& design, int size, int span) {
  IconImage icon{Image8(size, size), std::vector<bool>(static_cast<size_t>(size * size), true),
                 kVga};
  std::vector<Material> material(static_cast<size_t>(size * size), Material::kNone);
  std::vector<int32_t> shade(static_cast<size_t>(size * size), 0);
  auto at = [size](int x, int y) { return static_cast<size_t>(y * size + x); };
  constexpr int kSamples = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::array<int, static_cast<size_t>(Material::kCount)> count{};
      std::array<int32_t, static_cast<size_t>(Material::kCount)> sum{};
      int inside = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          // Icon position, in 1/64 pixel, from the icon's centre; scaled to the 50-pixel frame.
          const int32_t ix = x * kUnit + kUnit / 8 + i * kUnit / 4 - size * kUnit / 2;
          const int32_t iy = y * kUnit + kUnit / 8 + j * kUnit / 4 - size * kUnit / 2;
          const Point p{(ix < 0 ? -ix : ix) * kFrameSize / span,
                        kFigureMiddle + iy * kFrameSize / span};
          Sample s = design.Body(p);
          if (s.part == Part::kNone) s = design.Wing(p, kFlat);
          if (s.part == Part::kNone) continue;
          ++inside;
          ++count[static_cast<size_t>(s.material)];
          sum[static_cast<size_t>(s.material)] += s.shade;
        }
      }
      if (inside < kSamples * kSamples / 2) continue;
      size_t best = 1;
      for (size_t m = 1; m < count.size(); ++m) {
        if (count[m] > count[best]) best = m;
      }
      material[at(x, y)] = static_cast<Material>(best);
      shade[at(x, y)] = sum[best] / count[best];
    }
  }
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Material m = material[at(x, y)];
      if (m == Material::kNone) continue;
      bool rim = false;
      for (const auto& [dx, dy] :
           {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int nx = x + dx;
        const int ny = y + dy;
        rim = rim || nx < 0 || ny < 0 || nx >= size || ny >= size ||
              material[at(nx, ny)] == Material::kNone;
      }
      uint8_t colour = kBlack;
      if (rim) {
        colour = kBlack;
      } else if (m == Material::kBand) {
        colour = kYellow;
      } else if (m == Material::kBody) {
        colour = shade[at(x, y)] > 2200 ? kSilver : kGrey;
      } else {
        colour = shade[at(x, y)] > 2300 ? kMagenta : kPurple;
      }
      icon.colours.set(x, y, colour);
      icon.transparent[at(x, y)] = false;
    }
  }
  // Antennae: a line from the top of the head, drawn in grey on the transparent area.
  const std::vector<Point> antenna = design.Antenna();
  for (size_t s = 0; s + 1 < antenna.size(); ++s) {
    constexpr int kSteps = 16;
    for (int k = 0; k <= kSteps; ++k) {
      const Point a = antenna[s];
      const Point b = antenna[s + 1];
      const int32_t u = (a.x + (b.x - a.x) * k / kSteps) * span / kFrameSize;
      const int32_t v =
          (a.y + (b.y - a.y) * k / kSteps - kFigureMiddle) * span / kFrameSize + size * kUnit / 2;
      const int x = (size * kUnit / 2 - u) / kUnit;
      const int y = v / kUnit;
      if (x < 0 || y < 0 || y >= size || !icon.transparent[at(x, y)]) continue;
      for (const int col : {x, size - 1 - x}) {
        icon.colours.set(col, y, kGrey);
        icon.transparent[at(col, y)] = false;
      }
    }
  }
  return icon;
}

}  // namespace

std::vector<IconImage> DrawIcon() {
  const std::unique_ptr<Design> design = MakePurpleButterfly();
  std::vector<IconImage> images;
  images.push_back(DrawIconImage(*design, 32, 30));
  images.push_back(DrawSmallIcon());
  return images;
}

IconImage DrawIconAt(int size) {
  if (size == 16) return DrawSmallIcon();
  return DrawIconImage(*MakePurpleButterfly(), size, size * 30 / 32);
}

}  // namespace wevo::picgen
