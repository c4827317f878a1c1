// IDB_SPRITE2: a black swallowtail with yellow bands and small blue spots along the edges of
// its hind wings, seen from above with its head up.
#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "butterfly.h"
#include "palette.h"
#include "pictures.h"

namespace wevo::picgen {
namespace {

// Figure width of frames 0..4; frames 5..8 repeat 3..0.
constexpr std::array<int, 5> kWidths = {50, 44, 38, 32, 20};

// The body's fur uses this seed as it is, the band's grain adds 1 and the wing ground's grain adds
// 2, so the three noise patterns do not line up.
constexpr uint32_t kSeed = 0xB1ACC;

// A band between two distances from a centre, that is, part of a ring.
struct Ring {
  Point centre;
  int32_t inner = 0;
  int32_t outer = 0;
  // 0 on the ring's edges rising to 4096 along its middle; -1 outside.
  int32_t Across(Point p) const {
    // Working on squared distances avoids a square root. A point exactly at inner counts as inside
    // and one at outer does not, and equal radii give -1 before the division is reached.
    const int64_t d2 = Length2(Point{p.x - centre.x, p.y - centre.y});
    const int64_t in2 = static_cast<int64_t>(inner) * inner;
    const int64_t out2 = static_cast<int64_t>(outer) * outer;
    if (d2 < in2 || d2 >= out2) return -1;
    // The peak lies where the squared distance is halfway, a little outside the mean radius. For
    // radii 9.6 and 13.4 the squares are 92.16 and 179.56, which puts the peak at about 11.66
    // rather than 11.5.
    const int64_t mid2 = (in2 + out2) / 2;
    const int64_t half = (out2 - in2) / 2;
    return static_cast<int32_t>(4096 - std::abs(d2 - mid2) * 4096 / half);
  }
};

// A straight band of given half width.
struct Stroke {
  Point from;
  Point to;
  int32_t half = 0;
  // 4096 along the middle falling to 0 at the edges; -1 outside.
  int32_t Across(Point p) const {
    const int64_t d2 = SegmentDistance2(p, from, to);
    const int64_t h2 = static_cast<int64_t>(half) * half;
    // A half width of 0 returns here, so the division below has a positive divisor. The fall is
    // quadratic: halfway to the edge d2 is a quarter of h2 and the result is 3072.
    if (d2 >= h2) return -1;
    return static_cast<int32_t>(4096 - d2 * 4096 / h2);
  }
};

// A vein: a straight dark line from the wing's root outwards.
struct Vein {
  Point from;
  Point to;
};

class BlackButterfly : public Design {
 public:
  // The index lists need no particular order because RampByLuma sorts them. The ramp of kNone
  // stays empty, so no figure pixel may carry that material.
  BlackButterfly()
      : forewing_({Tenths(12, 158), Tenths(40, 110), Tenths(110, 66), Tenths(196, 44),
                   Tenths(248, 42), Tenths(258, 62), Tenths(234, 132), Tenths(206, 190),
                   Tenths(176, 214), Tenths(112, 222), Tenths(48, 214), Tenths(16, 200)}),
        hindwing_({Tenths(14, 190), Tenths(70, 194), Tenths(140, 204), Tenths(190, 236),
                   Tenths(204, 284), Tenths(190, 330), Tenths(162, 362), Tenths(150, 376),
                   Tenths(156, 420), Tenths(142, 444), Tenths(124, 426), Tenths(122, 392),
                   Tenths(98, 392), Tenths(58, 384), Tenths(30, 360), Tenths(14, 310)}) {
    ramps_[static_cast<size_t>(Material::kWing)] =
        RampByLuma({0,  128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 10,
                    11, 12,  13,  14,  15,  16,  17,  18,  19,  20,  21});
    ramps_[static_cast<size_t>(Material::kBand)] =
        RampByLuma({3,   96,  97,  98,  99,  100, 101, 102, 103, 104, 105,
                    106, 107, 108, 109, 110, 111, 89,  92,  251, 8});
    ramps_[static_cast<size_t>(Material::kBlue)] =
        RampByLuma({112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 9});
    ramps_[static_cast<size_t>(Material::kEyespot)] = RampByLuma({122, 123, 124, 125, 126, 127});
    ramps_[static_cast<size_t>(Material::kBody)] =
        RampByLuma({0,   10,  12,  14,  16,  18,  20,  138, 139, 140, 141, 142, 143, 144, 145,
                    146, 234, 235, 236, 237, 238, 239, 240, 241, 242, 244, 247, 248, 7,   255});
    ramps_[static_cast<size_t>(Material::kOutline)] = {0};
    ramps_[static_cast<size_t>(Material::kEdge)] = {0};
    // MarginDepth is 0, so no pixel gets this material. CoverRamps still wants its index in the
    // frames, and the outline's use of index 0 satisfies that.
    ramps_[static_cast<size_t>(Material::kMargin)] = {0};
    ramps_[static_cast<size_t>(Material::kAntenna)] = RampByLuma({0, 10, 12, 14});
  }

