// The table of displays. Each display the build holds is one entry: the build writes the table
// from the platform's list (WEVO_DISPLAYS, cmake/Platform.cmake), and a display in
// src/<name>/ defines its entry as display::<name>::kEntry. Open (open.cpp) takes the one that
// WEVO_DISPLAY names, or else tries them in order.
#pragma once

#include <span>
#include <string_view>

#include "display/display.h"

namespace wevo::display {

struct Entry {
  std::string_view name;         // WEVO_DISPLAY's value for it, and its Front::Name()
  std::string_view description;  // a few words for the user who names another
  // Opened only when named: the headless display, whose window nobody sees, is never the one
  // a program falls to.
  bool by_name_only = false;
  // zoom: 0 to kMaxZoom (0: the desktop's scale). On failure, "cannot open a window: <reason>".
  OpenResult (*open)(int zoom) = nullptr;
};

// The build's displays, in the order Open tries them.
std::span<const Entry* const> Displays();

// The program that speaks in the display's own lines (ConnectionLost), as Open was told it.
void SetProgramName(std::string_view program);

}  // namespace wevo::display
