// The class library's windows on the headless display: frames, command enabling and routing,
// the close path, idle processing and the message pump.
#include <gtest/gtest.h>

#include "display/headless.h"
#include "framework.h"
#include "framework/run.h"
#include "gdi/surface.h"
#include "test_resources.h"
#include "user/testing.h"

namespace {

constexpr UINT kRun = 100;
constexpr UINT kOther = 200;
constexpr UINT kNone = 300;

// Counts the CTestFrame objects that exist. Frames delete themselves along with their window, so a
// test cannot look at the object afterwards and checks this number instead.
int g_frames_alive = 0;

class CTestFrame : public CFrameWnd {
 public:
  CTestFrame() { ++g_frames_alive; }
  ~CTestFrame() override { --g_frames_alive; }

  int m_nRuns = 0;
  int m_nPaints = 0;
  BOOL m_bAllow = TRUE;

  void OnRun() { ++m_nRuns; }
  void OnOther() {}
  void OnUpdateRun(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bAllow); }
  void OnPaint() {
    ++m_nPaints;
    // Constructing the CPaintDC begins the paint and validates the window. Without it the window
    // would stay invalid and WM_PAINT would keep coming.
    CPaintDC dc(this);
  }

  DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
  ON_WM_PAINT()
  ON_COMMAND(kRun, OnRun)
  ON_COMMAND(kOther, OnOther)
  ON_UPDATE_COMMAND_UI(kRun, OnUpdateRun)
END_MESSAGE_MAP()
// clang-format on

class CTestApp : public CWinApp {
 public:
  int m_nHelp = 0;
  UINT m_nHelpCommand = 0;
  // Records the request instead of opening any help, so a test can see how often it was called and
  // with which command.
  void WinHelp(DWORD_PTR, UINT nCmd) override {
    ++m_nHelp;
    m_nHelpCommand = nCmd;
  }
  DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
  ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()
// clang-format on

class FrameworkWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_shared<wevo::display::HeadlessDisplay>();
    wevo::user::Start(display_);
    g_frames_alive = 0;
  }
  // Temporary menu wrappers go first, while the user layer is still running. The counts then hold
  // each test to leaving no frame, window, menu or device context behind, so each one has to
  // destroy the windows it made.
  void TearDown() override {
    CMenu::DeleteTempMap();
    wevo::user::Stop();
    EXPECT_EQ(g_frames_alive, 0);
    EXPECT_EQ(wevo::user::LiveWindowCount(), 0u);
    EXPECT_EQ(wevo::user::LiveMenuCount(), 0u);
    EXPECT_EQ(wevo::gdi::LiveObjectCount(wevo::gdi::ObjectKind::kDc), 0);
  }

  // Gives back a frame that lives on the heap and deletes itself when its window is destroyed.
  // Callers finish with DestroyWindow and never with delete, and must not touch the pointer after
  // that. A menu passed in goes with the window.
  CTestFrame* MakeFrame(HMENU menu = nullptr) {
    auto* frame = new CTestFrame;
    // A class brush may be a system colour number plus one in place of a handle; the one is added
    // so that colour 0 does not look like a null brush.
    LPCTSTR cls =
        AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                            reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1)));
    EXPECT_TRUE(frame->CreateEx(0, cls, "Frame", WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu));
    return frame;
  }

  // Builds one item for each way a command can be handled: kRun has a handler and an update
  // handler in the frame, kOther only a handler, kNone nothing, and ID_APP_EXIT a handler in the
  // application. The popup belongs to the bar once appended, so destroying the bar is enough.
  HMENU CommandMenu() {
    HMENU bar = ::CreateMenu();
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenu(popup, MF_STRING, kRun, "Run");
    ::AppendMenu(popup, MF_STRING, kOther, "Other");
    ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(popup, MF_STRING, kNone, "None");
    ::AppendMenu(popup, MF_STRING, ID_APP_EXIT, "E&xit");
    ::AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Test");
    return bar;
  }

  std::shared_ptr<wevo::display::HeadlessDisplay> display_;
  CTestApp app_;
};

