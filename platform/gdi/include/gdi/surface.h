// The drawing layer's internal interface for the window layer and for tests: window
// surfaces with their DCs and damage, the screen reference DC, direct 32-bit drawing for
// text, and live object counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "base/geometry.h"
#include "base/pixels.h"
#include "gdi/gdi.h"

namespace wevo::gdi {

// ---- Live objects -----------------------------------------------------------------------

enum class ObjectKind { kDc, kBitmap, kPalette, kBrush };

// Objects of the kind that exist now, including deleted ones still held by a DC and
// excluding stock objects. Tests use it to prove that nothing leaks.
int LiveObjectCount(ObjectKind kind);

// ---- Window surfaces --------------------------------------------------------------------

struct SurfaceData;  // shared with the DCs that draw on it

// What a surface's next present shows: the area drawn since the last look, and its damage, the
// rectangles in that area where the pixels may have changed. A copy of palette pixels that puts
// back the indices a copy left there before is drawn but no damage, so a frame drawn whole
// each time is damage only where the picture moved.
struct SurfaceDamage {
  RECT area{};  // the union of everything drawn
  // Inside `area`; outside these the surface's pixels are what they were at the last look.
  std::array<RECT, kMaxDamage> rects{};
  std::size_t count = 0;

  std::span<const RECT> Rects() const { return {rects.data(), count}; }
};

// The pixels of a native window's content, owned by the window layer. Whatever a DC draws
// on it is recorded as damage (and reported to the callback) so that it can be presented.
class WindowSurface {
 public:
  // A black surface; null when the size is not positive or the block would exceed 256 MiB.
  static std::unique_ptr<WindowSurface> Create(int width, int height);
  // DCs on the surface stay valid handles but draw nothing from now on.
  ~WindowSurface();
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  // Keeps the pixels of the overlap, fills the rest with black, damages everything.
  // FALSE (and no change) for a size that Create would refuse.
  bool Resize(int width, int height);
  int width() const;
  int height() const;
  // Rows top-down. Valid until the next Resize or the surface's destruction.
  PixelView Pixels() const;

  // A DC whose logical (0, 0) is the surface point `origin` and whose drawing is clipped to
  // `clip` (surface coordinates) and to the surface. Release it with DeleteDC (also after
  // the surface is gone).
  HDC CreateDC(POINT origin, const RECT& clip);

  // In surface coordinates: everything drawn since the last Take, and where it changed the
  // pixels.
  SurfaceDamage TakeDamage();
  bool HasDamage() const;
  // Adds to the area and the damage, for pixels the window layer writes itself or
  // wants shown again; calls the callback.
  void AddDamage(const RECT& rect);
  // Called after every drawing operation on the surface with the rectangle it touched
  // (already added to the damage). An empty function removes it.
  void SetDamageCallback(std::function<void(const RECT&)> callback);

 private:
  explicit WindowSurface(std::shared_ptr<SurfaceData> data);
  std::shared_ptr<SurfaceData> data_;
};

// A reference DC of the screen, a 32-bit device without pixels of its own: for creating
// compatible DCs, DIB sections and halftone palettes. Drawing on it fails. Release with
// DeleteDC.
HDC CreateScreenDC();

}  // namespace wevo::gdi
