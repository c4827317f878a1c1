// A window's pixels on its Wayland surface through shared-memory buffers. SDL's Wayland driver
// has no software window surface of its own: its window surface is a texture drawn with
// OpenGL, which on a machine without a GPU is a software rasteriser costing several times the
// copy. Here each presentation writes into one of a few XRGB8888 buffers, reused once the
// compositor releases them, and commits it on the surface SDL made (libdecor's title bar,
// drawn on subsurfaces of it, goes with the same commit).
//
// The objects live on a private event queue so that SDL's own dispatching never sees them.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "pixels.h"
#include "sdl/presenter.h"
#include "sdl/wayland.h"

namespace wevo::display::sdl {
namespace {

// Two buffers take turns while the compositor shows one; a third covers a release that has
// not arrived yet when the next frame is ready.
constexpr std::size_t kBuffers = 3;
// How long a presentation waits for the compositor to give a buffer back.
constexpr int kReleaseWaitMs = 1000;
// A buffer larger than this is refused (a window of the largest size at the largest zoom on a
// scale-4 output is well under it).
constexpr std::size_t kMaxBufferBytes = std::size_t{1} << 30;

class WaylandPresenter final : public Presenter {
 public:
  WaylandPresenter(SDL_Window* window, wl_display* display, wl_surface* surface)
      : window_(window), display_(display), surface_(surface) {}

  ~WaylandPresenter() override {
    for (auto& buffer : buffers_) Destroy(*buffer);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (wrapper_ != nullptr) wl_proxy_wrapper_destroy(wrapper_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
  }
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  // Binds wl_shm through a registry of our own on our own queue; false when there is none.
  bool Init() {
    queue_ = wl_display_create_queue(display_);
    if (queue_ == nullptr) return false;
    wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    if (wrapper_ == nullptr) return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
    registry_ = wl_display_get_registry(wrapper_);
    if (registry_ == nullptr) return false;
    static const wl_registry_listener listener{&Global, &GlobalRemove};
    wl_registry_add_listener(registry_, &listener, this);
    if (wl_display_roundtrip_queue(display_, queue_) < 0) return false;
    return shm_ != nullptr;
  }

  bool PixelSize(int* width, int* height) override {
    SDL_GetWindowSizeInPixels(window_, width, height);
    return true;
  }

  // Everything presented before stays in the picture. False when no buffer can be had (the
  // compositor holds them all or memory ran out), the buffer would be too large, or the
  // connection has failed.
  bool Present(const PixelView& view, const Rect& area, std::span<const Rect> damage,
               const Canvas& canvas) override {
    if (static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) >
        kMaxBufferBytes / 4) {
      return false;
    }
    if (wl_display_get_error(display_) != 0) return false;
    if (!(canvas == canvas_)) {
      // A new size or placement starts a new picture, as a window surface remade at a new size
      // does: each buffer is filled with the window's grey before it is next written.
      canvas_ = canvas;
      for (auto& buffer : buffers_) {
        buffer->stale = Whole();
        buffer->fill = true;
      }
      last_ = nullptr;
      whole_damage_ = true;
    }
    // What changed, as one rectangle; a new picture takes all of the area.
    Rect r{};
    if (last_ == nullptr) {
      r = area;
    } else {
      for (const Rect& rect : damage) r = Union(r, rect);
      if (r.Empty()) return true;  // the picture is as it was
    }

    Buffer* buffer = FreeBuffer();
    if (buffer == nullptr) return false;
    // A buffer of a new picture is grey first, around the content and under what follows.
    if (buffer->fill) {
      std::fill_n(buffer->pixels, static_cast<std::size_t>(buffer->width) * buffer->height,
                  kWindowGrey);
      buffer->fill = false;
    }
    // The buffer catches up with what was presented since it was last written, from the
    // buffer committed last (which holds the whole picture), except where this area covers it.
    if (last_ != nullptr && last_ != buffer) {
      for (const Rect& piece : Subtract(buffer->stale, r)) CopyFromLast(*buffer, piece);
    }
    Write(*buffer, view, r);
    buffer->stale = {};
    for (auto& other : buffers_) {
      if (other.get() != buffer) other->stale = Union(other->stale, r);
    }
    last_ = buffer;
    wl_surface_attach(surface_, buffer->wl, 0, 0);
    const int block = canvas_.block;
    const Rect d = whole_damage_ ? Rect{0, 0, canvas_.width, canvas_.height}
                                 : Rect{canvas_.left + r.left * block, canvas_.top + r.top * block,
                                        canvas_.left + r.right * block,
                                        canvas_.top + r.bottom * block};
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >=
        WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
      wl_surface_damage_buffer(surface_, d.left, d.top, d.right - d.left, d.bottom - d.top);
    } else {
      // Surface coordinates: the buffer's scale is SDL's business, so the whole surface.
      wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    }
    wl_surface_commit(surface_);
    buffer->busy = true;
    whole_damage_ = false;
    // A full socket (EAGAIN) leaves the rest to the next flush, SDL's or ours.
    wl_display_flush(display_);
    return wl_display_get_error(display_) == 0;
  }

