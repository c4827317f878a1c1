#include "sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <utility>

#include "pixels.h"
#include "sdl/wayland.h"
#include "sdl/x11.h"

namespace wevo::display::sdl {

SdlBackend::SdlBackend(int zoom, std::string startup_id)
    : zoom_(zoom), startup_id_(std::move(startup_id)) {
  // Set before the handler is installed, so that a loss it reports finds this backend.
  open_ = this;
  InstallIOErrorHandler();
}

SdlBackend::~SdlBackend() {
  windows_.clear();  // SDL's windows and their buffers, before the connection closes
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  open_ = nullptr;
}

std::string_view SdlBackend::Name() const { return "sdl"; }

bool SdlBackend::NewWindow(WindowId window, std::string_view title, int width, int height) {
  waiter_.Sent();
  Window& w = windows_[window];
  w.title = title;
  w.width = width;
  w.height = height;
  return true;
}

void SdlBackend::DestroyWindow(WindowId window) {
  waiter_.Sent();
  windows_.erase(window);
}

Window* SdlBackend::Native(WindowId id) {
  Window& w = windows_.at(id);
  if (w.sdl != nullptr) return &w;
  Connection connection = waiter_.connection();
  if (!MakeNative(w, zoom_, connection, &refusal_)) return nullptr;
  waiter_.Connect(connection);
  return &w;
}

bool SdlBackend::Show(WindowId window) {
  waiter_.Sent();
  Window* w = Native(window);
  if (w == nullptr) return false;
  if (!startup_id_.empty()) SetStartupId(w->sdl, startup_id_);
  // On X11 SDL waits until the window is mapped.
  SDL_ShowWindow(w->sdl);
  // Shown again where SDL lost the toplevel on the way (see WaylandToplevelLost): SDL is on
  // libdecor's path by then, and makes one.
  if (WaylandToplevelLost(w->sdl)) {
    SDL_HideWindow(w->sdl);
    SDL_ShowWindow(w->sdl);
  }
  // SDL's Wayland driver makes the window's toplevel as it shows; on its path without
  // libdecor, SDL 2.26 drops the minimum and maximum size given before. Given again now, they
  // tell the compositor that the size is fixed, and a tiling one floats the window at it.
  if (waiter_.connection().kind == Connection::Kind::kWayland) KeepFixedSize(*w);
  w->visible = true;
  if (!startup_id_.empty()) {
    EndStartup(w->sdl, startup_id_);
    startup_id_.clear();
  }
  return true;
}

void SdlBackend::Hide(WindowId window) {
  waiter_.Sent();
  Window& w = windows_.at(window);
  if (w.sdl != nullptr) SDL_HideWindow(w.sdl);
  w.visible = false;
}

void SdlBackend::Resize(WindowId window, int width, int height) {
  waiter_.Sent();
  Window& w = windows_.at(window);
  w.width = width;
  w.height = height;
  if (w.sdl == nullptr) return;  // made at this size when it is needed
  // From here on the sizes are the native window's: at zoom 2, a content width of 320 becomes 640.
  width *= zoom_;
  height *= zoom_;
  int old_w = 0;
  int old_h = 0;
  SDL_GetWindowSize(w.sdl, &old_w, &old_h);
  // SDL refuses a minimum above the maximum: widen the maximum first.
  SDL_SetWindowMaximumSize(w.sdl, std::max(width, old_w), std::max(height, old_h));
  // Growing from 640 to 800, the maximum is already 800 here; shrinking from 800 to 640, it is
  // still 800 until the next line. Equal limits at the end keep the user from resizing the window.
  SDL_SetWindowMinimumSize(w.sdl, width, height);
  SDL_SetWindowMaximumSize(w.sdl, width, height);
  SDL_SetWindowSize(w.sdl, width, height);
}

bool SdlBackend::SetIcon(WindowId window, std::span<const IconImage> images) {
  waiter_.Sent();
  Window& w = windows_.at(window);
  w.icons.clear();
  for (const IconImage& image : images) {
    // The pixels are copied because the native window may be made long after the caller's images
    // are gone.
    w.icons.push_back({image.width, image.height, {image.pixels.begin(), image.pixels.end()}});
  }
  return w.sdl == nullptr || ApplyIcons(w);
}

bool SdlBackend::Present(WindowId window, const PixelView& view, const Rect& area,
                         std::span<const Rect> damage) {
  waiter_.Sent();
  Window* w = Native(window);
  if (w == nullptr) return false;
  int pixel_width = 0;
  int pixel_height = 0;
  if (!w->presenter->PixelSize(&pixel_width, &pixel_height)) return false;
  int size_width = 0;
  int size_height = 0;
  SDL_GetWindowSize(w->sdl, &size_width, &size_height);
  const Canvas canvas =
      PlaceContent(w->width, w->height, w->zoom, size_width, pixel_width, pixel_height);
  // Where the window system gave the window fewer pixels than its content needs (for now),
  // what does not fit is left out.
  const Rect fits{0, 0, canvas.columns, canvas.rows};
  const Rect shown = Intersect(area, fits);
  if (shown.Empty()) return true;
  std::array<Rect, kMaxDamage> clipped;
  return w->presenter->Present(view, shown, ClipDamage(damage, fits, clipped), canvas);
}

// An SDL event may translate to nothing, so the loop goes on until something is pending or the
// waiter gives up. `end` is a moment, not a duration: ignored events do not prolong the wait.
std::optional<Event> SdlBackend::Wait(std::uint64_t end) {
  for (;;) {
    if (!pending_.empty()) {
      Event e = std::move(pending_.front());
      pending_.pop_front();
      return e;
    }
    const std::optional<SDL_Event> e = waiter_.Next(end);
    if (!e) return std::nullopt;
    const bool wayland = waiter_.connection().kind == Connection::Kind::kWayland;
    // The stamp keeps the clock's low 32 bits and wraps after about 49.7 days.
    translator_.Translate(*e, windows_, wayland, static_cast<std::uint32_t>(Milliseconds()),
                          pending_);
  }
}

// Without the qualifier this would call itself.
std::uint64_t SdlBackend::Milliseconds() { return sdl::Milliseconds(); }

}  // namespace wevo::display::sdl
