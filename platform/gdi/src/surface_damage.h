// How a window surface knows where its pixels changed: a short list of rectangles, and, where a
// copy from an 8-bit bitmap put the pixels, the palette indices it put there, so that the next
// copy of the same picture converts and reports only the indices that differ.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/surface.h"

namespace wevo::gdi {

// Columns [left, right) of a row.
struct ColumnRun {
  int left = 0;
  int right = 0;
};

// A surface's damage: at most kMaxDamage rectangles covering every one added since the last
// Take. Past that number the two whose bounding box adds the least area become that box.
class DamageList {
 public:
  void Add(const RECT& rect);
  bool Empty() const { return count_ == 0; }
  // Into `out`, leaving the list empty.
  void Take(SurfaceDamage& out);
  void Clear() { count_ = 0; }

 private:
  std::array<RECT, kMaxDamage> rects_{};
  std::size_t count_ = 0;
};

// The indices behind a surface's pixels, row by row. For each row it knows one run of columns
// whose pixels are still `table[index]`, with the table of the last copy; anything else that
// writes pixels forgets them there.
class IndexPlane {
 public:
  // Nothing is known: for a surface of a new size.
  void Reset(int width, int height);
  // The pixels of `rect` (surface coordinates) were written by other means.
  void Forget(const RECT& rect);

  // Copies the w × h block of indices at `src` (rows `src_step` bytes apart) through `table`
  // onto the surface's 32-bit pixels at (dx, dy) (`dst` is the surface's pixel 0, rows
  // `dst_step` bytes apart), writing only the pixels whose index or table differs from the
  // last copy there, and adds the rectangles it wrote to `damage`. The block lies inside the
  // surface. Without memory for the plane it writes the whole block and reports it all.
  void Copy(std::span<const std::uint32_t, 256> table, const std::uint8_t* src,
            std::ptrdiff_t src_step, std::uint32_t* dst, std::ptrdiff_t dst_step, int dx, int dy,
            int w, int h, DamageList& damage);

 private:
  struct Run {
    int left = 0;
    int right = 0;  // exclusive; empty when right <= left
  };

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> indices_;  // width × height once a copy needed it
  std::vector<Run> known_;             // per row
  std::array<std::uint32_t, 256> table_{};
  std::array<ColumnRun, 16> runs_{};  // a row's changed runs, while copying
};

}  // namespace wevo::gdi