  // The head is tested before the thorax and the thorax before the abdomen, so the front part wins
  // where two overlap. An empty Sample tells Rasterize to try the wing instead.
  Sample Body(Point p) const override {
    const Ellipse head{Tenths(0, 126), 22 * kUnit / 10, 20 * kUnit / 10};
    const Ellipse thorax{Tenths(0, 170), 30 * kUnit / 10, 38 * kUnit / 10};
    const Ellipse abdomen{Tenths(0, 282), 22 * kUnit / 10, 90 * kUnit / 10};
    auto round = [&](const Ellipse& e) {
      // Roundness depends on x alone: 4096 on the axis, 3072 at half of rx, 0 at the full rx.
      const int64_t across =
          static_cast<int64_t>(p.x) * p.x * 4096 / (static_cast<int64_t>(e.rx) * e.rx);
      return static_cast<int32_t>(4096 - std::min<int64_t>(across, 4096));
    };
    int32_t shade = 0;
    if (head.Contains(p)) {
      shade = 200 + round(head) / 3;
    } else if (thorax.Contains(p)) {
      // Black, with a furry sheen and two pale lines along its back.
      const int32_t hair = CellNoise(kSeed, p.x / 24, p.y / 24) - 2048;
      // As p.x is a distance from the axis, this one test gives a line on both sides of the back.
      const int32_t line = std::abs(p.x - 14 * kUnit / 10) < 4 * kUnit / 10 ? 1800 : 0;
      shade = 200 + round(thorax) / 4 + hair / 3 + line;
    } else if (abdomen.Contains(p)) {
      // Black above, with a row of pale dots along each flank.
      const int32_t top = abdomen.centre.y - abdomen.ry;
      // Runs from 0 at the front end to 4096 at the tail, so the base shade below drops from 900
      // to 81.
      const int32_t along = (p.y - top) * 4096 / (2 * abdomen.ry);
      shade = 900 - along / 5 + round(abdomen) / 4;
      const bool flank = p.x > 8 * kUnit / 10;
      // One pixel row in three gets a dot, with a bonus that falls from 3965 at the front to 2600
      // at the tail. The sum can pass 4096, which is why Shade clamps.
      if (flank && (p.y / kUnit) % 3 == 0) shade += 2600 + (4096 - along) / 3;
    } else {
      return {};
    }
    return {Part::kBody, Material::kBody, shade};
  }

