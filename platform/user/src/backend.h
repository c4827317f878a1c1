// What the windowing layer needs from the display, in one place: native windows, input and the
// clock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/display.h"
#include "gdi/surface.h"
#include "internal.h"
#include "user/user.h"

namespace wevo::user::backend {

// ---- Native windows and input ---------------------------------------------------------------
using NativeId = std::uint32_t;  // 0: none

NativeId CreateNativeWindow(int width, int height, const std::string& title, std::string* error);
void DestroyNativeWindow(NativeId id);
void ShowNativeWindow(NativeId id, bool show);
void ResizeNativeWindow(NativeId id, int width, int height);
void SetNativeTitle(NativeId id, const std::string& title);
void SetNativeIcon(NativeId id, const std::vector<IconImage>& images);
// Shows `rect` of the pixels; outside the `changed` rectangles (inside `rect`) they are what
// was presented before.
void PresentNative(NativeId id, const std::uint32_t* pixels, int width, int height,
                   int stride_bytes, const RECT& rect, std::span<const RECT> changed);
// Tells the display what the window's menu shows (for screen readers, on the page).
void DescribeNativeMenu(NativeId id, const display::MenuDescription& menu);

struct InputEvent {
  enum class Kind {
    kMouseMove,
    kMouseDown,
    kMouseUp,
    kKeyDown,
    kKeyUp,
    kClose,
    kExpose,
    kFocusGained,
    kFocusLost,
    kOther,
  };
  Kind kind = Kind::kOther;
  NativeId window = 0;
  int x = 0, y = 0;  // content coordinates
  int button = 0;    // 1 left, 2 middle, 3 right
  UINT vk = 0;       // virtual key
  bool alt = false, shift = false, ctrl = false;
  bool repeat = false;
  bool whole = true;  // expose: everything, else `rect`
  RECT rect{};
};

std::optional<InputEvent> PollInput();
// Waits up to timeout_ms (negative: without limit) for input; nullopt when none came.
std::optional<InputEvent> WaitInput(int timeout_ms);
// Waits until tick `tick` at the latest (as Now() counts; no wait for one already reached).
std::optional<InputEvent> WaitInputUntil(DWORD tick);
DWORD Now();

}  // namespace wevo::user::backend
