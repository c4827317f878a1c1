// A window's pixels on its Wayland surface through shared-memory buffers. SDL's Wayland driver
// has no software window surface of its own: its window surface is a texture drawn with
// OpenGL, which on a machine without a GPU is a software rasteriser costing several times the
// copy. Here each presentation writes into one of a few XRGB8888 buffers, reused once the
// compositor releases them, and commits it on the surface SDL made (libdecor's title bar,
// drawn on subsurfaces of it, goes with the same commit).
//
// Built only with libwayland-client; the objects live on a private event queue so that SDL's
// own dispatching never sees them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "display/display.h"

struct SDL_Window;

namespace wevo::display::sdl {

class WaylandShmSurface {
 public:
  // The presenter for `window`'s surface; null when the window is not a Wayland one, the
  // compositor has no wl_shm, or the build has no Wayland client library.
  static std::unique_ptr<WaylandShmSurface> Create(SDL_Window* window);

  virtual ~WaylandShmSurface() = default;

  // Shows `area` of `view` as content of content_width × content_height pixels on a surface
  // whose buffer is buffer_width × buffer_height, each content pixel a block × block square
  // (block >= 1); content beyond the buffer is clipped. Only the `changed` parts of the area
  // are written (as Display::Present says), all of it when the size changed. Everything
  // presented before stays in the picture. False when no buffer can be had (the compositor
  // holds them all or memory ran out), the sizes are below 1 or the buffer would be too large,
  // or the connection has failed.
  virtual bool Present(const PixelView& view, const Rect& area, std::span<const Rect> changed,
                       int content_width, int content_height, int buffer_width,
                       int buffer_height, int block) = 0;
};

}  // namespace wevo::display::sdl
