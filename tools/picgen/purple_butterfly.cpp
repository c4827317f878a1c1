// IDB_SPRITE1: a purple butterfly with yellow spots, grey body and antennae and a dark outline,
// seen from above with its head up.
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "butterfly.h"
#include "palette.h"
#include "pictures.h"

namespace wevo::picgen {
namespace {

// Figure width of frames 0..4; frames 5..8 repeat 3..0.
constexpr std::array<int, 5> kWidths = {50, 44, 38, 30, 16};

// Base seed of the noise. Body hair, wing grain and rim use it plus 0, 1 and 2, so that each has a
// seed of its own.
constexpr uint32_t kSeed = 0xB0771;

// Describes one half of the butterfly as a function from a point to a part, a material and a
// shade. p.x counts outward from the body's axis, and the caller mirrors the result. The icon asks
// Body first and Wing only where Body finds nothing, so the body covers the wing roots.
class PurpleButterfly : public Design {
 public:
  PurpleButterfly()
      : forewing_({Tenths(12, 160), Tenths(40, 110), Tenths(110, 66), Tenths(200, 42),
                   Tenths(250, 42), Tenths(258, 60), Tenths(236, 130), Tenths(212, 190),
                   Tenths(186, 222), Tenths(120, 232), Tenths(50, 224), Tenths(16, 206)}),
        hindwing_({Tenths(14, 196), Tenths(70, 200), Tenths(140, 212), Tenths(192, 246),
                   Tenths(200, 300), Tenths(178, 356), Tenths(130, 404), Tenths(74, 430),
                   Tenths(36, 410), Tenths(16, 340)}) {
    // Entry 44 is a pale sky blue. Its luma of about 193 is above the 182 or so of entry 94, which
    // makes it the brightest colour of the wing.
    ramps_[static_cast<size_t>(Material::kWing)] = RampByLuma({87, 88, 5, 90, 91, 253, 93, 94, 44});
    ramps_[static_cast<size_t>(Material::kBand)] = RampByLuma({89, 251, 92});
    ramps_[static_cast<size_t>(Material::kOutline)] = RampByLuma({10, 12});
    ramps_[static_cast<size_t>(Material::kEdge)] = RampByLuma({87});
    ramps_[static_cast<size_t>(Material::kMargin)] = RampByLuma({14, 15, 16, 18, 19, 20, 21});
    // The static greys 248, 247 and 7 fill gaps in or double the light grey ramp: 236 is level
    // 123, 248 is 128 and 237 is 137.
    ramps_[static_cast<size_t>(Material::kBody)] =
        RampByLuma({21, 234, 235, 236, 248, 237, 238, 247, 239, 240, 241, 7, 243});
    ramps_[static_cast<size_t>(Material::kAntenna)] = RampByLuma({14, 16, 19, 21, 234});
  }

  // The ellipses are tested from head to tail and the first hit wins, so where they overlap the
  // head covers the thorax and the thorax covers the abdomen.
  Sample Body(Point p) const override {
    const Ellipse head{Tenths(0, 126), 22 * kUnit / 10, 20 * kUnit / 10};
    const Ellipse thorax{Tenths(0, 172), 30 * kUnit / 10, 38 * kUnit / 10};
    const Ellipse abdomen{Tenths(0, 286), 22 * kUnit / 10, 92 * kUnit / 10};
    // Round across: bright along the back, darker towards the flanks.
    auto round = [&](const Ellipse& e) {
      // Grows with the square of the distance from the axis: 0 on it, 1024 halfway out and 4096 at
      // the flank, so round gives 4096, 3072 and 0.
      const int64_t across =
          static_cast<int64_t>(p.x) * p.x * 4096 / (static_cast<int64_t>(e.rx) * e.rx);
      return static_cast<int32_t>(4096 - std::min<int64_t>(across, 4096));
    };
    int32_t shade = 0;
    if (head.Contains(p)) {
      shade = 300 + round(head) / 3;
    } else if (thorax.Contains(p)) {
      const int32_t hair = CellNoise(kSeed, p.x / 24, p.y / 24) - 2048;
      shade = 700 + round(thorax) * 3 / 5 + hair / 2;
    } else if (abdomen.Contains(p)) {
      // Lighter towards the thorax, with darker rings between the segments.
      const int32_t top = abdomen.centre.y - abdomen.ry;
      // 0 at the top of the abdomen, 4096 at its tip. On the axis the shade below falls from 3000
      // + 1024 = 4024 to 3000 - 3276 + 1024 = 748.
      const int32_t along = (p.y - top) * 4096 / (2 * abdomen.ry);
      shade = 3000 - along * 4 / 5 + round(abdomen) / 4;
      // Every second pixel row of the frame is darkened, which makes the rings.
      if ((p.y / kUnit) % 2 == 1) shade -= 700;
    } else {
      return {};
    }
    return {Part::kBody, Material::kBody, shade};
  }