  // The point is already unfolded, so the markings keep their place on the wing at each fold, and
  // fold itself only changes the light. The forewing is tested first and hides the hindwing. After
  // that the order of the returns is the order of layers: eyespot, blue spots, veins, band, dots,
  // ground.
  Sample Wing(Point p, int32_t fold) const override {
    Part part = Part::kNone;
    if (forewing_.Contains(p)) {
      part = Part::kForewing;
    } else if (hindwing_.Contains(p)) {
      part = Part::kHindwing;
    } else {
      return {};
    }
    // FoldForWidth may return a fold above kFlat, and the min then holds the light at 1024. A fold
    // of 512 gives 640 + 192 = 832, so shades drop to about 81 percent.
    const int32_t light = 640 + 384 * std::min(fold, kFlat) / kFlat;
    const bool fore = part == Part::kForewing;
    auto lit = [&](Material m, int32_t shade) { return Sample{part, m, shade * light / 1024}; };

    // Veins cross the pale markings as black lines.
    const std::span<const Vein> veins =
        fore ? std::span<const Vein>(kForeVeins) : std::span<const Vein>(kHindVeins);
    bool vein = false;
    for (const Vein& v : veins) {
      constexpr int64_t kHalfWidth = 4 * kUnit / 10;
      if (SegmentDistance2(p, v.from, v.to) < kHalfWidth * kHalfWidth) vein = true;
    }

    if (!fore) {
      if (kEyespot.Contains(p)) {
        // The pupil has to be tested before the eyespot returns, as it lies wholly inside: 0.6 off
        // centre with radius 0.8, it reaches 1.4 of the eyespot's 2.0.
        if (kPupil.Contains(p)) return lit(Material::kWing, 0);
        return lit(Material::kEyespot, 600 + kEyespot.Falloff(p) * 7 / 8);
      }
      for (const Circle& spot : kBlueSpots) {
        if (spot.Contains(p)) {
          // Returning before the vein flag is read keeps the veins off these spots. The centre.x
          // term makes spots farther from the body lighter.
          return lit(Material::kBlue, 300 + spot.Falloff(p) * 3 / 4 + spot.centre.x * 2);
        }
      }
    }
    if (!vein) {
      const int32_t grain = (CellNoise(kSeed + 1, p.x / 32, p.y / 32) - 2048) / 4;
      // -1 means outside, while 0 still belongs to the band. Where strokes meet, the largest value
      // wins, so a joint does not show the darker edge of one stroke over the middle of another.
      int32_t across = -1;
      if (fore) {
        for (const Stroke& s : kForeBand) across = std::max(across, s.Across(p));
      } else {
        across = kHindBand.Across(p);
      }
      if (across >= 0) return lit(Material::kBand, 700 + across * 3 / 4 + grain);
      for (const Circle& dot : fore ? std::span<const Circle>(kForeDots) : kHindDots) {
        if (dot.Contains(p)) return lit(Material::kBand, 1400 + dot.Falloff(p) / 2 + grain);
      }
    }
    // Velvet black, browner towards the root where the hair grows.
    const int32_t root = std::max(0, 5 * kUnit - p.x) * 4096 / (5 * kUnit);
    // This grain stays within 256 either way, so the base of 300 keeps the shade above 0.
    const int32_t grain = (CellNoise(kSeed + 2, p.x / 40, p.y / 40) - 2048) / 8;
    return lit(Material::kWing, 300 + root * 3 / 4 + grain);
  }

  int32_t RimShade(int, int, int) const override { return 0; }
  // With 0, the margin test in Finish asks for a depth of at most 1, which the rim case before it
  // has already taken.
  int MarginDepth() const override { return 0; }

  std::vector<Point> Antenna() const override {
    // The first point lies inside the head, so the line leaves it without a gap. The order
    // matters: DrawAntennae shades from the first point to the last and thickens the last.
    return {Tenths(7, 112), Tenths(17, 96), Tenths(28, 80),
            Tenths(40, 66), Tenths(52, 55), Tenths(60, 50)};
  }

  const std::vector<uint8_t>& Ramp(Material m) const override {
    return ramps_[static_cast<size_t>(m)];
  }

 private:
  // The forewing's band of spots, parallel to its outer edge and narrowing towards the tip.
  static constexpr std::array<Stroke, 3> kForeBand = {
      Stroke{Tenths(190, 80), Tenths(178, 128), 11 * kUnit / 10},
      Stroke{Tenths(178, 128), Tenths(160, 176), 15 * kUnit / 10},
      Stroke{Tenths(160, 176), Tenths(134, 214), 19 * kUnit / 10}};
  static constexpr Ring kHindBand{Tenths(0, 200), 96 * kUnit / 10, 134 * kUnit / 10};
  static constexpr std::array<Circle, 5> kForeDots = {
      Circle{Tenths(226, 72), 10 * kUnit / 10}, Circle{Tenths(222, 106), 10 * kUnit / 10},
      Circle{Tenths(212, 140), 10 * kUnit / 10}, Circle{Tenths(194, 172), 10 * kUnit / 10},
      Circle{Tenths(166, 196), 9 * kUnit / 10}};
  static constexpr std::array<Circle, 4> kHindDots = {
      Circle{Tenths(184, 276), 10 * kUnit / 10}, Circle{Tenths(172, 318), 10 * kUnit / 10},
      Circle{Tenths(146, 350), 10 * kUnit / 10}, Circle{Tenths(112, 372), 9 * kUnit / 10}};
  static constexpr std::array<Circle, 4> kBlueSpots = {
      Circle{Tenths(158, 268), 12 * kUnit / 10}, Circle{Tenths(150, 304), 12 * kUnit / 10},
      Circle{Tenths(128, 334), 12 * kUnit / 10}, Circle{Tenths(96, 352), 11 * kUnit / 10}};
  static constexpr Circle kEyespot{Tenths(56, 350), 20 * kUnit / 10};
  static constexpr Circle kPupil{Tenths(56, 356), 8 * kUnit / 10};
  static constexpr std::array<Vein, 5> kForeVeins = {
      Vein{Tenths(0, 170), Tenths(250, 60)}, Vein{Tenths(0, 170), Tenths(240, 110)},
      Vein{Tenths(0, 170), Tenths(226, 156)}, Vein{Tenths(0, 170), Tenths(200, 200)},
      Vein{Tenths(0, 170), Tenths(150, 226)}};
  static constexpr std::array<Vein, 5> kHindVeins = {
      Vein{Tenths(0, 200), Tenths(200, 250)}, Vein{Tenths(0, 200), Tenths(196, 300)},
      Vein{Tenths(0, 200), Tenths(170, 346)}, Vein{Tenths(0, 200), Tenths(130, 384)},
      Vein{Tenths(0, 200), Tenths(80, 390)}};

