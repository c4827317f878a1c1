// The program's zoom as the user asks for it: `--zoom N` or `--zoom=N` on the command line,
// else WEVO_ZOOM=N in the environment; N from 1 to display::kMaxZoom.
#pragma once

#include <string>

namespace wevo::framework {

struct ZoomOption {
  int zoom = 0;       // 0: not asked for (the display takes the desktop's scale)
  std::string error;  // a bad value, in one line naming the option; zoom is then 0
};

// Reads argv[1..argc-1] and `env` (WEVO_ZOOM's value, or null). The last --zoom wins; the
// environment counts only without one. Other arguments are not this function's business.
ZoomOption ParseZoomOption(int argc, const char* const* argv, const char* env);

}  // namespace wevo::framework
