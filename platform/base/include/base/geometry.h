// The platform's rectangle, shared by the drawing layer, the text and the display.
#pragma once

#include <algorithm>
#include <cstddef>

namespace wevo {

// Left and top inclusive, right and bottom exclusive, y growing downwards. Empty when
// right <= left or bottom <= top.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Damage: the rectangles of a surface whose pixels may differ from those last presented, inside
// the area that a present shows. A surface keeps at most this many (merging the two whose
// bounding box adds the least), and a present with more shows its whole area.
inline constexpr std::size_t kMaxDamage = 8;

// The overlap of both; empty ({}) when they do not overlap.
inline Rect Intersect(const Rect& a, const Rect& b) {
  const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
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

}  // namespace wevo
