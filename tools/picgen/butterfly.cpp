/*
 * Turns a Design into frames of palette indices. Rasterize samples the body and the folded wings
 * into a FrameRender, and FoldForWidth repeats that to search for the fold that gives a wanted
 * width. Finish rasterises at that fold and reworks the cells in a fixed order: holes, rim and
 * edges, then antennae. Shade maps the finished cells to indices, and CoverRamps afterwards
 * changes single pixel pairs in those images, reading the same renders to judge them. The steps
 * rely on the two halves of a frame being mirror images.
 */
#include "butterfly.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>

#include "palette.h"
#include "pictures.h"
#include "random.h"

namespace wevo::picgen {
namespace {

constexpr int32_t kAxis = kFrameSize / 2 * kUnit;  // the body's axis, between columns 24 and 25
constexpr int kSamples = 4;                        // per pixel and axis
// Half of the 16 samples, so a pixel with exactly 8 hits belongs to the figure.
constexpr int kMinCoverage = kSamples * kSamples / 2;

constexpr size_t Index(Material m) { return static_cast<size_t>(m); }

// The distance from the axis of a frame column, counted so that columns 24 and 25 are both 0:
// the ordered dither then keeps the two halves mirror images.
int MirrorColumn(int x) { return x < kFrameSize / 2 ? kFrameSize / 2 - 1 - x : x - kFrameSize / 2; }

// Figure is false beyond the frame as well, so a figure pixel on the frame's border counts as
// touching the outside.
bool Outside(const FrameRender& r, int x, int y) { return !r.Figure(x, y); }

constexpr int kDx[4] = {1, -1, 0, 0};
constexpr int kDy[4] = {0, 0, 1, -1};

// Gives every pixel that key pixels cannot reach from the frame's border the colour of the rim.
void CloseHoles(FrameRender& r) {
  // The fill spreads through the four direct neighbours only, so background joined to the outside
  // just by a corner is treated as a hole.
  std::array<bool, kFrameSize * kFrameSize> reached{};
  std::deque<std::pair<int, int>> queue;
  auto visit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= kFrameSize || y >= kFrameSize) return;
    const size_t i = static_cast<size_t>(y * kFrameSize + x);
    if (reached[i] || r.Figure(x, y)) return;
    // Marking on entry to the queue, not on removal, keeps a pixel from being queued twice.
    reached[i] = true;
    queue.emplace_back(x, y);
  };
  for (int i = 0; i < kFrameSize; ++i) {
    visit(i, 0);
    visit(i, kFrameSize - 1);
    visit(0, i);
    visit(kFrameSize - 1, i);
  }
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    for (int d = 0; d < 4; ++d) visit(x + kDx[d], y + kDy[d]);
  }
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      if (r.Figure(x, y) || reached[static_cast<size_t>(y * kFrameSize + x)]) continue;
      Cell& c = r.at(x, y);
      // As part of the hindwing, a filled hole makes forewing pixels above it or on its inner side
      // count as a rear edge in Finish.
      c.part = Part::kHindwing;
      c.material = Material::kEdge;
      c.shade = 0;
    }
  }
}

// Distance in pixels (4-connected) from the outside, for every figure pixel; 1 on the rim.
std::array<int, kFrameSize * kFrameSize> DepthMap(const FrameRender& r) {
  // 0 means not reached yet, and it stays 0 for background. All rim pixels start the search
  // together, so the first value a pixel gets is its smallest distance: the middle of a 5 x 5
  // block gets 3.
  std::array<int, kFrameSize * kFrameSize> depth{};
  std::deque<std::pair<int, int>> queue;
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      if (!r.Figure(x, y)) continue;
      for (int d = 0; d < 4; ++d) {
        if (Outside(r, x + kDx[d], y + kDy[d])) {
          depth[static_cast<size_t>(y * kFrameSize + x)] = 1;
          queue.emplace_back(x, y);
          break;
        }
      }
    }
  }
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    const int next = depth[static_cast<size_t>(y * kFrameSize + x)] + 1;
    for (int d = 0; d < 4; ++d) {
      const int nx = x + kDx[d];
      const int ny = y + kDy[d];
      if (!r.Figure(nx, ny)) continue;
      int& slot = depth[static_cast<size_t>(ny * kFrameSize + nx)];
      if (slot != 0) continue;
      slot = next;
      queue.emplace_back(nx, ny);
    }
  }
  return depth;
}

