// The queue: retrieval order, peeking, waiting, translation of input, and the default
// procedure's keyboard and close handling.
#include <gtest/gtest.h>

#include <cstring>

#include "user_fixture.h"

namespace {

using wevo::display::Key;
using wevo::display::kModAlt;
using wevo::user::testing::UserTest;

// Each test starts with a frame that is already shown and painted, and with an empty message
// record, so the counts a test checks are of messages it caused itself. Tests script input on the
// headless display, let Drain or their own loop pump it, then look at received_ or at what the
// display shows.
class QueueTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    hwnd_ = MakeFrame();
    ASSERT_NE(hwnd_, nullptr);
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    Drain();  // the display's own expose of a window that appears
    // Creation and the first paint are recorded too. Left in, they would upset exact counts such
    // as the single WM_PAINT expected after one expose.
    received_.clear();
  }
  void TearDown() override {
    // A test may have closed the window already, as the Alt+F4 cases do.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    UserTest::TearDown();
  }
  HWND hwnd_ = nullptr;
};

TEST_F(QueueTest, PostedThenQuitThenInputThenPaint) {
  // The input goes in ahead of the posted messages, so the expected order can only come from the
  // queue's priorities, not from arrival.
  display_->KeyPress(Native(hwnd_), Key::kX);
  display_->Step(0);
  InvalidateRect(hwnd_, nullptr, FALSE);
  PostMessage(hwnd_, WM_USER + 1, 0, 0);
  PostMessage(hwnd_, WM_USER + 2, 0, 0);
  PostQuitMessage(7);
  std::vector<UINT> order;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    if (msg.message == WM_QUIT) {
      EXPECT_EQ(msg.wParam, 7u);
      // Quit has no window to be dispatched to, and the loop must go on: the input and the paint
      // come out after it.
      continue;
    }
    // Peeking does not take a WM_PAINT off the queue, even with PM_REMOVE. Dispatching it
    // validates the window, and without that the loop would not end.
    DispatchMessage(&msg);
  }
  std::vector<UINT> expected{WM_USER + 1, WM_USER + 2, WM_QUIT, WM_KEYDOWN, WM_KEYUP, WM_PAINT};
  EXPECT_EQ(order, expected);
}

TEST_F(QueueTest, PeekWithoutRemovingLeavesTheMessageAndTheQuit) {
  PostQuitMessage(0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, UINT{WM_QUIT});
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  // FALSE is GetMessage's answer for a quit message, not a failure. This call removes it, so the
  // peek below finds nothing.
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, UINT{WM_QUIT});
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "the quit message is taken";
}

