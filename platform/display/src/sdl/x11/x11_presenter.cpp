// A window's pixels sent to the X server as images of the parts that changed. SDL's window
// surface puts a shared-memory image and then waits for the server to answer (XSync), one
// round trip and one more wake-up per frame; the few kilobytes that change in a frame cost
// less to send than that wait. Requests are flushed and not waited for: the server draws them
// in order, before anything the program asks of it later. The X server keeps what the window
// shows (or asks for it again with an exposure), so only the changed parts are sent.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstring>
#include <vector>

#include "pixels.h"
#include "sdl/presenter.h"
#include "sdl/x11.h"
#include "sdl/x11/x11_target.h"

namespace wevo::display::sdl {
namespace {

// The number of bits per pixel that the server's images of `depth` have; 0 when it has none.
int BitsPerPixel(::Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  if (formats == nullptr) return 0;
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  XFree(formats);
  return bits;
}

class X11Presenter final : public Presenter {
 public:
  X11Presenter(SDL_Window* window, const X11Target& x, GC gc)
      : window_(window), display_(x.display), x_window_(x.window), gc_(gc) {}
  ~X11Presenter() override { XFreeGC(display_, gc_); }
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  bool PixelSize(int* width, int* height) override {
    SDL_GetWindowSizeInPixels(window_, width, height);
    return true;
  }

  bool Present(const PixelView& view, const Rect& /*area*/, std::span<const Rect> parts,
               const Canvas& canvas) override {
    const int block = canvas.block;
    for (const Rect& part : parts) {
      const int count = part.right - part.left;
      const int width = count * block;
      const int height = (part.bottom - part.top) * block;
      image_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      std::uint32_t* out = image_.data();
      for (int y = part.top; y < part.bottom; ++y) {
        const std::uint32_t* row = WidenedRow(view, y, part.left, count, block, row_);
        for (int dy = 0; dy < block; ++dy, out += width) {
          std::memcpy(out, row, static_cast<std::size_t>(width) * 4);
        }
      }
      XImage image{};
      image.width = width;
      image.height = height;
      image.format = ZPixmap;
      image.data = reinterpret_cast<char*>(image_.data());
      // The words as this machine holds them; Xlib swaps them for a server of the other order.
      image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
      image.bitmap_unit = 32;
      image.bitmap_bit_order = image.byte_order;
      image.bitmap_pad = 32;
      image.depth = 24;
      image.bytes_per_line = width * 4;
      image.bits_per_pixel = 32;
      image.red_mask = 0xFF0000;
      image.green_mask = 0xFF00;
      image.blue_mask = 0xFF;
      if (XInitImage(&image) == 0) return false;
      XPutImage(display_, x_window_, gc_, &image, 0, 0, part.left * block, part.top * block,
                static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    if (!parts.empty()) XFlush(display_);
    return true;
  }

 private:
  SDL_Window* window_;
  ::Display* display_;
  ::Window x_window_;
  GC gc_;
  std::vector<std::uint32_t> image_;  // one part, packed and widened to the block
  std::vector<std::uint32_t> row_;    // one row of it, widened
};

}  // namespace

std::unique_ptr<Presenter> MakeX11Presenter(SDL_Window* window) {
  X11Target x;
  if (!GetX11Target(window, &x)) return nullptr;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return nullptr;
  const Visual* visual = attributes.visual;
  // 0x00RRGGBB words as they are: depth 24 only, since a 32-bit visual would read the
  // unused byte as alpha. SDL gives its windows a direct-colour visual where the screen has
  // one, with an identity colour map: its pixels mean what true colour's do.
  const bool rgb = visual != nullptr && (visual->c_class == TrueColor ||
                                         visual->c_class == DirectColor);
  if (!rgb || attributes.depth != 24 ||
      visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF || BitsPerPixel(x.display, 24) != 32) {
    return nullptr;
  }
  GC gc = XCreateGC(x.display, x.window, 0, nullptr);
  if (gc == nullptr) return nullptr;
  return std::make_unique<X11Presenter>(window, x, gc);
}

}  // namespace wevo::display::sdl
