// Where a window's content goes in the pixels the window system gave the window: the one
// transform that every presenter draws through and that the pointer goes back through.
//
// The window asks for the content's size times the zoom, and gets it from most window
// systems. Where it gets another (a tiling layout, a resize it cannot refuse, a fractional
// output scale), the content is shown whole at the largest whole zoom that fits, at least 1 and
// at most the zoom asked for, centred, with the rest in the window's grey. A window smaller
// than the content at a zoom of 1 shows what fits from its top-left corner, where the menu bar
// is. No SDL here: the arithmetic alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "display/display.h"
#include "pixels.h"

namespace wevo::display::sdl {

// What shows around the content: the grey of a window's face.
inline constexpr std::uint32_t kWindowGrey = 0xC0C0C0;

// The window's pixels as a present fills them: width × height, each content pixel a block ×
// block square, the first columns × rows content pixels at (left, top).
struct Canvas {
  int width = 0;
  int height = 0;
  int block = 1;
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;

  friend bool operator==(const Canvas&, const Canvas&) = default;
};

// Content of content_width × content_height pixels at `zoom` (1 or more) in a window that is
// size_width units wide and pixel_width × pixel_height pixels (a Wayland output of scale 2 gives
// a window twice as many pixels as units; the largest block is the zoom times that).
inline Canvas PlaceContent(int content_width, int content_height, int zoom, int size_width,
                           int pixel_width, int pixel_height) {
  Canvas c;
  c.width = std::max(pixel_width, 0);
  c.height = std::max(pixel_height, 0);
  if (content_width <= 0 || content_height <= 0) return c;
  const long long most =
      size_width > 0 ? static_cast<long long>(std::max(zoom, 1)) * c.width / size_width : 1;
  const int fits = std::min(c.width / content_width, c.height / content_height);
  c.block = static_cast<int>(std::clamp<long long>(fits, 1, std::max<long long>(most, 1)));
  c.columns = std::min(content_width, c.width / c.block);
  c.rows = std::min(content_height, c.height / c.block);
  c.left = (c.width - c.columns * c.block) / 2;
  c.top = (c.height - c.rows * c.block) / 2;
  if (c.columns < content_width) c.left = 0;
  if (c.rows < content_height) c.top = 0;
  return c;
}

// The window's pixels around the content, as up to four rectangles (above, below, left and
// right of it); the empty ones are left out and `count` says how many there are.
struct Margins {
  std::array<Rect, 4> rects;
  int count = 0;
};

inline Margins MarginsOf(const Canvas& c) {
  const int right = c.left + c.columns * c.block;
  const int bottom = c.top + c.rows * c.block;
  Margins m;
  for (const Rect& r : {Rect{0, 0, c.width, c.top}, Rect{0, bottom, c.width, c.height},
                        Rect{0, c.top, c.left, bottom}, Rect{right, c.top, c.width, bottom}}) {
    if (!r.Empty()) m.rects[static_cast<std::size_t>(m.count++)] = r;
  }
  return m;
}

struct ContentPoint {
  int x = 0;
  int y = 0;
};

// A pointer position in the window's units (as the window system gives it; the window is
// size_width × size_height units) as a content pixel of `c`. Over the grey around the content
// it lies outside the content's columns × rows, so it hits nothing there.
inline ContentPoint ContentPointOf(const Canvas& c, int size_width, int size_height, int x,
                                   int y) {
  if (size_width <= 0 || size_height <= 0) return {x, y};
  const auto axis = [&c](int v, int size, int pixels, int offset) {
    const long long pixel = DivideDown<long long>(static_cast<long long>(v) * pixels, size);
    return static_cast<int>(DivideDown<long long>(pixel - offset, c.block));
  };
  return {axis(x, size_width, c.width, c.left), axis(y, size_height, c.height, c.top)};
}

}  // namespace wevo::display::sdl
