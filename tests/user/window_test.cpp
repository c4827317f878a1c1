// Windows on the headless display: creation, geometry, painting, destruction.
#include <gtest/gtest.h>

#include <string>

#include "user_fixture.h"

namespace {

using wevo::user::testing::UserTest;

// A COLORREF (0x00BBGGRR) as the display shows it (0x00RRGGBB).
std::uint32_t Shown(COLORREF c) {
  // RGB(0x11, 0x22, 0x33) is the COLORREF 0x00332211 and comes out as 0x00112233.
  return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

class WindowTest : public UserTest {};

TEST_F(WindowTest, ASystemMenuStyleIsAnOverlappedWindowWithCaption) {
  HWND hwnd = MakeFrame();
  ASSERT_NE(hwnd, nullptr);
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  EXPECT_EQ(style & WS_CAPTION, DWORD{WS_CAPTION});
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE), 0u);
  EXPECT_TRUE(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // Styles are fixed at creation.
  EXPECT_EQ(SetWindowLongPtr(hwnd, GWL_STYLE, WS_THICKFRAME), 0);
  EXPECT_EQ(SetWindowLongPtr(hwnd, GWL_EXSTYLE, 0), 0);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), style);
  EXPECT_TRUE(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(State(hwnd).title, "Wevo");
  EXPECT_FALSE(State(hwnd).visible);
  EXPECT_EQ(MessagesOf(WM_NCCREATE, WM_NCCREATE).size(), 1u);
  EXPECT_EQ(MessagesOf(WM_CREATE, WM_CREATE).size(), 1u);
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, TheNativeContentIsTheWindowLessCaptionAndFrame) {
  HWND hwnd = MakeFrame();
  RECT r{0, 0, 320, 320};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
  r.bottom += GetSystemMetrics(SM_CYMENUSIZE) + 1;
  const POINT at{37, 41};  // the window's top-left corner on the screen
  ASSERT_TRUE(SetWindowPos(hwnd, nullptr, at.x, at.y, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER));
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 320);
  // The window system draws caption and frame: we show menu bar, edge and client.
  const int edge = 2, frame = 3;  // the client edge, the fixed frame
  EXPECT_EQ(State(hwnd).width, 320 + 2 * edge);
  EXPECT_EQ(State(hwnd).height, GetSystemMetrics(SM_CYMENU) + 320 + 2 * edge);
  auto layout = wevo::user::LayoutOf(hwnd);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->client.left, edge);
  EXPECT_EQ(layout->client.top, GetSystemMetrics(SM_CYMENU) + edge);
  // The client's top-left corner, on the screen.
  POINT origin{at.x + frame + edge,
               at.y + frame + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + edge};
  ScreenToClient(hwnd, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, ShowingPaintsBackgroundMenuBarAndEdge) {
  HWND hwnd = MakeFrame();
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  EXPECT_EQ(MessagesOf(WM_PAINT, WM_PAINT).size(), 1u);
  EXPECT_EQ(MessagesOf(WM_NCPAINT, WM_NCPAINT).size(), 1u);
  EXPECT_EQ(MessagesOf(WM_ERASEBKGND, WM_ERASEBKGND).size(), 1u);
  UpdateWindow(hwnd);
  EXPECT_EQ(MessagesOf(WM_PAINT, WM_PAINT).size(), 1u) << "painted: valid";
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // presents what was drawn
  const auto& s = State(hwnd);
  EXPECT_TRUE(s.visible);
  auto layout = *wevo::user::LayoutOf(hwnd);
  EXPECT_EQ(s.Pixel(layout.client.left + 5, layout.client.top + 5),
            Shown(GetSysColor(COLOR_WINDOW)))
      << "erased with the class brush";
  EXPECT_EQ(s.Pixel(50, 5), Shown(GetSysColor(COLOR_MENU))) << "the menu bar";
  EXPECT_EQ(s.Pixel(layout.client_edge.left, layout.client_edge.top + 10),
            Shown(GetSysColor(COLOR_BTNSHADOW)))
      << "the sunken client edge";
  DestroyWindow(hwnd);
}

// A window shown and then sized and painted, as the program starts, appears on the window
// system once, at its final size and with its pixels: not first at its created size.
TEST_F(WindowTest, AWindowAppearsOnTheWindowSystemWithItsFirstPresent) {
  HWND hwnd = MakeFrame();
  // Kept to show below that the window did not appear at this size.
  const int created_width = State(hwnd).width;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_FALSE(State(hwnd).visible) << "not yet on the window system";
  ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE));
  UpdateWindow(hwnd);
  EXPECT_FALSE(State(hwnd).visible);
  EXPECT_EQ(State(hwnd).presents, 0u);

  MSG msg;
  // The message queue is left as it is; the call is made because looking for messages presents
  // what was drawn.
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(State(hwnd).visible);
  EXPECT_NE(State(hwnd).width, created_width);
  // Compared with the layout's content and not with 400, which is the outer width and includes the
  // frame.
  EXPECT_EQ(State(hwnd).width, wevo::user::LayoutOf(hwnd)->content.cx);
  EXPECT_GE(State(hwnd).presents, 1u);

  // Hiding takes it away at once; showing again brings it back with the next present.
  ShowWindow(hwnd, SW_HIDE);
  // Checked with no PeekMessage in between: hiding does not wait for a present.
  EXPECT_FALSE(State(hwnd).visible);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(State(hwnd).visible);
  DestroyWindow(hwnd);
  EXPECT_TRUE(display_->Windows().empty());
}

