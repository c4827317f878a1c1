/*
 * Determines the zoom from the command line or, when no option is given there, from the
 * environment value, and returns either a zoom or 0 with an error text.
 */
#include "zoom_option.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "display/display.h"

namespace wevo::framework {
namespace {

// "N" as a zoom, or 0 when it is not a whole number from 1 to kMaxZoom.
int ZoomValue(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters fail the end test ("2x"), and overflow or empty text sets error.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value >= 1 && value <= display::kMaxZoom ? value : 0;
}

std::string BadValue(std::string_view name, std::string_view value) {
  return std::string(name) + ": '" + std::string(value) + "' is not a zoom (expected 1 to " +
         std::to_string(display::kMaxZoom) + ")";
}

}  // namespace

ZoomOption ParseZoomOption(int argc, const char* const* argv, const char* env) {
  std::optional<std::string_view> given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Arguments after "--" are not searched for options.
    if (arg == "--") break;
    if (arg == "--zoom") {
      if (i + 1 >= argc) return {0, "--zoom needs a value (1 to " +
                                        std::to_string(display::kMaxZoom) + ")"};
      // The next argument is consumed whatever it looks like, and a later option replaces an
      // earlier one.
      given = argv[++i];
    } else if (arg.starts_with("--zoom=")) {
      given = arg.substr(7);
    }
  }
  // Only the last value is checked; a bad one is reported, without falling back to the
  // environment.
  if (given) {
    const int zoom = ZoomValue(*given);
    return zoom != 0 ? ZoomOption{zoom, {}} : ZoomOption{0, BadValue("--zoom", *given)};
  }
  if (env == nullptr || *env == '\0') return {};
  const int zoom = ZoomValue(env);
  return zoom != 0 ? ZoomOption{zoom, {}} : ZoomOption{0, BadValue("WEVO_ZOOM", env)};
}

}  // namespace wevo::framework
