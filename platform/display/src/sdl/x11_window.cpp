#include "sdl/x11_window.h"

#include <SDL.h>

#include "pixels.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(WEVO_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define WEVO_X11_HINTS 1
#endif

namespace wevo::display::sdl {

#if defined(WEVO_X11_HINTS)
namespace {

struct X11Target {
  ::Display* display = nullptr;
  ::Window window = 0;
};

bool GetX11Target(SDL_Window* window, X11Target* target) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  target->display = info.info.x11.display;
  target->window = info.info.x11.window;
  return target->display != nullptr && target->window != 0;
}

// Motif window-manager hint bits, as window managers read them.
constexpr unsigned long kMwmHintsFunctions = 1ul << 0;
constexpr unsigned long kMwmHintsDecorations = 1ul << 1;
constexpr unsigned long kMwmFuncMove = 1ul << 2;
constexpr unsigned long kMwmFuncClose = 1ul << 5;
constexpr unsigned long kMwmDecorBorder = 1ul << 1;
constexpr unsigned long kMwmDecorTitle = 1ul << 3;
constexpr unsigned long kMwmDecorMenu = 1ul << 4;

int OnXError(::Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  static bool reported = false;
  if (!reported) {
    reported = true;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "Wevo: X error ignored: %s (request %d)\n", text, error->request_code);
  }
  return 0;
}

}  // namespace

void InstallErrorHandler() {
  // Installed before SDL starts its X11 video: SDL keeps the handler it finds, calls it from
  // its own and puts it back when video shuts down, just before it closes its connections.
  // Closing reports any error still on its way, such as one about a wake-up SDL sent to a
  // window that had gone meanwhile. Installed after SDL, ours would then have been replaced by
  // Xlib's default handler, which ends the process with status 1.
  XSetErrorHandler(OnXError);
}

bool SetFixedFrameHints(SDL_Window* window) {
  X11Target x;
  if (!GetX11Target(window, &x)) return false;
  // flags, functions, decorations, input mode, status: format-32 items travel as longs.
  const long hints[5] = {
      static_cast<long>(kMwmHintsFunctions | kMwmHintsDecorations),
      static_cast<long>(kMwmFuncMove | kMwmFuncClose),
      static_cast<long>(kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu), 0, 0};
  const Atom atom = XInternAtom(x.display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(x.display, x.window, atom, atom, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  XFlush(x.display);
  return true;
}

bool SetAllIconSizes(SDL_Window* window, std::span<const IconImage> images) {
  X11Target x;
  if (images.empty() || !GetX11Target(window, &x)) return false;
  std::vector<unsigned long> data;
  for (const IconImage& image : images) {
    data.push_back(static_cast<unsigned long>(image.width));
    data.push_back(static_cast<unsigned long>(image.height));
    for (std::uint32_t argb : image.pixels) data.push_back(argb);
  }
  const Atom atom = XInternAtom(x.display, "_NET_WM_ICON", False);
  XChangeProperty(x.display, x.window, atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  XFlush(x.display);
  return true;
}

int X11DesktopScale(SDL_Window* window) {
  X11Target x;
  if (!GetX11Target(window, &x)) return 0;
  // The resource database as the server held it when the connection opened.
  const char* resources = XResourceManagerString(x.display);
  if (resources == nullptr) return 1;
  const std::string_view all(resources);
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("Xft.dpi:")) continue;
    line.remove_prefix(8);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    double dpi = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), dpi);
    if (error != std::errc() || dpi < 192) return 1;
    return static_cast<int>(dpi / 96);
  }
  return 1;
}

void* X11ConnectionOf(SDL_Window* window) {
  X11Target x;
  return GetX11Target(window, &x) ? x.display : nullptr;
}

bool X11TakeInput(void* connection) {
  // Flushes, then moves what XCB has read, or can read now, into Xlib's queue.
  return XEventsQueued(static_cast<::Display*>(connection), QueuedAfterFlush) > 0;
}

bool X11PollInput(void* connection, Deadline deadline) {
  return PollUntil(ConnectionNumber(static_cast<::Display*>(connection)), deadline);
}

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

}  // namespace

std::unique_ptr<X11ImagePresenter> X11ImagePresenter::Create(SDL_Window* window) {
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
  return std::unique_ptr<X11ImagePresenter>(new X11ImagePresenter(x.display, x.window, gc));
}

X11ImagePresenter::~X11ImagePresenter() {
  XFreeGC(static_cast<::Display*>(display_), static_cast<GC>(gc_));
}

bool X11ImagePresenter::Present(const PixelView& view, std::span<const Rect> parts, int block) {
  if (block < 1) return false;
  auto* display = static_cast<::Display*>(display_);
  for (const Rect& part : parts) {
    if (part.left < 0 || part.top < 0 || part.right > view.width || part.bottom > view.height) {
      return false;
    }
    if (part.Empty()) continue;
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
    XPutImage(display, static_cast<::Window>(window_), static_cast<GC>(gc_), &image, 0, 0,
              part.left * block, part.top * block, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
  }
  XFlush(display);
  return true;
}

#else

bool SetFixedFrameHints(SDL_Window*) { return false; }
bool SetAllIconSizes(SDL_Window*, std::span<const IconImage>) { return false; }
int X11DesktopScale(SDL_Window*) { return 0; }
void InstallErrorHandler() {}
void* X11ConnectionOf(SDL_Window*) { return nullptr; }
bool X11TakeInput(void*) { return false; }
bool X11PollInput(void*, Deadline) { return false; }

std::unique_ptr<X11ImagePresenter> X11ImagePresenter::Create(SDL_Window*) { return nullptr; }
X11ImagePresenter::~X11ImagePresenter() = default;
bool X11ImagePresenter::Present(const PixelView&, std::span<const Rect>, int) { return false; }

#endif

}  // namespace wevo::display::sdl