// A window system that refuses the window when it is first shown ends the program, with a
// word on standard error, rather than leaving it running with nothing on the screen.
TEST_F(WindowTest, AWindowTheWindowSystemRefusesToShowEndsTheProgram) {
  // Only showing is refused, so MakeFrame can still create the window.
  display_->RefuseShow(true);
  HWND hwnd = MakeFrame();
  ::testing::internal::CaptureStderr();
  ShowWindow(hwnd, SW_SHOWNORMAL);
  // The window opens on the display with its first present, so the refusal may come only while
  // messages are pumped. Drain also stores the quit code that is checked below.
  Drain();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(quit_seen_);
  EXPECT_EQ(quit_code_, 1);
  EXPECT_NE(said.find("cannot open a window"), std::string::npos) << said;
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, DestroyingSendsDestroyThenNcDestroyAndKillsTheHandle) {
  HWND hwnd = MakeFrame();
  // The menu and the DC are fetched while the window lives, to see afterwards what became of each.
  HMENU menu = GetMenu(hwnd);
  HDC dc = GetDC(hwnd);
  ASSERT_NE(dc, nullptr);
  // Posted and not sent, so it waits in the queue and Proc has not seen it when the window is
  // destroyed.
  PostMessage(hwnd, WM_USER, 1, 2);
  // Drops the messages of creation, so that the two of destruction are the whole list.
  received_.clear();
  ASSERT_TRUE(DestroyWindow(hwnd));
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(received_[0].message, UINT{WM_DESTROY});
  EXPECT_EQ(received_[1].message, UINT{WM_NCDESTROY});
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(IsMenu(menu)) << "a window's menu goes with it";
  // A stale handle is refused everywhere, and harmlessly.
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
  EXPECT_FALSE(InvalidateRect(hwnd, nullptr, TRUE));
  EXPECT_EQ(GetDC(hwnd), nullptr);
  RECT r;
  EXPECT_FALSE(GetClientRect(hwnd, &r));
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "its posted messages are gone";
  // Drawing through a DC of a window that is gone does nothing; releasing it succeeds.
  RECT fill{0, 0, 10, 10};
  // The DC outlives its window until it is released, so drawing with it must be harmless and the
  // first ReleaseDC must still return 1.
  FillRect(dc, &fill, GetSysColorBrush(COLOR_MENU));
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 0) << "a DC is released once";
}

TEST_F(WindowTest, RefusedCreationsLeaveNothingBehind) {
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "x", WS_SYSMENU, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr),
            nullptr);
  // A child window needs a parent, and none is given.
  EXPECT_EQ(
      CreateWindowEx(0, kClass, "x", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  // Answering WM_CREATE with -1 refuses the window after it has been built, a later failure than
  // the two above. It must then be taken down again: one WM_NCDESTROY, a null handle and no native
  // window left.
  handler_ = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_CREATE) return false;
    *result = -1;
    return true;
  };
  EXPECT_EQ(MakeFrame(false), nullptr);
  EXPECT_EQ(MessagesOf(WM_NCDESTROY, WM_NCDESTROY).size(), 1u);
  EXPECT_EQ(wevo::user::LiveWindowCount(), 0u);
  EXPECT_TRUE(display_->Windows().empty());
}

TEST_F(WindowTest, AbsurdSizesAreClampedNotTrusted) {
  HWND hwnd = CreateWindowEx(0, kClass, "big", WS_POPUP, 0, 0, 0x7FFFFFFF, -5, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // Undecorated: the native content is the whole window.
  EXPECT_LE(State(hwnd).width, wevo::display::kMaxWindowSize);
  EXPECT_GE(State(hwnd).height, 0);
  EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, -100, 1 << 30, SWP_NOMOVE));
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, ClassesRegisterOnceAndRefuseBadInput) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "wevotestwindow";  // the same name in another case
  EXPECT_EQ(RegisterClass(&wc), 0);
  wc.lpszClassName = "";
  EXPECT_EQ(RegisterClass(&wc), 0);
  wc.lpszClassName = "Other";
  wc.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(RegisterClass(nullptr), 0);
  WNDCLASS found{};
  EXPECT_TRUE(GetClassInfo(nullptr, "WEVOTESTWINDOW", &found));
  EXPECT_STREQ(found.lpszClassName, kClass);
}

}  // namespace