TEST_F(QueueTest, AnEmptyPeekWaitsAtMostAMillisecondOfTheClock) {
  MSG msg;
  std::uint64_t before = display_->Now();
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  std::uint64_t spent = display_->Now() - before;
  EXPECT_GE(spent, 1u) << "an empty queue gives the display time";
  EXPECT_LE(spent, 20u) << "but no more than a millisecond a look";
  // Input scripted for later arrives when the clock reaches it.
  display_->KeyPress(Native(hwnd_), Key::kA, 0, 5);
  // An empty look passes a millisecond at most, so the key due in 5 ms takes several. The cap of
  // 50 makes a lost key fail the test instead of hanging it.
  int looks = 0;
  while (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ASSERT_LT(++looks, 50);
  EXPECT_EQ(msg.message, UINT{WM_KEYDOWN});
  EXPECT_EQ(msg.wParam, WPARAM{'A'});
}

TEST_F(QueueTest, GetMessageWaitsForScriptedInput) {
  display_->Click(Native(hwnd_), 30, 60, wevo::display::MouseButton::kLeft, 0, 500);
  std::uint64_t before = display_->Now();
  MSG msg;
  // Other messages may come ahead of the button press, so they are read and dropped.
  do {
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
  } while (msg.message != WM_LBUTTONDOWN);
  EXPECT_GE(display_->Now() - before, 500u);
  auto layout = *wevo::user::LayoutOf(hwnd_);
  // The click is given in native content coordinates, which include the menu bar and client edge,
  // while lParam counts from the client corner. With a 2-pixel edge and a 19-pixel bar, (30, 60)
  // arrives as (28, 39).
  EXPECT_EQ(GET_X_LPARAM(msg.lParam), 30 - layout.client.left);
  EXPECT_EQ(GET_Y_LPARAM(msg.lParam), 60 - layout.client.top);
}

TEST_F(QueueTest, ClicksOnTheMenuBarAreNonClientAndOpenTheMenuLoop) {
  // The system commands that open the menu loop, and the loops that ran (each closed by the
  // Escapes that wait behind the input that opened it).
  auto commands = [&] {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    // The low four bits of a WM_SYSCOMMAND wParam belong to the system, so they are masked off
    // before comparing.
    for (const auto& r : received_) {
      if (r.message == WM_SYSCOMMAND) out.push_back({r.wParam & 0xFFF0, r.lParam});
    }
    return out;
  };
  // Row 5 of the content lies in the menu bar. The Escapes must be scripted before Drain, because
  // the menu loop runs inside a dispatch and Drain cannot return until it ends.
  display_->Click(Native(hwnd_), 10, 5);
  display_->KeyPress(Native(hwnd_), Key::kEscape);
  display_->KeyPress(Native(hwnd_), Key::kEscape);
  Drain();
  auto downs = MessagesOf(WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  for (const auto& r : received_) {
    if (r.message == WM_NCLBUTTONDOWN) {
      EXPECT_EQ(r.wParam, WPARAM{HTMENU});
    }
  }
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].first, WPARAM{SC_MOUSEMENU});
  EXPECT_EQ(MessagesOf(WM_EXITMENULOOP, WM_EXITMENULOOP).size(), 1u);
  // Alt+G: a system key, its character, and the menu loop with the mnemonic.
  display_->KeyPress(Native(hwnd_), Key::kG, kModAlt);
  display_->KeyPress(Native(hwnd_), Key::kEscape);
  display_->KeyPress(Native(hwnd_), Key::kEscape);
  Drain();
  // The record is not cleared between the two halves, so the counts here include the click's
  // command and loop.
  ASSERT_EQ(commands().size(), 2u);
  EXPECT_EQ(commands()[1].first, WPARAM{SC_KEYMENU});
  EXPECT_EQ(commands()[1].second, LPARAM{'g'});
  EXPECT_EQ(MessagesOf(WM_SYSCHAR, WM_SYSCHAR).size(), 1u);
  EXPECT_EQ(MessagesOf(WM_EXITMENULOOP, WM_EXITMENULOOP).size(), 2u);
}

// One way of asking a window to close. The act only scripts the request; the messages follow when
// the test drains the queue.
struct CloseCase {
  const char* name;
  std::function<void(wevo::display::HeadlessDisplay&, wevo::display::WindowId)> act;
};

TEST_F(QueueTest, AltF4AndTheWindowManagersCloseReachWmCloseAndDestroy) {
  const CloseCase cases[] = {
      {"Alt+F4 as keys", [](auto& d, auto id) { d.AltF4(id); }},
      {"the window manager's close", [](auto& d, auto id) { d.RequestClose(id); }},
  };
  for (const auto& c : cases) {
    // The case before this one destroyed the window, so the next needs its own.
    if (!IsWindow(hwnd_)) {
      hwnd_ = MakeFrame();
      ShowWindow(hwnd_, SW_SHOW);
    }
    received_.clear();
    c.act(*display_, Native(hwnd_));
    Drain();
    EXPECT_FALSE(IsWindow(hwnd_)) << c.name;
    auto closes = MessagesOf(WM_CLOSE, WM_CLOSE);
    EXPECT_EQ(closes.size(), 1u) << c.name;
    bool saw_sc_close = false;
    for (const auto& r : received_) {
      if (r.message == WM_SYSCOMMAND && (r.wParam & 0xFFF0) == SC_CLOSE) saw_sc_close = true;
    }
    EXPECT_TRUE(saw_sc_close) << c.name;
  }
}

TEST_F(QueueTest, F1AsksForHelp) {
  display_->KeyPress(Native(hwnd_), Key::kF1);
  Drain();
  EXPECT_EQ(MessagesOf(WM_HELP, WM_HELP).size(), 1u);
}

TEST_F(QueueTest, AnExposeRepaintsTheWindow) {
  // This rectangle lies wholly inside the client, below the menu bar, so only WM_PAINT is due.
  display_->Expose(Native(hwnd_), wevo::Rect{10, 30, 50, 60});
  Drain();
  EXPECT_EQ(MessagesOf(WM_PAINT, WM_PAINT).size(), 1u);
  display_->Expose(Native(hwnd_));
  Drain();
  EXPECT_EQ(MessagesOf(WM_PAINT, WM_PAINT).size(), 2u);
  EXPECT_EQ(MessagesOf(WM_NCPAINT, WM_NCPAINT).size(), 1u)
      << "only the expose of the whole content reached the frame";
}