bool TouchesWing(const FrameRender& r, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // Figure checks the bounds, which at does not, so the neighbours of a border pixel can be
      // asked about.
      if (!r.Figure(x + dx, y + dy)) continue;
      const Part p = r.at(x + dx, y + dy).part;
      if (p == Part::kForewing || p == Part::kHindwing) return true;
    }
  }
  return false;
}

// Writes a pixel and its mirror without a bounds check, so x and y must lie inside the frame.
void SetAntenna(FrameRender& r, int x, int y, int32_t shade) {
  for (const int col : {x, kFrameSize - 1 - x}) {
    Cell& c = r.at(col, y);
    c.part = Part::kAntenna;
    c.material = Material::kAntenna;
    c.shade = shade;
  }
}

// Draws the antennae from the head outwards. An antenna ends where it would touch a wing, so
// that it never closes off a pocket of background between itself, the head and the wing.
void DrawAntennae(const Design& design, FrameRender& r) {
  // The design must return at least one point, because the tip is read with back() below.
  const std::vector<Point> line = design.Antenna();
  const int32_t total = static_cast<int32_t>(line.size()) - 1;
  // Fine enough to leave no gap while a segment covers at most 32 pixels along each axis.
  constexpr int kSteps = 32;
  for (int32_t s = 0; s < total; ++s) {
    const Point a = line[static_cast<size_t>(s)];
    const Point b = line[static_cast<size_t>(s) + 1];
    for (int k = 0; k <= kSteps; ++k) {
      const int32_t u = a.x + (b.x - a.x) * k / kSteps;
      const int32_t v = a.y + (b.y - a.y) * k / kSteps;
      const int x = (kAxis - u) / kUnit;  // u stays well inside the frame's left half
      const int y = v / kUnit;
      // Keeps the head on top and lets the first step that reaches a pixel set its shade, though
      // several steps usually land on it.
      if (r.Figure(x, y)) continue;
      if (TouchesWing(r, x, y)) continue;
      // Rises from 0 at the head to 4096 at the tip. With five segments, step 16 of segment 2
      // gives 80 * 4096 / 160 = 2048.
      SetAntenna(r, x, y, ((s * kSteps + k) * 4096) / (total * kSteps));
    }
  }
  // The club: the tip thickened by one pixel outwards.
  const Point tip = line.back();
  const int x = (kAxis - tip.x) / kUnit - 1;
  const int y = tip.y / kUnit;
  if (x >= 0 && !r.Figure(x, y) && !TouchesWing(r, x, y)) SetAntenna(r, x, y, 4096);
}

}  // namespace

int FrameRender::Width() const {
  int lo = kFrameSize;
  int hi = -1;
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      if (!Figure(x, y)) continue;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  }
  // With no figure pixel, hi is still -1 and lo is still kFrameSize. Gaps between the outer
  // columns count towards the width.
  return hi < lo ? 0 : hi - lo + 1;
}

