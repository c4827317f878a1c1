// The headless display's entry in the table of displays.
#include <algorithm>
#include <memory>

#include "display/headless.h"
#include "table.h"

namespace wevo::display::headless {
namespace {

// Its windows have no desktop to take a scale from: the desktop's scale (0) is 1.
OpenResult Open(int zoom) { return {std::make_unique<HeadlessDisplay>(std::max(zoom, 1)), {}}; }

}  // namespace

extern const Entry kEntry{"headless", "windows in memory, for tests", true, Open};

}  // namespace wevo::display::headless
