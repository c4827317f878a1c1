// The machinery shared by the two butterflies: a design describes the animal lying flat, the
// renderer folds its wings about the body's axis, rasterises it with 4 x 4 samples per pixel
// and shades it with ordered dithering along per-material ramps of palette indices.
#ifndef WEVO_TOOLS_PICGEN_BUTTERFLY_H_
#define WEVO_TOOLS_PICGEN_BUTTERFLY_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image.h"
#include "shape.h"

namespace wevo::picgen {

inline constexpr int kFrameSize = 50;
inline constexpr int kFrameCount = 9;
inline constexpr int32_t kFlat = 1024;  // fold factor of spread wings

enum class Part : uint8_t { kNone, kHindwing, kForewing, kBody, kAntenna };

// Materials. When a pixel's samples are split evenly between two, the later one wins.
enum class Material : uint8_t {
  kNone,
  kWing,     // the ground colour of the wings
  kBand,     // yellow spots and bands
  kBlue,     // blue spots
  kEyespot,  // orange eyespot
  kBody,
  kOutline,  // the dark rim around the whole figure
  kEdge,     // the forewing's rear edge lying over the hindwing
  kMargin,   // a band just inside the rim
  kAntenna,
  kCount
};

struct Sample {
  Part part = Part::kNone;
  Material material = Material::kNone;
  int32_t shade = 0;  // 0 (darkest of the material's ramp) .. 4096 (lightest)
};

class Design {
 public:
  virtual ~Design() = default;
  // The body at p, given with x as the distance from the body's axis and y from the top.
  virtual Sample Body(Point p) const = 0;
  // The wing at p in the wing's flat coordinates, when folded to fold / kFlat of its width.
  virtual Sample Wing(Point p, int32_t fold) const = 0;
  // Shade of a rim or margin pixel at frame pixel (x, y), depth 1 for the rim itself.
  virtual int32_t RimShade(int x, int y, int depth) const = 0;
  // How deep the margin band reaches inside the rim (0: no band).
  virtual int MarginDepth() const = 0;
  // One antenna, left side, as a polyline in flat body coordinates.
  virtual std::vector<Point> Antenna() const = 0;
  // Palette indices of a material from dark to light.
  virtual const std::vector<uint8_t>& Ramp(Material m) const = 0;
};

// The purple butterfly's design, which the icon shares.
std::unique_ptr<Design> MakePurpleButterfly();

// One frame in the making: the part, material and shade of each pixel.
struct Cell {
  Part part = Part::kNone;
  Material material = Material::kNone;
  int32_t shade = 0;
};

class FrameRender {
 public:
  Cell& at(int x, int y) { return cells_[static_cast<size_t>(y * kFrameSize + x)]; }
  const Cell& at(int x, int y) const { return cells_[static_cast<size_t>(y * kFrameSize + x)]; }
  bool Figure(int x, int y) const {
    return x >= 0 && y >= 0 && x < kFrameSize && y < kFrameSize && at(x, y).part != Part::kNone;
  }
  // Columns spanned by the figure (0 when empty).
  int Width() const;

 private:
  std::array<Cell, kFrameSize * kFrameSize> cells_{};
};

// Samples body and wings at the given fold.
FrameRender Rasterize(const Design& design, int32_t fold);

// The smallest fold whose figure spans exactly width columns; throws when none does.
int32_t FoldForWidth(const Design& design, int width);

// Rasterises at fold and finishes the frame: closes holes, draws the rim, the margin band,
// the forewing's rear edge and the antennae.
FrameRender Finish(const Design& design, int32_t fold);

// Palette indices of a finished frame.
Image8 Shade(const Design& design, const FrameRender& render);

// Makes every index of the design's ramps appear in the frames: for an index that the
// dithering left out, the mirrored pixel pair whose shade lies nearest to it takes it, as long
// as that leaves its own index in use. frames[i] must be Shade(design, renders[i]). Throws
// when an index cannot be placed.
void CoverRamps(const Design& design, std::span<const FrameRender> renders,
                std::span<Image8> frames);

// Sorts palette indices by their luma, darkest first.
std::vector<uint8_t> RampByLuma(std::vector<uint8_t> indices);

// Hash noise: a value 0..4095 for each pair of integer coordinates.
int32_t CellNoise(uint32_t seed, int32_t x, int32_t y);

}  // namespace wevo::picgen

#endif  // WEVO_TOOLS_PICGEN_BUTTERFLY_H_
