/*
 * Answers in integers whether a point lies in an outline, circle or ellipse, and how far it is
 * from a segment. An Outline does its smoothing once, at construction, and keeps the resulting
 * polygon with its bounding box, which the point test then only reads. Distances stay squared, so
 * no square root is needed.
 */
#include "shape.h"

#include <algorithm>

namespace wevo::picgen {

Outline::Outline(std::initializer_list<Point> control, int iterations) : points_(control) {
  // Each pass replaces every edge with the points at one and three quarters of it, doubling the
  // count: 4 control points become 64 after 4 passes.
  for (int it = 0; it < iterations; ++it) {
    std::vector<Point> next;
    next.reserve(points_.size() * 2);
    for (size_t i = 0; i < points_.size(); ++i) {
      const Point a = points_[i];
      const Point b = points_[(i + 1) % points_.size()];
      next.push_back(Point{(3 * a.x + b.x) / 4, (3 * a.y + b.y) / 4});
      next.push_back(Point{(a.x + 3 * b.x) / 4, (a.y + 3 * b.y) / 4});
    }
    points_ = std::move(next);
  }
  // Starting from a real point keeps the zero defaults from stretching the box to the origin. The
  // control list must not be empty.
  min_ = max_ = points_.front();
  for (const Point& p : points_) {
    min_ = Point{std::min(min_.x, p.x), std::min(min_.y, p.y)};
    max_ = Point{std::max(max_.x, p.x), std::max(max_.y, p.y)};
  }
}

bool Outline::Contains(Point p) const {
  if (p.x < min_.x || p.x > max_.x || p.y < min_.y || p.y > max_.y) return false;
  // Crossing count along +x; the half-open rule on y keeps vertices from counting twice.
  bool inside = false;
  for (size_t i = 0, j = points_.size() - 1; i < points_.size(); j = i++) {
    const Point a = points_[i];
    const Point b = points_[j];
    // Horizontal edges are skipped here as well, so b.y - a.y is nonzero below.
    if ((a.y > p.y) == (b.y > p.y)) continue;
    // x of the edge at height p.y, compared without division.
    const int64_t lhs = static_cast<int64_t>(p.x - a.x) * (b.y - a.y);
    const int64_t rhs = static_cast<int64_t>(b.x - a.x) * (p.y - a.y);
    // Multiplying by a negative b.y - a.y reverses the inequality, hence the two directions.
    if ((b.y > a.y) ? lhs < rhs : lhs > rhs) inside = !inside;
  }
  return inside;
}

int64_t Length2(Point d) {
  return static_cast<int64_t>(d.x) * d.x + static_cast<int64_t>(d.y) * d.y;
}

bool Circle::Contains(Point p) const {
  return Length2(Point{p.x - centre.x, p.y - centre.y}) < static_cast<int64_t>(radius) * radius;
}

int32_t Circle::Falloff(Point p) const {
  const int64_t r2 = static_cast<int64_t>(radius) * radius;
  const int64_t d2 = Length2(Point{p.x - centre.x, p.y - centre.y});
  // Also catches radius 0, which would otherwise divide by zero below.
  if (d2 >= r2) return 0;
  return static_cast<int32_t>(4096 - d2 * 4096 / r2);
}

int64_t Ellipse::Measure(Point p) const {
  const int64_t dx = p.x - centre.x;
  const int64_t dy = p.y - centre.y;
  return dx * dx * 4096 / (static_cast<int64_t>(rx) * rx) +
         dy * dy * 4096 / (static_cast<int64_t>(ry) * ry);
}

int64_t SegmentDistance2(Point p, Point a, Point b) {
  const Point ab{b.x - a.x, b.y - a.y};
  const Point ap{p.x - a.x, p.y - a.y};
  const int64_t len2 = Length2(ab);
  const int64_t dot = static_cast<int64_t>(ap.x) * ab.x + static_cast<int64_t>(ap.y) * ab.y;
  if (len2 == 0 || dot <= 0) return Length2(ap);
  if (dot >= len2) return Length2(Point{p.x - b.x, p.y - b.y});
  // The cross product is the segment's length times the distance from its line: a (0,0), b (4,0),
  // p (2,3) give -12, and 144 / 16 = 9.
  const int64_t cross = static_cast<int64_t>(ap.x) * ab.y - static_cast<int64_t>(ap.y) * ab.x;
  return cross * cross / len2;  // coordinates stay far below 2^20, so this cannot overflow
}

}  // namespace wevo::picgen