FrameRender Rasterize(const Design& design, int32_t fold) {
  FrameRender r;
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      // One slot for each value of Part, so a new part needs a larger array.
      std::array<int, 5> part_count{};
      std::array<int, Index(Material::kCount)> count{};
      std::array<int64_t, Index(Material::kCount)> shade{};
      int inside = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          // Samples sit in the middle of their quarter, at 1/8, 3/8, 5/8 and 7/8 of a pixel, so
          // none falls on the axis itself.
          const int32_t sx = x * kUnit + kUnit / (2 * kSamples) + i * kUnit / kSamples;
          const int32_t sy = y * kUnit + kUnit / (2 * kSamples) + j * kUnit / kSamples;
          const int32_t u = sx < kAxis ? kAxis - sx : sx - kAxis;
          // The body is asked first and with the unfolded distance: it covers the wings and keeps
          // its width at each fold.
          Sample s = design.Body(Point{u, sy});
          if (s.part == Part::kNone) {
            // Undoes the fold to find the point on the flat wing: at fold 512 a sample 10 pixels
            // out reads the wing at 20. The fold must be above 0.
            const int32_t flat_u = static_cast<int32_t>(static_cast<int64_t>(u) * kFlat / fold);
            s = design.Wing(Point{flat_u, sy}, fold);
          }
          if (s.part == Part::kNone) continue;
          ++inside;
          ++part_count[static_cast<size_t>(s.part)];
          ++count[Index(s.material)];
          shade[Index(s.material)] += s.shade;
        }
      }
      if (inside < kMinCoverage) continue;
      Cell& c = r.at(x, y);
      size_t best_part = 1;
      for (size_t p = 1; p < part_count.size(); ++p) {
        // A tie goes to the later part, so the forewing beats the hindwing and the body beats
        // both. Part and material are voted on separately.
        if (part_count[p] >= part_count[best_part]) best_part = p;
      }
      size_t best = 1;
      for (size_t m = 1; m < count.size(); ++m) {
        if (count[m] >= count[best]) best = m;
      }
      c.part = static_cast<Part>(best_part);
      c.material = static_cast<Material>(best);
      // Averages the samples of the winning material alone, so a neighbouring material does not
      // tint the shade. At least 8 samples were counted, so the divisor is not 0.
      c.shade = static_cast<int32_t>(shade[best] / count[best]);
    }
  }
  return r;
}

int32_t FoldForWidth(const Design& design, int width) {
  int32_t lo = 1;
  // Up to twice the flat width, so a design may be stretched to reach a wide frame.
  int32_t hi = 2 * kFlat;
  if (Rasterize(design, hi).Width() < width) {
    throw std::runtime_error("butterfly cannot reach width " + std::to_string(width));
  }
  // The halving relies on the width not shrinking as the fold grows. The 2048 possible folds take
  // 11 rounds, each with a full Rasterize.
  while (lo < hi) {  // smallest fold whose figure is at least width wide
    const int32_t mid = (lo + hi) / 2;
    if (Rasterize(design, mid).Width() >= width) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // The width can jump past the wanted value, for example from 42 to 46 when 44 is asked for, so
  // the result is checked once more.
  if (Rasterize(design, lo).Width() != width) {
    throw std::runtime_error("no fold gives butterfly width " + std::to_string(width));
  }
  return lo;
}

FrameRender Finish(const Design& design, int32_t fold) {
  FrameRender r = Rasterize(design, fold);
  // Has to come before DepthMap, or the pixels around a hole would count as rim and be outlined.
  CloseHoles(r);
  const auto depth = DepthMap(r);
  const FrameRender before = r;
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      if (!before.Figure(x, y)) continue;
      Cell& c = r.at(x, y);
      const int d = depth[static_cast<size_t>(y * kFrameSize + x)];
      const Cell& self = before.at(x, y);
      // The rim comes first and applies to all parts, the body included.
      if (d == 1) {
        c.material = Material::kOutline;
        c.shade = design.RimShade(x, y, 1);
        continue;
      }
      const bool wing = self.part == Part::kForewing || self.part == Part::kHindwing;
      // The rim is depth 1, so a MarginDepth of 2 covers depths 2 and 3.
      if (wing && d <= 1 + design.MarginDepth()) {
        c.material = Material::kMargin;
        c.shade = design.RimShade(x, y, d);
        continue;
      }
      if (self.part != Part::kForewing) continue;
      // The forewing's rear edge: hindwing right below it or just outside it.
      const int outward = x < kFrameSize / 2 ? x - 1 : x + 1;
      const bool below = before.Figure(x, y + 1) && before.at(x, y + 1).part == Part::kHindwing;
      const bool beside =
          before.Figure(outward, y) && before.at(outward, y).part == Part::kHindwing;
      if (below || beside) {
        c.material = Material::kEdge;
        c.shade = design.RimShade(x, y, 1);
      }
    }
  }
  // Drawn last, because thin lines present during DepthMap would have depth 1 and turn into
  // outline.
  DrawAntennae(design, r);
  return r;
}