  // The forewing is tested first and so lies over the hindwing. Here fold changes only the
  // brightness; the outlines stay the same at every fold.
  Sample Wing(Point p, int32_t fold) const override {
    Part part = Part::kNone;
    if (forewing_.Contains(p)) {
      part = Part::kForewing;
    } else if (hindwing_.Contains(p)) {
      part = Part::kHindwing;
    } else {
      return {};
    }
    // Wings turned away from the light darken as they close.
    const int32_t light = 700 + 324 * std::min(fold, kFlat) / kFlat;
    // The two spot arrays differ in length and therefore in type, so one arm is converted
    // explicitly to give both a common type.
    const std::span<const Circle> spots =
        part == Part::kForewing ? std::span<const Circle>(kForeSpots) : kHindSpots;
    for (const Circle& spot : spots) {
      if (spot.Contains(p)) {
        const int32_t shade = 1400 + spot.Falloff(p) * 2 / 3;
        // light runs from 700 at fold 0 to 1024 at kFlat, so a flat wing keeps its full shade and
        // a closed one about 68 percent of it.
        return {part, Material::kBand, shade * light / 1024};
      }
    }
    int32_t sheen = 0;
    // Takes the stronger patch instead of the sum, so an overlap adds no extra brightness. Both
    // patches are tried for either wing.
    for (const Circle& patch : kSheen) sheen = std::max(sheen, patch.Falloff(p));
    // Dark at the root of the wing, where the body's hair covers it.
    const int32_t root = std::max(0, 5 * kUnit - p.x) * 3;
    const int32_t grain = (CellNoise(kSeed + 1, p.x / 40, p.y / 40) - 2048) / 6;
    // Cubing keeps the highlight narrow: a sheen of 4096 adds 2560, one of 2048 only 320. Dividing
    // between the multiplications keeps the values within 32 bits, which 4096 cubed would exceed.
    const int32_t shade = 1400 + (sheen * sheen / 4096) * sheen / 4096 * 5 / 8 - root + grain;
    return {part, Material::kWing, shade * light / 1024};
  }

  int32_t RimShade(int x, int y, int depth) const override {
    // Distance in columns from the middle of the frame: columns 24 and 25 both give 0, columns 0
    // and 49 both give 24. Both halves thus get the same noise and the rim stays symmetrical.
    const int mx = x < kFrameSize / 2 ? kFrameSize / 2 - 1 - x : x - kFrameSize / 2;
    const int32_t noise = CellNoise(kSeed + 2, mx, y);
    return depth == 1 ? noise / 3 : noise / 2 + 1024 * (depth - 1);
  }

  int MarginDepth() const override { return 1; }

  // Points run from the head outward and are joined in this order. Only one antenna is listed; the
  // drawing code mirrors it.
  std::vector<Point> Antenna() const override {
    return {Tenths(7, 112), Tenths(18, 95), Tenths(30, 78),
            Tenths(44, 63), Tenths(56, 53), Tenths(64, 49)};
  }

  // The reference points into this object and must not outlive it. A material the constructor did
  // not fill has an empty ramp.
  const std::vector<uint8_t>& Ramp(Material m) const override {
    return ramps_[static_cast<size_t>(m)];
  }

 private:
  static constexpr std::array<Circle, 4> kForeSpots = {
      Circle{Tenths(202, 82), 17 * kUnit / 10}, Circle{Tenths(196, 126), 16 * kUnit / 10},
      Circle{Tenths(152, 104), 20 * kUnit / 10}, Circle{Tenths(170, 170), 15 * kUnit / 10}};
  static constexpr std::array<Circle, 3> kHindSpots = {Circle{Tenths(146, 282), 17 * kUnit / 10},
                                                       Circle{Tenths(136, 332), 17 * kUnit / 10},
                                                       Circle{Tenths(100, 372), 15 * kUnit / 10}};
  static constexpr std::array<Circle, 2> kSheen = {Circle{Tenths(96, 142), 64 * kUnit / 10},
                                                   Circle{Tenths(84, 290), 62 * kUnit / 10}};

  Outline forewing_;
  Outline hindwing_;
  std::array<std::vector<uint8_t>, static_cast<size_t>(Material::kCount)> ramps_;
};

}  // namespace

std::unique_ptr<Design> MakePurpleButterfly() { return std::make_unique<PurpleButterfly>(); }

Image8 DrawPurpleButterfly() {
  const PurpleButterfly design;
  std::vector<FrameRender> renders;
  std::vector<Image8> frames;
  for (const int width : kWidths) {
    renders.push_back(Finish(design, FoldForWidth(design, width)));
    frames.push_back(Shade(design, renders.back()));
  }
  // Needs all five frames at once, and has to run before the strip is put together, since later
  // changes to frames would not reach the copied pixels.
  CoverRamps(design, renders, frames);
  Image8 strip(kFrameSize * kFrameCount, kFrameSize, kKeyIndex);
  for (int pos = 0; pos < static_cast<int>(frames.size()); ++pos) {
    const Image8& frame = frames[static_cast<size_t>(pos)];
    // Closing and opening pass through the same wing positions.
    for (const int f : {pos, kFrameCount - 1 - pos}) {
      for (int y = 0; y < kFrameSize; ++y) {
        for (int x = 0; x < kFrameSize; ++x) strip.set(f * kFrameSize + x, y, frame.at(x, y));
      }
    }
  }
  return strip;
}

}  // namespace wevo::picgen
