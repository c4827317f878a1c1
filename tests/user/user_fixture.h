// A headless display with the windowing layer started on it, and a window class whose
// procedure records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "display/headless.h"
#include "user/testing.h"
#include "user/user.h"

namespace wevo::user::testing {

// One call of the window procedure, with its arguments as they came. An lParam that points to a
// structure, as WM_CREATE's does, is good only during the call, so do not follow it later.
struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The window procedure is a plain static function, so it reaches the running test through
// current_. That allows one live fixture at a time.
class UserTest : public ::testing::Test {
 protected:
  static inline constexpr const char* kClass = "WevoTestWindow";

  void SetUp() override {
    display_ = std::make_shared<display::HeadlessDisplay>();
    Start(display_);
    // Set before any window exists: Proc uses current_ without a null check, and creating a window
    // already sends messages.
    current_ = this;
    WNDCLASS wc{};
    wc.lpfnWndProc = &UserTest::Proc;
    // Win32 takes a system colour index plus one as a class brush; the one keeps index 0 apart
    // from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClass(&wc), 0);
  }

  void TearDown() override {
    // Runs while current_ is still set, so a message sent during it would still find the fixture.
    Stop();
    current_ = nullptr;
    EXPECT_EQ(LiveWindowCount(), 0u);
    EXPECT_EQ(LiveMenuCount(), 0u);
    EXPECT_EQ(LiveIconCount(), 0u);
  }

  // A window as the program makes its frame: WS_SYSMENU, a client edge, a menu bar.
  HWND MakeFrame(bool with_menu = true) {
    HMENU menu = nullptr;
    if (with_menu) {
      menu = CreateMenu();
      HMENU go = CreatePopupMenu();
      AppendMenu(go, MF_STRING, 32771, "Free Move");
      AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(go), "&Go");
    }
    return CreateWindowEx(WS_EX_CLIENTEDGE, kClass, "Wevo", WS_SYSMENU, CW_USEDEFAULT,
                          CW_USEDEFAULT, 320, 200, nullptr, menu, GetModuleHandle(nullptr),
                          nullptr);
  }

  // Ignores its argument and takes the last window of the display's list, so it suits tests with
  // one window at a time.
  display::WindowId Native(HWND) const {
    auto ids = display_->Windows();
    return ids.empty() ? display::kNoWindow : ids.back();
  }

  const display::HeadlessWindowState& State(HWND hwnd) const {
    return *display_->Window(Native(hwnd));
  }

  // Takes and dispatches every message that waits (paints included).
  void Drain() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // PeekMessage returns true for WM_QUIT too, so the loop notes the exit code and keeps
      // emptying the queue.
      if (msg.message == WM_QUIT) {
        quit_seen_ = true;
        quit_code_ = static_cast<int>(msg.wParam);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }

  std::vector<UINT> MessagesOf(UINT first, UINT last) const {
    std::vector<UINT> out;
    for (const auto& r : received_) {
      if (r.message >= first && r.message <= last) out.push_back(r.message);
    }
    return out;
  }

  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UserTest* self = current_;
    // Recorded before the handler runs, so messages that the handler itself sends come later in
    // the list.
    self->received_.push_back({hwnd, message, wParam, lParam});
    if (self->handler_) {
      LRESULT result = 0;
      if (self->handler_(hwnd, message, wParam, lParam, &result)) return result;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }

  std::shared_ptr<display::HeadlessDisplay> display_;
  std::vector<Received> received_;
  // Returns true when it handled the message (and set *result).
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler_;
  bool quit_seen_ = false;
  // Stays -1 until a WM_QUIT is drained.
  int quit_code_ = -1;
  static inline UserTest* current_ = nullptr;
};

}  // namespace wevo::user::testing
