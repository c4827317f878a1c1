// The factory of the browser build: the page's window, or the headless display when asked.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "display/display.h"
#include "display/headless.h"
#include "web/web_display.h"

namespace wevo::display {
namespace {

Backend& AutoOverride() {
  static Backend backend = Backend::kAuto;
  return backend;
}

}  // namespace

void SetAutoBackend(Backend backend) { AutoOverride() = backend; }

std::optional<Backend> AutoBackend() {
  if (AutoOverride() != Backend::kAuto) return AutoOverride();
  return Backend::kSdl;  // in the browser the window system is the page
}

OpenResult Open(Backend backend, const OpenOptions& options) {
  if (options.zoom < 0 || options.zoom > kMaxZoom) {
    return {nullptr, "cannot open a window: the zoom is " + std::to_string(options.zoom) +
                         " (expected 1 to " + std::to_string(kMaxZoom) + ")"};
  }
  if (backend == Backend::kAuto) backend = *AutoBackend();
  if (backend == Backend::kHeadless) {
    return {std::make_unique<HeadlessDisplay>(std::max(options.zoom, 1)), {}};
  }
  // The page enlarges the canvas itself, by the screen's device pixel ratio.
  return web::OpenWebDisplay();
}

}  // namespace wevo::display
