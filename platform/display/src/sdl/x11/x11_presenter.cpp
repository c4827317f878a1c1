// A window's pixels sent to the X server as images of their damage. SDL's window
// surface puts a shared-memory image and then waits for the server to answer (XSync), one
// round trip and one more wake-up per frame; the few kilobytes that change in a frame cost
// less to send than that wait. Requests are flushed and not waited for: the server draws them
// in order, before anything the program asks of it later. The X server keeps what the window
// shows (or asks for it again with an exposure), so only the damage is sent.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <bit>
#include <cstdint>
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

// A colour channel of the visual: `mask`'s bits, 1 to 16 of them in one run.
bool ChannelFits(unsigned long mask) {
  if (mask == 0 || mask > 0xFFFFFFFFul) return false;
  const auto m = static_cast<std::uint32_t>(mask);
  const int bits = std::popcount(m);
  return bits <= 16 && (m >> std::countr_zero(m)) == (std::uint32_t{1} << bits) - 1;
}

// What each 8-bit value of a channel is in the visual's `mask`: narrowed by dropping low bits,
// widened by repeating the value's bits, so that full intensity stays full.
std::array<std::uint32_t, 256> ChannelTable(unsigned long mask) {
  const auto m = static_cast<std::uint32_t>(mask);
  const int bits = std::popcount(m);
  const int shift = std::countr_zero(m);
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t v = 0; v < 256; ++v) {
    std::uint32_t value = 0;
    if (bits <= 8) {
      value = v >> (8 - bits);
    } else {
      for (int filled = 0; filled < bits; filled += 8) value = (value << 8) | v;
      value >>= (bits + 7) / 8 * 8 - bits;
    }
    table[v] = value << shift;
  }
  return table;
}

// How the window's visual holds 0x00RRGGBB: as it is (depth 24) or through a table per
// channel (a 30-bit visual, 10 bits a channel, say).
struct PixelFormat {
  int depth = 24;
  unsigned long red_mask = 0xFF0000;
  unsigned long green_mask = 0xFF00;
  unsigned long blue_mask = 0xFF;
  bool as_is = true;
  std::array<std::uint32_t, 256> red{}, green{}, blue{};

  std::uint32_t Of(std::uint32_t rgb) const {
    if (as_is) return rgb & 0xFFFFFF;
    return red[(rgb >> 16) & 0xFF] | green[(rgb >> 8) & 0xFF] | blue[rgb & 0xFF];
  }
};

class X11Presenter final : public Presenter {
 public:
  X11Presenter(SDL_Window* window, const X11Target& x, GC gc, const PixelFormat& format)
      : window_(window), display_(x.display), x_window_(x.window), gc_(gc), format_(format) {
    // The server fills what is exposed with the window's background before the program
    // paints: the grey, so that the margins around placed content need nothing more.
    XSetWindowBackground(display_, x_window_, format_.Of(kWindowGrey));
    XSetForeground(display_, gc_, format_.Of(kWindowGrey));
  }
  ~X11Presenter() override { XFreeGC(display_, gc_); }
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  bool PixelSize(int* width, int* height) override {
    SDL_GetWindowSizeInPixels(window_, width, height);
    return true;
  }

  bool Present(const PixelView& view, const Rect& area, std::span<const Rect> damage,
               const Canvas& canvas) override {
    // A new placement: the margins in grey and all of the area.
    const Rect whole[] = {area};
    if (!(canvas == last_)) {
      last_ = canvas;
      const Margins margins = MarginsOf(canvas);
      for (int i = 0; i < margins.count; ++i) {
        const Rect& m = margins.rects[static_cast<std::size_t>(i)];
        XFillRectangle(display_, x_window_, gc_, m.left, m.top,
                       static_cast<unsigned>(m.right - m.left),
                       static_cast<unsigned>(m.bottom - m.top));
      }
      damage = whole;
    }
    const int block = canvas.block;
    for (const Rect& rect : damage) {
      const int count = rect.right - rect.left;
      const int width = count * block;
      const int height = (rect.bottom - rect.top) * block;
      image_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      std::uint32_t* out = image_.data();
      for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint32_t* row = WidenedRow(view, y, rect.left, count, block, row_);
        if (!format_.as_is) {
          converted_.resize(static_cast<std::size_t>(width));
          for (int x = 0; x < width; ++x) {
            converted_[static_cast<std::size_t>(x)] = format_.Of(row[x]);
          }
          row = converted_.data();
        }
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
      image.depth = format_.depth;
      image.bytes_per_line = width * 4;
      image.bits_per_pixel = 32;
      image.red_mask = format_.red_mask;
      image.green_mask = format_.green_mask;
      image.blue_mask = format_.blue_mask;
      if (XInitImage(&image) == 0) return false;
      XPutImage(display_, x_window_, gc_, &image, 0, 0, canvas.left + rect.left * block,
                canvas.top + rect.top * block, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
    }
    if (!damage.empty()) XFlush(display_);
    return true;
  }

 private:
  SDL_Window* window_;
  ::Display* display_;
  ::Window x_window_;
  GC gc_;
  PixelFormat format_;
  Canvas last_;                           // the placement of the last present
  std::vector<std::uint32_t> image_;      // one damage rectangle, packed and widened to the block
  std::vector<std::uint32_t> row_;        // one row of it, widened
  std::vector<std::uint32_t> converted_;  // that row in the visual's format
};

}  // namespace

std::unique_ptr<Presenter> MakeX11Presenter(SDL_Window* window) {
  X11Target x;
  if (!GetX11Target(window, &x)) return nullptr;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return nullptr;
  const Visual* visual = attributes.visual;
  // Any true-colour visual whose pixels are 32-bit words: depth 24 as the words are, depth 30
  // (or any other) through a table per channel; the unused bits stay 0, so a 32-bit visual
  // with alpha is left to SDL. SDL gives its windows a direct-colour visual where the screen
  // has one, with an identity colour map: its pixels mean what true colour's do.
  const bool rgb = visual != nullptr && (visual->c_class == TrueColor ||
                                         visual->c_class == DirectColor);
  if (!rgb || attributes.depth > 30 || !ChannelFits(visual->red_mask) ||
      !ChannelFits(visual->green_mask) || !ChannelFits(visual->blue_mask) ||
      BitsPerPixel(x.display, attributes.depth) != 32) {
    return nullptr;
  }
  PixelFormat format;
  format.depth = attributes.depth;
  format.red_mask = visual->red_mask;
  format.green_mask = visual->green_mask;
  format.blue_mask = visual->blue_mask;
  format.as_is = format.red_mask == 0xFF0000 && format.green_mask == 0xFF00 &&
                 format.blue_mask == 0xFF;
  if (!format.as_is) {
    format.red = ChannelTable(format.red_mask);
    format.green = ChannelTable(format.green_mask);
    format.blue = ChannelTable(format.blue_mask);
  }
  GC gc = XCreateGC(x.display, x.window, 0, nullptr);
  if (gc == nullptr) return nullptr;
  return std::make_unique<X11Presenter>(window, x, gc, format);
}

}  // namespace wevo::display::sdl