TEST_F(FrameworkWindowTest, CreateAddsTheClientEdgeAndUsesTheDefaultRectangle) {
  CTestFrame* frame = MakeFrame();
  EXPECT_EQ(CWnd::FromHandlePermanent(frame->m_hWnd), frame);
  EXPECT_TRUE(frame->GetExStyle() & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(frame->GetStyle() & WS_CAPTION);
  // Both rectangles start out equal, so the frame and caption cancel out in the subtraction. What
  // remains is the client edge, 2 pixels on the left and 2 on the right, which makes 4.
  RECT client{0, 0, 320, 320};
  frame->CalcWindowRect(&client, CWnd::adjustOutside);
  RECT border{0, 0, 320, 320};
  frame->CalcWindowRect(&border, CWnd::adjustBorder);
  EXPECT_EQ((client.right - client.left) - (border.right - border.left),
            2 * 2)
      << "adjustOutside counts the client edge, adjustBorder does not";
  EXPECT_EQ(CFrameWnd::rectDefault.left, CW_USEDEFAULT);
  frame->DestroyWindow();  // deletes the frame
  EXPECT_EQ(g_frames_alive, 0);
}

TEST_F(FrameworkWindowTest, InitMenuPopupRunsUpdateHandlersAndDisablesCommandsWithoutHandlers) {
  CTestFrame* frame = MakeFrame(CommandMenu());
  HMENU popup = ::GetSubMenu(::GetMenu(frame->m_hWnd), 0);
  // The run column follows allow, and the none column follows auto_enable. The other and exit
  // columns stay enabled throughout, because a command handler is found for them in the frame or
  // in the application.
  struct Case {
    BOOL allow, auto_enable;
    UINT run, other, none, exit;
  } cases[] = {
      {TRUE, TRUE, MF_ENABLED, MF_ENABLED, MF_GRAYED | MF_DISABLED, MF_ENABLED},
      {FALSE, TRUE, MF_GRAYED | MF_DISABLED, MF_ENABLED, MF_GRAYED | MF_DISABLED, MF_ENABLED},
      {TRUE, FALSE, MF_ENABLED, MF_ENABLED, MF_ENABLED, MF_ENABLED},
  };
  for (const auto& c : cases) {
    frame->m_bAllow = c.allow;
    frame->m_bAutoMenuEnable = c.auto_enable;
    ::EnableMenuItem(popup, kNone, MF_BYCOMMAND | MF_ENABLED);
    // Sent directly, as if the popup at position 0 were about to open; the FALSE says that it is
    // not the system menu.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(0, FALSE));
    EXPECT_EQ(::GetMenuState(popup, kRun, MF_BYCOMMAND), c.run);
    EXPECT_EQ(::GetMenuState(popup, kOther, MF_BYCOMMAND), c.other);
    EXPECT_EQ(::GetMenuState(popup, kNone, MF_BYCOMMAND), c.none);
    EXPECT_EQ(::GetMenuState(popup, ID_APP_EXIT, MF_BYCOMMAND), c.exit)
        << "Exit has the application's handler";
  }
  EXPECT_EQ(frame->m_nRuns, 0);
  frame->DestroyWindow();
}

TEST_F(FrameworkWindowTest, ADisabledCommandIsDroppedEvenWhenAlreadyQueued) {
  CTestFrame* frame = MakeFrame(CommandMenu());
  // Both commands are queued while kRun is still allowed. The first is dispatched in that state,
  // and the second only after m_bAllow is cleared, so the check has to happen at dispatch and not
  // at posting.
  frame->PostMessage(WM_COMMAND, kRun);
  frame->PostMessage(WM_COMMAND, kRun);
  MSG msg;
  ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  ::DispatchMessage(&msg);
  EXPECT_EQ(frame->m_nRuns, 1);
  frame->m_bAllow = FALSE;
  ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(::DispatchMessage(&msg), 1) << "a dropped command counts as handled";
  EXPECT_EQ(frame->m_nRuns, 1);
  frame->DestroyWindow();
}

TEST_F(FrameworkWindowTest, ExitClosesTheMainWindowDeletesTheFrameAndPostsQuitZero) {
  CTestFrame* frame = MakeFrame(CommandMenu());
  app_.m_pMainWnd = frame;
  // Copied now, because the frame object is gone by the time SendMessage returns.
  HWND hwnd = frame->m_hWnd;
  frame->ShowWindow(SW_SHOW);
  frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(g_frames_alive, 0) << "PostNcDestroy deleted the frame";
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  // PumpMessage returns false when it takes WM_QUIT from the queue; the message stays in m_msgCur,
  // where wParam is the exit code.
  EXPECT_FALSE(app_.PumpMessage()) << "the quit message";
  EXPECT_EQ(app_.m_msgCur.wParam, 0u);
}

TEST_F(FrameworkWindowTest, F1ReachesTheApplicationsHelp) {
  CTestFrame* frame = MakeFrame();
  app_.m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOW);
  // The key enters at the display, so the whole path from there to the application's handler is
  // exercised.
  display_->KeyPress(display_->Windows().back(), wevo::display::Key::kF1);
  MSG msg;
  // Peeking without removing leaves each message for PumpMessage to fetch, and keeps it from
  // waiting on an empty queue. WM_PAINT comes after posted messages and input, so the key has been
  // dealt with once it shows up.
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_PAINT)
    app_.PumpMessage();
  EXPECT_EQ(app_.m_nHelp, 1) << "WM_HELP, then ID_HELP to the main window, then CWinApp::OnHelp";
  EXPECT_EQ(app_.m_nHelpCommand, UINT{HELP_INDEX});
  frame->DestroyWindow();
}

