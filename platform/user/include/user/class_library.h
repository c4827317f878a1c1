// What the class library and the program's entry need from the windowing layer beyond its C
// interface: the session on a display, the hook that attaches window objects, and the strings
// of the program's version block. Not part of what the program calls.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "user/user.h"

namespace wevo::display {
class Front;
}

namespace wevo::user {

// ---- Session ------------------------------------------------------------------------------
// The windowing layer runs on one display at a time. Start installs the display's clock as the
// tick count; Stop destroys every window that is left (as DestroyWindow would, so that their
// owners hear of it), every menu and icon, empties the queue and lets go of the display.
void Start(std::shared_ptr<display::Front> display);
void Stop();
bool Started();

// ---- Window creation hook ------------------------------------------------------------------
// Called once for every window as soon as its handle exists, before any message reaches it.
// The class library uses it to attach its window object and install its window procedure.
using CreationHook = std::function<void(HWND)>;
void SetCreationHook(CreationHook hook);

// ---- Version block -------------------------------------------------------------------------
// A string of the first string table of the program's version block, as UTF-8; empty when
// missing.
std::string VersionString(const std::string& key);
// The product version of the block's fixed part as "a.b.c.d"; empty when there is none.
std::string VersionNumber();

}  // namespace wevo::user
