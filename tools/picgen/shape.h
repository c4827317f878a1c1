// Integer plane geometry for the butterflies: smooth closed outlines and point tests.
// Coordinates are in 1/64 of a pixel; nothing here uses floating point, so the pictures come
// out the same on every machine.
#ifndef WEVO_TOOLS_PICGEN_SHAPE_H_
#define WEVO_TOOLS_PICGEN_SHAPE_H_

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace wevo::picgen {

inline constexpr int32_t kUnit = 64;  // sub-pixel units per pixel

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// A point given in tenths of a pixel.
constexpr Point Tenths(int32_t x, int32_t y) { return Point{x * kUnit / 10, y * kUnit / 10}; }

// A closed outline smoothed from a control polygon by corner cutting (it converges to a
// quadratic B-spline that stays inside the control polygon's hull).
class Outline {
 public:
  Outline(std::initializer_list<Point> control, int iterations = 4);
  bool Contains(Point p) const;

 private:
  std::vector<Point> points_;
  Point min_;
  Point max_;
};

struct Circle {
  Point centre;
  int32_t radius = 0;
  bool Contains(Point p) const;
  // 4096 at the centre falling to 0 at the rim, quadratically.
  int32_t Falloff(Point p) const;
};

// Axis-aligned ellipse.
struct Ellipse {
  Point centre;
  int32_t rx = 1;
  int32_t ry = 1;
  // 4096 * ((dx/rx)^2 + (dy/ry)^2): inside when below 4096.
  int64_t Measure(Point p) const;
  bool Contains(Point p) const { return Measure(p) < 4096; }
};

// Squared length, and the squared distance from p to the segment a-b (rounded down).
int64_t Length2(Point d);
int64_t SegmentDistance2(Point p, Point a, Point b);

}  // namespace wevo::picgen

#endif  // WEVO_TOOLS_PICGEN_SHAPE_H_