TEST_F(FrameworkWindowTest, IdleCountZeroUpdatesAndCountOneFreesTemporaries) {
  CTestFrame* frame = MakeFrame();
  app_.m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOW);
  // Made through the plain API, so no CWnd object is permanently tied to it.
  HWND loose = ::CreateWindowEx(0, AfxRegisterWndClass(0), "loose", WS_POPUP, 0, 0, 5, 5, nullptr,
                                nullptr, nullptr, nullptr);
  CDC* dc = CDC::FromHandle(::GetDC(loose));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(CDC::FromHandle(dc->m_hDC), dc) << "one temporary per handle";
  // True asks for another idle call. The count of 0 must leave temporary wrappers alone; they go
  // at count 1, which returns false as nothing is left to do.
  EXPECT_TRUE(app_.OnIdle(0));
  EXPECT_EQ(wevo::framework::TemporaryDcCount(), 1);
  // Kept because OnIdle(1) frees the wrapper that dc points to, while the device context itself
  // still has to be released.
  HDC hdc = dc->m_hDC;
  EXPECT_FALSE(app_.OnIdle(1));
  EXPECT_EQ(wevo::framework::TemporaryDcCount(), 0);
  EXPECT_TRUE(::IsWindow(loose)) << "freeing a wrapper leaves its window";
  EXPECT_EQ(CWnd::FromHandlePermanent(loose), nullptr);
  EXPECT_EQ(::ReleaseDC(loose, hdc), 1) << "freeing the DC's wrapper left the DC to release";
  ::DestroyWindow(loose);
  frame->DestroyWindow();
}

TEST_F(FrameworkWindowTest, AFrameWhoseWindowCannotBeMadeIsNotDeletedByCreate) {
  auto* frame = new CTestFrame;
  EXPECT_FALSE(frame->Create("NoSuchClass", "x", WS_SYSMENU));
  EXPECT_EQ(g_frames_alive, 1) << "the caller still owns it";
  // The class is valid this time and the missing menu resource makes Create fail; the frame must
  // survive this as well.
  EXPECT_FALSE(frame->Create(AfxRegisterWndClass(0), "x", WS_SYSMENU, CFrameWnd::rectDefault,
                             nullptr, "NOSUCHMENU"));
  EXPECT_EQ(g_frames_alive, 1);
  // The message loop ends at once with a failure when the main frame has no window.
  app_.m_pMainWnd = frame;
  // Run also deletes the frame that has no window and clears m_pMainWnd, so the test does not free
  // it.
  EXPECT_EQ(app_.Run(), 1);
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  EXPECT_EQ(g_frames_alive, 0);
}

TEST_F(FrameworkWindowTest, AfxRegisterWndClassGivesTheSameNameForTheSameParameters) {
  HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
  auto brush = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
  // Held as strings so that the comparisons below look at the text of the names and not at
  // pointers.
  std::string first = AfxRegisterWndClass(0, arrow, brush, nullptr);
  std::string again = AfxRegisterWndClass(0, arrow, brush, nullptr);
  std::string other = AfxRegisterWndClass(CS_DBLCLKS, arrow, brush, nullptr);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  WNDCLASS wc{};
  ASSERT_TRUE(::GetClassInfo(nullptr, first.c_str(), &wc));
  EXPECT_EQ(wc.hCursor, arrow);
  EXPECT_EQ(wc.hbrBackground, brush);
  EXPECT_EQ(wc.style, 0u);
}

}  // namespace

namespace {

// Posts its quit message before the message loop starts and leaves its frame open, so the cleanup
// falls to RunApplication.
class CLeaveOpenApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    auto* frame = new CTestFrame;
    frame->Create(nullptr, "left open", WS_SYSMENU);
    m_pMainWnd = frame;
    AfxPostQuitMessage(3);
    return TRUE;
  }
};

// Does without the fixture, because RunApplication starts and stops the user layer itself. That is
// also why the frame count is reset by hand here.
TEST(RunApplicationTest, AWindowLeftOpenIsDestroyedAndItsFrameDeletedAtTheEnd) {
  g_frames_alive = 0;
  CLeaveOpenApp app;
  wevo::framework::RunOptions options;
  options.display = std::make_shared<wevo::display::HeadlessDisplay>();
  EXPECT_EQ(wevo::framework::RunApplication(app, options), 3) << "the quit message's code";
  EXPECT_EQ(g_frames_alive, 0);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(wevo::user::LiveWindowCount(), 0u);
  EXPECT_FALSE(wevo::user::Started());
}

}  // namespace