  Outline forewing_;
  Outline hindwing_;
  std::array<std::vector<uint8_t>, static_cast<size_t>(Material::kCount)> ramps_;
};

// The pixels of frame 8 - pos that differ from frame pos: a slit that opens between fore- and
// hindwing as the wings spread, count pixels on each side, walled in by the figure all round.
std::vector<std::pair<int, int>> Slit(const FrameRender& render, int count) {
  std::vector<std::pair<int, int>> candidates;
  for (int y = 1; y + 1 < kFrameSize; ++y) {
    for (int x = 1; x < kFrameSize / 2; ++x) {
      // Finish sets kEdge on the forewing's rear edge, and CloseHoles sets it on filled holes, so
      // both can supply slit pixels.
      if (!render.Figure(x, y) || render.at(x, y).material != Material::kEdge) continue;
      bool walled = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) walled = walled && render.Figure(x + dx, y + dy);
      }
      if (walled) candidates.emplace_back(x, y);
    }
  }
  // From the body outwards, skipping the pixels right at the body.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // Pixels with equal x keep their scan order, top to bottom, because the sort is stable. The
  // choice is therefore the same on each run.
  constexpr size_t kSkip = 2;
  if (candidates.size() < kSkip + static_cast<size_t>(count)) {
    throw std::runtime_error("no room for the slit between the black butterfly's wings");
  }
  return {candidates.begin() + kSkip, candidates.begin() + kSkip + count};
}

}  // namespace

Image8 DrawBlackButterfly() {
  const BlackButterfly design;
  std::vector<FrameRender> renders;
  std::vector<Image8> frames;
  for (const int width : kWidths) {
    // Both lists grow together, since CoverRamps and Slit need the render that belongs to each
    // image.
    renders.push_back(Finish(design, FoldForWidth(design, width)));
    frames.push_back(Shade(design, renders.back()));
  }
  // This has to come before the copying below, so that the pixels it changes reach both copies of
  // a frame.
  CoverRamps(design, renders, frames);
  Image8 strip(kFrameSize * kFrameCount, kFrameSize, kKeyIndex);
  for (int pos = 0; pos < static_cast<int>(frames.size()); ++pos) {
    const Image8& frame = frames[static_cast<size_t>(pos)];
    const int closing = pos;
    // Position 0 fills frames 0 and 8, position 3 fills 3 and 5, and position 4 is its own
    // partner.
    const int opening = kFrameCount - 1 - pos;
    for (int y = 0; y < kFrameSize; ++y) {
      for (int x = 0; x < kFrameSize; ++x) {
        strip.set(closing * kFrameSize + x, y, frame.at(x, y));
        strip.set(opening * kFrameSize + x, y, frame.at(x, y));
      }
    }
    // Frames 5..8 open a slit of 1..4 pixels a side: 20 key pixels in all.
    if (opening == closing) continue;
    // Position 3 opens one pixel a side in frame 5 and position 0 opens four in frame 8. The
    // closing copy is left whole, so indices placed by CoverRamps stay in the strip.
    for (const auto& [x, y] : Slit(renders[static_cast<size_t>(pos)], opening - 4)) {
      strip.set(opening * kFrameSize + x, y, kKeyIndex);
      strip.set(opening * kFrameSize + kFrameSize - 1 - x, y, kKeyIndex);
    }
  }
  return strip;
}

}  // namespace wevo::picgen
