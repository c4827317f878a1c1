/*
 * Turns a backend choice and a zoom into an open display, or into a null one with a message. A
 * backend named by the caller wins; kAuto falls to the process-wide override, then WEVO_DISPLAY,
 * then SDL.
 */
#include "display/display.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "display/headless.h"
#include "sdl/sdl_display.h"

namespace wevo::display {
namespace {

Backend& AutoOverride() {
  static Backend backend = Backend::kAuto;
  return backend;
}

}  // namespace

// Setting kAuto removes the override, so the environment counts again.
void SetAutoBackend(Backend backend) { AutoOverride() = backend; }

// Unset and empty both mean SDL; nullopt comes only from another, unrecognised value, matched
// case-sensitively.
std::optional<Backend> AutoBackend() {
  if (AutoOverride() != Backend::kAuto) return AutoOverride();
  const char* env = std::getenv("WEVO_DISPLAY");
  if (env == nullptr || *env == '\0') return Backend::kSdl;
  const std::string_view value(env);
  if (value == "sdl") return Backend::kSdl;
  if (value == "headless") return Backend::kHeadless;
  return std::nullopt;
}

OpenResult Open(Backend backend, const OpenOptions& options) {
  if (options.zoom < 0 || options.zoom > kMaxZoom) {
    return {nullptr, "cannot open a window: the zoom is " + std::to_string(options.zoom) +
                         " (expected 1 to " + std::to_string(kMaxZoom) + ")"};
  }
  if (backend == Backend::kAuto) {
    const std::optional<Backend> chosen = AutoBackend();
    if (!chosen) {
      // The variable cannot be null here, since AutoBackend gives nullopt only after reading a
      // non-empty value.
      return {nullptr, "cannot open a window: WEVO_DISPLAY is \"" +
                           std::string(std::getenv("WEVO_DISPLAY")) +
                           "\" (expected \"sdl\" or \"headless\")"};
    }
    backend = *chosen;
  }
  // Headless windows have no desktop to take a scale from.
  if (backend == Backend::kHeadless) {
    // Zoom 0 passes the range check and becomes 1 here, while SDL receives the 0 unchanged.
    return {std::make_unique<HeadlessDisplay>(std::max(options.zoom, 1)), {}};
  }
  return sdl::OpenSdlDisplay(options.zoom);
}

}  // namespace wevo::display