 private:
  struct Buffer {
    wl_buffer* wl = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0;
    int height = 0;
    bool busy = false;  // the compositor holds it until its release
    bool fill = true;   // to be filled with the window's grey before it is next written
    Rect stale;         // content pixels changed since it was last written
  };

  static void Global(void* data, wl_registry* registry, std::uint32_t name,
                     const char* interface, std::uint32_t /*version*/) {
    auto* self = static_cast<WaylandPresenter*>(data);
    if (self->shm_ == nullptr && std::string_view(interface) == wl_shm_interface.name) {
      // Version 1 has all we use: XRGB8888 is a format every compositor must take.
      self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

  static void Release(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

  // The content that the buffer holds.
  Rect Whole() const { return {0, 0, canvas_.columns, canvas_.rows}; }

  // a less b as up to four rectangles: the bands above and below b, then left and right of it.
  static std::vector<Rect> Subtract(const Rect& a, const Rect& b) {
    const Rect cut = Intersect(a, b);
    if (cut.Empty()) return a.Empty() ? std::vector<Rect>{} : std::vector<Rect>{a};
    std::vector<Rect> pieces;
    const auto add = [&pieces](const Rect& p) {
      if (!p.Empty()) pieces.push_back(p);
    };
    add({a.left, a.top, a.right, cut.top});
    add({a.left, cut.bottom, a.right, a.bottom});
    add({a.left, cut.top, cut.left, cut.bottom});
    add({cut.right, cut.top, a.right, cut.bottom});
    return pieces;
  }

  static void Destroy(Buffer& buffer) {
    if (buffer.wl != nullptr) wl_buffer_destroy(buffer.wl);
    if (buffer.pixels != nullptr) munmap(buffer.pixels, buffer.bytes);
    buffer.wl = nullptr;
    buffer.pixels = nullptr;
  }

  // A buffer of the current size that the compositor does not hold: of those given back the
  // one with the least to catch up on, else a new one while there are fewer than kBuffers,
  // else the first one given back in time.
  Buffer* FreeBuffer() {
    wl_display_dispatch_queue_pending(display_, queue_);
    for (int waits = 0;; ++waits) {
      // Buffers of an old size go as soon as the compositor is done with them.
      std::erase_if(buffers_, [this](const std::unique_ptr<Buffer>& b) {
        if (b->busy || (b->width == canvas_.width && b->height == canvas_.height)) return false;
        Destroy(*b);
        return true;
      });
      Buffer* best = nullptr;
      long long best_stale = 0;
      for (auto& buffer : buffers_) {
        if (buffer->busy) continue;
        const Rect& s = buffer->stale;
        const long long stale =
            s.Empty() ? 0 : static_cast<long long>(s.right - s.left) * (s.bottom - s.top);
        if (best == nullptr || stale < best_stale) {
          best = buffer.get();
          best_stale = stale;
        }
      }
      if (best != nullptr) return best;
      if (buffers_.size() < kBuffers) return NewBuffer();
      if (waits > 0 || !WaitForRelease(kReleaseWaitMs)) return nullptr;
    }
  }

  Buffer* NewBuffer() {
    auto buffer = std::make_unique<Buffer>();
    buffer->width = canvas_.width;
    buffer->height = canvas_.height;
    buffer->bytes = static_cast<std::size_t>(canvas_.width) * canvas_.height * 4;
    buffer->stale = Whole();
    const int fd = memfd_create("wevo-window", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(buffer->bytes)) != 0) {
      close(fd);
      return nullptr;
    }
    void* memory = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    buffer->pixels = static_cast<std::uint32_t*>(memory);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(buffer->bytes));
    buffer->wl = wl_shm_pool_create_buffer(pool, 0, canvas_.width, canvas_.height,
                                           canvas_.width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);  // the compositor has its own copy of the descriptor once the request is sent
    if (buffer->wl == nullptr) {
      Destroy(*buffer);
      return nullptr;
    }
    static const wl_buffer_listener listener{&Release};
    wl_buffer_add_listener(buffer->wl, &listener, buffer.get());
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
  }

  // Reads the connection until something comes for our queue or the time runs out; events
  // for SDL's queues stay queued for its pump.
  bool WaitForRelease(int timeout_ms) {
    while (wl_display_prepare_read_queue(display_, queue_) != 0) {
      if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return false;
    }
    wl_display_flush(display_);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    int ready = 0;
    do {
      ready = poll(&fd, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
      wl_display_cancel_read(display_);
      return false;
    }
    if (wl_display_read_events(display_) != 0) return false;
    return wl_display_dispatch_queue_pending(display_, queue_) >= 0;
  }

  // Content rectangle `piece` of the last committed buffer into `buffer`, both placed alike.
  void CopyFromLast(Buffer& buffer, const Rect& piece) {
    const int block = canvas_.block;
    const std::size_t bytes = static_cast<std::size_t>(piece.right - piece.left) * block * 4;
    for (int y = piece.top * block; y < piece.bottom * block; ++y) {
      const std::ptrdiff_t at =
          static_cast<std::ptrdiff_t>(canvas_.top + y) * buffer.width +
          static_cast<std::ptrdiff_t>(canvas_.left) + static_cast<std::ptrdiff_t>(piece.left) * block;
      std::memcpy(buffer.pixels + at, last_->pixels + at, bytes);
    }
  }

  // Area `r` of the view into the buffer, each pixel a block × block square at the canvas's
  // place.
  void Write(Buffer& buffer, const PixelView& view, const Rect& r) {
    const int block = canvas_.block;
    const int count = r.right - r.left;
    const std::size_t scaled = static_cast<std::size_t>(count) * block;
    for (int y = r.top; y < r.bottom; ++y) {
      const std::uint32_t* src = WidenedRow(view, y, r.left, count, block, row_);
      for (int dy = 0; dy < block; ++dy) {
        std::uint32_t* dst = buffer.pixels +
                             static_cast<std::ptrdiff_t>(canvas_.top + y * block + dy) * buffer.width +
                             static_cast<std::ptrdiff_t>(canvas_.left) +
                             static_cast<std::ptrdiff_t>(r.left) * block;
        std::memcpy(dst, src, scaled * 4);
      }
    }
  }

  SDL_Window* window_;
  wl_display* display_;
  wl_surface* surface_;
  wl_event_queue* queue_ = nullptr;
  wl_display* wrapper_ = nullptr;  // the display's proxy on our queue
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  Buffer* last_ = nullptr;          // the buffer committed last, when it has the current size
  std::vector<std::uint32_t> row_;  // a row widened to the block
  Canvas canvas_;  // the placement of the last present
  bool whole_damage_ = true;  // a new size: the next commit damages all of the buffer
};

}  // namespace

std::unique_ptr<Presenter> MakeWaylandPresenter(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_WAYLAND || info.info.wl.display == nullptr ||
      info.info.wl.surface == nullptr) {
    return nullptr;
  }
  auto presenter =
      std::make_unique<WaylandPresenter>(window, info.info.wl.display, info.info.wl.surface);
  if (!presenter->Init()) return nullptr;
  return presenter;
}

}  // namespace wevo::display::sdl
