// The windowing layer's state: the window table, the queue and the session, shared by the
// files that implement the C interface. One thread uses all of it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "handle_table.h"
#include "internal.h"
#include "native.h"
#include "user/idle_pacer.h"
#include "user/user.h"

namespace wevo::user {

struct Window {
  HWND hwnd = nullptr;
  std::string class_name;
  UINT class_style = 0;
  WNDPROC proc = nullptr;
  HBRUSH background = nullptr;
  HICON icon = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  std::string title;
  RECT rect{};  // the window rectangle, screen coordinates
  HMENU menu = nullptr;
  std::string menu_chosen;  // the item its menu last closed with by a choice (DescribeMenuOf)
  bool visible = false;
  // What the window system shows. A window that becomes visible is shown there with its first
  // present, once the program has had the chance to size and paint it.
  bool native_visible = false;
  bool destroying = false;

  // Painting: the invalid part of the client area (client coordinates; empty: none), whether
  // it is to be erased first, and whether the frame parts (menu bar, edge) need painting.
  RECT update{};
  bool erase = false;
  bool frame_dirty = false;

  native::NativeId native = 0;
  std::unique_ptr<gdi::WindowSurface> surface;  // the native content's pixels
};

struct Session {
  std::shared_ptr<display::Front> display;
  HandleTable<HWND, Window, 0x57> windows;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quit = false;
  int quit_code = 0;
  HWND active = nullptr;
  HWND capture = nullptr;
  POINT cursor{};  // screen coordinates of the last mouse event
  BYTE keys[256] = {};
  bool alt_alone = false;  // Alt went down and nothing else was taken from the queue since
  std::vector<HDC> dcs;    // DCs handed out by GetDC, GetWindowDC, BeginPaint
  CreationHook creation_hook;
  int windows_created = 0;
  IdlePacer pacer;  // how long an empty PeekMessage may sleep
};

Session& session();
Window* WindowOf(HWND hWnd);

// Layout of a window in its native content, from its style and rectangle.
ContentLayout ComputeLayout(const Window& w);
// Where the native content's top-left corner lies on the screen.
POINT ContentOrigin(const Window& w);

// Queue helpers.
void PurgeMessagesOf(HWND hWnd);
void InvalidateAll(Window& w, bool erase);
bool NeedsPaint(const Window& w);
void PaintFrame(Window& w);

}  // namespace wevo::user
