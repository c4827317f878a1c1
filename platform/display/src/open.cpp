// Which display a program gets: the window system's or the headless one.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "display/display.h"
#include "display/headless.h"
#include "window_system.h"

namespace wevo::display {
namespace {

// A static inside a function is set up on first use, so SetAutoKind works even from another file's
// static initialiser.
Kind& AutoOverride() {
  static Kind kind = Kind::kAuto;
  return kind;
}

}  // namespace

// Holds for the whole process and goes before the environment; kAuto gives the choice back to it.
void SetAutoKind(Kind kind) { AutoOverride() = kind; }

std::optional<Kind> AutoKind() {
  if (AutoOverride() != Kind::kAuto) return AutoOverride();
  const char* env = std::getenv("WEVO_DISPLAY");
  // An empty variable counts as unset.
  if (env == nullptr || *env == '\0') return Kind::kWindowSystem;
  const std::string_view value(env);
  if (value == kWindowSystemName) return Kind::kWindowSystem;
  if (value == "headless") return Kind::kHeadless;
  // An unknown name is not replaced by a default, so that Open can report it.
  return std::nullopt;
}

OpenResult Open(Kind kind, const OpenOptions& options) {
  if (options.zoom < 0 || options.zoom > kMaxZoom) {
    return {nullptr, "cannot open a window: the zoom is " + std::to_string(options.zoom) +
                         " (expected 1 to " + std::to_string(kMaxZoom) + ")"};
  }
  if (kind == Kind::kAuto) {
    const std::optional<Kind> chosen = AutoKind();
    if (!chosen) {
      // getenv cannot be null here: AutoKind gives no kind only when the variable is set and not
      // empty.
      return {nullptr, "cannot open a window: WEVO_DISPLAY is \"" +
                           std::string(std::getenv("WEVO_DISPLAY")) + "\" (expected \"" +
                           std::string(kWindowSystemName) + "\" or \"headless\")"};
    }
    kind = *chosen;
  }
  // Headless windows have no desktop to take a scale from.
  if (kind == Kind::kHeadless) {
    // A zoom of 0 passes the check above and becomes 1 here, while the window system gets it
    // unchanged.
    return {std::make_unique<HeadlessDisplay>(std::max(options.zoom, 1)), {}};
  }
  WindowSystemOpened opened = OpenWindowSystem(options.zoom);
  if (opened.backend == nullptr) return {nullptr, std::move(opened.error)};
  return {std::make_unique<Display>(std::move(opened.backend)), {}};
}

}  // namespace wevo::display