Image8 Shade(const Design& design, const FrameRender& render) {
  Image8 img(kFrameSize, kFrameSize, kKeyIndex);
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      if (!render.Figure(x, y)) continue;
      const Cell& c = render.at(x, y);
      const std::vector<uint8_t>& ramp = design.Ramp(c.material);
      // The highest level, one less than the ramp's size. A ramp must not be empty, or the clamp
      // below would get a negative upper bound.
      const int32_t levels = static_cast<int32_t>(ramp.size()) - 1;
      const int32_t shade = std::clamp(c.shade, 0, 4096);
      // The position on the ramp in 64ths of a level, plus a threshold that depends on the pixel.
      // With 22 levels, shade 2100 gives 721, which is level 11 and 17/64, so thresholds from 47
      // up lift the pixel to level 12.
      int32_t level = (shade * levels * 64 / 4096 + Bayer8(MirrorColumn(x), y)) / 64;
      level = std::clamp(level, 0, levels);
      img.set(x, y, ramp[static_cast<size_t>(level)]);
    }
  }
  return img;
}

void CoverRamps(const Design& design, std::span<const FrameRender> renders,
                std::span<Image8> frames) {
  std::array<int, 256> uses{};
  for (const Image8& f : frames) {
    for (int y = 0; y < kFrameSize; ++y) {
      for (int x = 0; x < kFrameSize; ++x) ++uses[f.at(x, y)];
    }
  }
  for (size_t m = 1; m < Index(Material::kCount); ++m) {
    const std::vector<uint8_t>& ramp = design.Ramp(static_cast<Material>(m));
    const int32_t levels = static_cast<int32_t>(ramp.size()) - 1;
    for (int32_t level = 0; level <= levels; ++level) {
      const uint8_t want = ramp[static_cast<size_t>(level)];
      // The count covers all materials, so an index shared by two ramps is satisfied by either.
      if (uses[want] != 0) continue;
      // The left pixel of the best pair; its mirror is 49 - x.
      int64_t best_error = -1;
      size_t best_frame = 0;
      int best_x = 0;
      int best_y = 0;
      for (size_t f = 0; f < frames.size(); ++f) {
        for (int y = 0; y < kFrameSize; ++y) {
          for (int x = 0; x < kFrameSize / 2; ++x) {
            const Cell& c = renders[f].at(x, y);
            if (!renders[f].Figure(x, y) || static_cast<size_t>(c.material) != m) continue;
            // The swap takes two uses away from the old index, so it needs at least three to stay
            // in the frames.
            if (uses[frames[f].at(x, y)] <= 2) continue;
            // Compares shade / 4096 with level / levels without dividing. With 10 levels, shade
            // 1200 is off level 3 by |12000 - 12288| = 288.
            const int64_t error =
                std::abs(static_cast<int64_t>(std::clamp(c.shade, 0, 4096)) * levels -
                         static_cast<int64_t>(level) * 4096);
            if (best_error < 0 || error < best_error) {
              best_error = error;
              best_frame = f;
              best_x = x;
              best_y = y;
            }
          }
        }
      }
      if (best_error < 0) {
        throw std::runtime_error("no pixel can take palette index " + std::to_string(want));
      }
      Image8& frame = frames[best_frame];
      for (const int x : {best_x, kFrameSize - 1 - best_x}) {
        --uses[frame.at(x, best_y)];
        frame.set(x, best_y, want);
        // Ends at 2 after the pair, so the test for more than two uses keeps later swaps from
        // taking these pixels back.
        ++uses[want];
      }
    }
  }
}

std::vector<uint8_t> RampByLuma(std::vector<uint8_t> indices) {
  const Palette& p = SharedPalette();
  // Indices of equal luma keep the order in which the design listed them.
  std::stable_sort(indices.begin(), indices.end(),
                   [&](uint8_t a, uint8_t b) { return Luma(p[a]) < Luma(p[b]); });
  return indices;
}

// Callers divide the coordinates by a cell size first: p.x / 32 and p.y / 32 give one value to a
// whole 32 x 32 block.
int32_t CellNoise(uint32_t seed, int32_t x, int32_t y) {
  return static_cast<int32_t>(LatticeValue(seed, x, y) >> 4);
}

}  // namespace wevo::picgen
