// SDL's window surface: a software surface that SDL sends to the window system (on X11 in a
// shared-memory image, converted to the screen's format where it is not 32-bit), or, on
// Wayland without shared-memory buffers of our own, a texture that SDL's renderer draws.
#include <SDL.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "pixels.h"
#include "sdl/presenter.h"

namespace wevo::display::sdl {
namespace {

class SurfacePresenter final : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

  bool PixelSize(int* width, int* height) override {
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) return false;
    *width = surface_->w;
    *height = surface_->h;
    return true;
  }

  bool Present(const PixelView& view, const Rect& area, std::span<const Rect> damage,
               const Canvas& canvas) override {
    SDL_Surface& surface = *surface_;
    // SDL's surface keeps what was presented, so only the damage goes into it and on to
    // the window system; a surface SDL has made anew (at a new size) or a new placement takes
    // the margins and all of the area.
    const bool fresh = &surface != last_ || !(canvas == last_canvas_);
    last_ = &surface;
    last_canvas_ = canvas;
    std::array<SDL_Rect, kMaxDamage> rects;
    int count = 0;
    if (fresh) {
      const Margins margins = MarginsOf(canvas);
      const Uint32 grey = SDL_MapRGB(surface.format, (kWindowGrey >> 16) & 0xFF,
                                     (kWindowGrey >> 8) & 0xFF, kWindowGrey & 0xFF);
      for (int i = 0; i < margins.count; ++i) {
        const Rect& m = margins.rects[static_cast<std::size_t>(i)];
        const SDL_Rect r{m.left, m.top, m.right - m.left, m.bottom - m.top};
        SDL_FillRect(&surface, &r, grey);
      }
      Copy(surface, view, area, canvas);
      rects[count++] = SDL_Rect{0, 0, surface.w, surface.h};
    } else {
      for (const Rect& rect : damage) rects[count++] = Copy(surface, view, rect, canvas);
    }
    if (count == 0) return true;  // nothing changed: the window shows it already
    return SDL_UpdateWindowSurfaceRects(window_, rects.data(), count) == 0;
  }

 private:
  // Area `r` of the view into the surface, each pixel a block × block square at the canvas's
  // place; the surface rectangle it wrote.
  SDL_Rect Copy(SDL_Surface& surface, const PixelView& view, const Rect& r, const Canvas& canvas) {
    if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return SDL_Rect{};
    const int block = canvas.block;
    const int count = r.right - r.left;
    const int scaled = count * block;
    const int left = canvas.left + r.left * block;
    const Uint32 format = surface.format->format;
    for (int y = r.top; y < r.bottom; ++y) {
      const std::uint32_t* src = WidenedRow(view, y, r.left, count, block, row_);
      for (int dy = 0; dy < block; ++dy) {
        auto* dst = static_cast<std::uint8_t*>(surface.pixels) +
                    static_cast<std::ptrdiff_t>(canvas.top + y * block + dy) * surface.pitch +
                    static_cast<std::ptrdiff_t>(left) * surface.format->BytesPerPixel;
        if (format == SDL_PIXELFORMAT_XRGB8888) {
          std::memcpy(dst, src, static_cast<std::size_t>(scaled) * 4);
        } else {
          SDL_ConvertPixels(scaled, 1, SDL_PIXELFORMAT_XRGB8888, src, scaled * 4, format, dst,
                            surface.pitch);
        }
      }
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
    return SDL_Rect{left, canvas.top + r.top * block, scaled, (r.bottom - r.top) * block};
  }

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;    // as PixelSize found it
  const SDL_Surface* last_ = nullptr;  // as the last present found it
  Canvas last_canvas_;
  std::vector<std::uint32_t> row_;  // a row widened to the block
};

}  // namespace

std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, std::string* why) {
  // Made now, so that a window SDL cannot draw on is refused before it is ever shown (it
  // would show black); SDL makes it again at the window's next size.
  if (SDL_GetWindowSurface(window) == nullptr) {
    const char* error = SDL_GetError();
    *why = error != nullptr && *error != '\0' ? error : "no window surface";
    return nullptr;
  }
  return std::make_unique<SurfacePresenter>(window);
}

}  // namespace wevo::display::sdl
