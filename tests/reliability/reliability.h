// What the reliability tests share: counts of everything a run can leave behind, and the
// number that a long test takes from the environment (smaller under Valgrind).
#pragma once

#include <cstdlib>
#include <ostream>
#include <string>

#include "framework.h"
#include "gdi/surface.h"
#include "user/testing.h"

namespace wevo::reliability {

// Live GDI objects by kind, the class library's handle maps and the window layer's objects.
struct Census {
  int dcs = 0;
  int bitmaps = 0;
  int palettes = 0;
  int brushes = 0;
  int permanent_dcs = 0;
  int temporary_dcs = 0;
  int permanent_gdi = 0;
  int temporary_gdi = 0;
  std::size_t windows = 0;
  std::size_t menus = 0;
  std::size_t icons = 0;

  static Census Now() {
    using gdi::LiveObjectCount;
    using gdi::ObjectKind;
    Census c;
    c.dcs = LiveObjectCount(ObjectKind::kDc);
    c.bitmaps = LiveObjectCount(ObjectKind::kBitmap);
    c.palettes = LiveObjectCount(ObjectKind::kPalette);
    c.brushes = LiveObjectCount(ObjectKind::kBrush);
    c.permanent_dcs = framework::PermanentDcCount();
    c.temporary_dcs = framework::TemporaryDcCount();
    c.permanent_gdi = framework::PermanentGdiObjectCount();
    c.temporary_gdi = framework::TemporaryGdiObjectCount();
    c.windows = user::LiveWindowCount();
    c.menus = user::LiveMenuCount();
    c.icons = user::LiveIconCount();
    return c;
  }
  bool operator==(const Census&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Census& c) {
  return os << "{DCs " << c.dcs << ", bitmaps " << c.bitmaps << ", palettes " << c.palettes
            << ", brushes " << c.brushes << ", DC wrappers " << c.permanent_dcs << "+"
            << c.temporary_dcs << " temporary, GDI wrappers " << c.permanent_gdi << "+"
            << c.temporary_gdi << " temporary, windows " << c.windows << ", menus " << c.menus
            << ", icons " << c.icons << "}";
}

// A positive whole number from the environment variable `name`, else `fallback`.
inline long FromEnvironment(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value > 0) ? value : fallback;
}

}  // namespace wevo::reliability