// A window that paints all of its client from an 8-bit picture and erases nothing: after an
// expose its repaint puts back the very pixels that were there, and the display, which lost
// them, still gets them.
TEST_F(QueueTest, AnExposedAreaIsPresentedAgainEvenWhenItsRepaintChangesNothing) {
  // The colour table must follow the header directly, as CreateDIBSection reads it through the
  // BITMAPINFO pointer. An 8-bit picture takes 256 entries.
  struct {
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 320, 320, 1, 8, BI_RGB};
    RGBQUAD colors[256]{};
  } info;
  // RGBQUAD stores blue first, so these bytes show as 0x102030.
  info.colors[3] = RGBQUAD{0x30, 0x20, 0x10, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                     DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(picture, nullptr);
  // Rows are padded to four bytes. 320 is a multiple of four, so the picture is exactly 320 * 320
  // bytes.
  std::memset(bits, 3, 320 * 320);
  // Returning true ends the message with *result as its answer; false leaves it to the usual
  // handling.
  handler_ = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message == WM_ERASEBKGND) {
      *result = 1;
      return true;
    }
    if (message != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, picture);
    BitBlt(dc, 0, 0, 320, 320, mem, 0, 0, SRCCOPY);
    // The picture must be out of the memory DC before it can be deleted at the end.
    SelectObject(mem, old);
    DeleteDC(mem);
    EndPaint(hwnd, &ps);
    *result = 0;
    return true;
  };
  InvalidateRect(hwnd_, nullptr, FALSE);
  Drain();
  const auto layout = *wevo::user::LayoutOf(hwnd_);
  const int x = layout.client.left + 40, y = layout.client.top + 40;
  ASSERT_EQ(State(hwnd_).Pixel(x, y), 0x102030u);

  display_->Expose(Native(hwnd_), wevo::Rect{x - 5, y - 5, x + 5, y + 5});
  Drain();
  EXPECT_EQ(State(hwnd_).Pixel(x, y), 0x102030u) << "after an expose of part of it";
  display_->Expose(Native(hwnd_));
  Drain();
  EXPECT_EQ(State(hwnd_).Pixel(x, y), 0x102030u) << "after an expose of all of it";
  // The handler holds this test's locals by reference, and TearDown still sends messages when it
  // destroys the window, so it must go first.
  handler_ = nullptr;
  DeleteObject(picture);
}

TEST_F(QueueTest, WhatAClientDcDrawsIsPresentedBeforeTheQueueIsNextExamined) {
  HDC dc = GetDC(hwnd_);
  RECT r{0, 0, 8, 8};
  FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
  ReleaseDC(hwnd_, dc);
  auto layout = *wevo::user::LayoutOf(hwnd_);
  // Taken before the peek, since the peek is what presents the drawing.
  std::uint64_t presents = State(hwnd_).presents;
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(State(hwnd_).Pixel(layout.client.left + 3, layout.client.top + 3), 0x000080u);
  EXPECT_EQ(State(hwnd_).presents, presents + 1);
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(State(hwnd_).presents, presents + 1) << "nothing new, nothing presented";
}

TEST_F(QueueTest, BadArgumentsAreRefused) {
  EXPECT_FALSE(PeekMessage(nullptr, nullptr, 0, 0, PM_REMOVE));
  // -1 marks an error and keeps it apart from 0, which means quit.
  EXPECT_EQ(GetMessage(nullptr, nullptr, 0, 0), -1);
  MSG msg;
  EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(std::uintptr_t{99}), 0, 0), -1);
  // No filtering: a window or a range of messages is refused, not half obeyed.
  PostMessage(hwnd_, WM_USER, 0, 0);
  EXPECT_FALSE(PeekMessage(&msg, hwnd_, 0, 0, PM_NOREMOVE));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
  EXPECT_EQ(GetMessage(&msg, nullptr, WM_USER, WM_USER), -1);
  // The refused calls must have left the posted message in place.
  EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT{WM_USER});
  EXPECT_EQ(DispatchMessage(nullptr), 0);
  EXPECT_FALSE(TranslateMessage(nullptr));
  // Key codes outside the 256-entry key table read as not pressed.
  EXPECT_EQ(GetKeyState(-3), 0);
  EXPECT_EQ(GetKeyState(4000), 0);
}

}  // namespace
