// The windowing layer's native calls: its native windows on the display (presenting is
// PresentDamage's, paint.cpp), the display's input and the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "gdi/surface.h"
#include "internal.h"
#include "user/user.h"

namespace wevo::user::native {

// ---- Native windows and input ---------------------------------------------------------------
using NativeId = std::uint32_t;  // 0: none

NativeId CreateNativeWindow(int width, int height, const std::string& title, std::string* error);
void DestroyNativeWindow(NativeId id);
void ShowNativeWindow(NativeId id, bool show);
void ResizeNativeWindow(NativeId id, int width, int height);
void SetNativeIcon(NativeId id, const std::vector<IconImage>& images);
// Tells the display what the window's menu shows (for screen readers, on the page).
void DescribeNativeMenu(NativeId id, const display::MenuDescription& menu);

// The display's events of its windows (display::Event): the user layer takes each as it is.
std::optional<display::Event> PollInput();
// Waits up to timeout_ms (negative: without limit) for input; nullopt when none came.
std::optional<display::Event> WaitInput(int timeout_ms);
// Waits until tick `tick` at the latest (as Now() counts; no wait for one already reached).
std::optional<display::Event> WaitInputUntil(DWORD tick);
DWORD Now();

}  // namespace wevo::user::native
