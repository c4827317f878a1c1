// The SDL2 backend: real windows on the desktop's window system. Its jobs each have a file:
// making windows (window.h), putting pixels on screen (presenter.h), translating events
// (events.h) and waiting (wait.h); opening SDL's video is sdl_open.cpp's.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "display/backend.h"
#include "sdl/events.h"
#include "sdl/wait.h"
#include "sdl/window.h"

namespace wevo::display::sdl {

class SdlBackend final : public Backend {
 public:
  // zoom: 1 to kMaxZoom, or 0 for the desktop's integer scale, found with the first window.
  // SDL's video is open; the backend closes it. startup_id: a launcher's start-up
  // notification, ended when the first window shows (empty: none).
  SdlBackend(int zoom, std::string startup_id);
  ~SdlBackend() override;

  // Whether one is open: SDL's event queue is global, and one backend owns it at a time.
  static bool IsOpen() { return open_ != nullptr; }
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  std::string_view Name() const override;
  bool NewWindow(WindowId window, std::string_view title, int width, int height) override;
  void DestroyWindow(WindowId window) override;
  bool Show(WindowId window) override;
  std::string_view Refusal() const override { return refusal_; }
  void Hide(WindowId window) override;
  void Resize(WindowId window, int width, int height) override;
  bool SetIcon(WindowId window, std::span<const IconImage> images) override;
  bool Present(WindowId window, const PixelView& view, const Rect& area,
               std::span<const Rect> damage) override;
  std::optional<Event> Wait(std::uint64_t end) override;
  std::uint64_t Milliseconds() override;

 private:
  // The window `id`, made in the window system if it was not yet; null when the window system
  // refuses it.
  Window* Native(WindowId id);

  Windows windows_;
  std::deque<Event> pending_;  // translated, not yet taken
  EventTranslator translator_;
  Waiter waiter_;
  int zoom_ = 1;  // 0 until the first window finds the desktop's scale
  std::string startup_id_;  // until the first window shows
  std::string refusal_;     // why the window system last refused a window

  static inline SdlBackend* open_ = nullptr;
};

}  // namespace wevo::display::sdl
