// The modal menu loop on a frame of the tests' own: it paints a pattern (so that a repaint that
// misses a pixel shows), counts the commands and messages it gets, and can run a paced scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "resource.h"

namespace menus_test {
namespace {

using wevo::display::kModAlt;
using wevo::display::MouseButton;

constexpr UINT kPing = WM_USER + 1;
// Raised by PacedWait when the quit message arrives and recognised by Scene, which rethrows any
// other code.
constexpr DWORD kQuitSignal = 0x60000001;

// What happened, in order, across the frame's life (the frame is deleted when it closes).
std::vector<std::string> g_events;
// These stamps come from GetTickCount and are compared with the display's Now() in the scene test,
// so both have to run on the same clock.
std::vector<DWORD> g_frame_times;  // the scene's frames
std::vector<DWORD> g_idle_times;   // the application's idle calls

// Pumps messages and idles until at least ms ticks have passed. The body runs before the first
// check, so even a wait of 0 handles what is queued. It runs inside a command handler, nested in
// the application's own loop.
void PacedWait(DWORD ms) {
  // The elapsed time is an unsigned difference and so survives the wrap of the tick count: from
  // 0xFFFFFFF0 to 0x00000010 it gives 32.
  DWORD start = GetTickCount();
  do {
    MSG msg;
    // The message is only peeked at, because PumpMessage fetches and dispatches it itself;
    // removing it here would lose it.
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!AfxGetApp()->PumpMessage()) {
        // PumpMessage returns FALSE on WM_QUIT. The exception unwinds the nested calls at once,
        // since the frame whose handler is running may already be deleted.
        RaiseException(kQuitSignal, EXCEPTION_NONCONTINUABLE, 0, nullptr);
      }
    }
    LONG count = 0;
    // OnIdle is called with a rising count until it returns FALSE, which means that no idle work
    // is left.
    while (AfxGetApp()->OnIdle(count++)) {
    }
  } while (GetTickCount() - start < ms);
}

class CPatternFrame : public CFrameWnd {
 public:
  CPatternFrame() {
    // The frame's size is the difference of the corners, so adding to CW_USEDEFAULT asks for 330 ×
    // 260 at a default position.
    RECT rect = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 330, CW_USEDEFAULT + 260};
    Create(nullptr, "Pattern", WS_SYSMENU, rect, nullptr, "MAINMENU");
  }

  // Disables both move commands through OnUpdateMove. Scene sets it while it runs, and a test may
  // set it directly.
  BOOL m_bBusy = FALSE;
  BOOL m_bScene = FALSE;  // Free Move runs a paced scene
  int m_nPaints = 0;

 protected:
  void OnPaint() {
    // Constructed before the early returns below, so that the update region is validated even when
    // nothing is drawn; otherwise WM_PAINT would keep coming back.
    CPaintDC dc(this);
    ++m_nPaints;
    // Blocks of 7 × 6 pixels in five colours, drawn into a 32-bit picture (rows bottom-up,
    // pixels 0x00RRGGBB) and copied to the window.
    static const std::uint32_t colours[] = {0xC82828, 0x28A03C, 0x1E3CC8, 0xE6C828, 0x781E8C};
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, client.bottom, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP picture = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (picture == nullptr) return;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < client.bottom; ++y) {
      // The positive height makes the rows bottom-up, so y 0 goes to the last stored row. Pixels
      // of 32 bits need no padding, which makes the stride exactly client.right.
      std::uint32_t* row = pixels + std::ptrdiff_t{client.bottom - 1 - y} * client.right;
      // For x 7 and y 6 the index is (1 + 2 × 1) % 5 = 3. Neighbouring blocks differ both across
      // and down, so a shifted or missing piece shows up in a pixel comparison.
      for (int x = 0; x < client.right; ++x) row[x] = colours[(x / 7 + 2 * (y / 6)) % 5];
    }
    HDC mem = ::CreateCompatibleDC(dc);
    // The DC's original bitmap is kept, because the picture must be selected out again before it
    // can be deleted.
    HGDIOBJ old = ::SelectObject(mem, picture);
    ::BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::DeleteObject(picture);
  }
  // The event is recorded before the scene starts. With m_bScene set, the handler does not return
  // until the scene has ended, and messages are dispatched within it.
  void OnFreeMove() {
    g_events.push_back("Free Move");
    if (m_bScene) Scene();
  }
  void OnAgainstMove() { g_events.push_back("Against Move"); }
  // Runs when the drop-down is about to show and again when a command arrives, so a command
  // disabled in between is not carried out.
  void OnUpdateMove(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy); }
  void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    g_events.push_back("WM_INITMENUPOPUP");
    // The base class runs the update handlers for the items of the drop-down; without this call
    // they would not be greyed while the frame is busy.
    CFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
  }
  LRESULT OnEnterMenuLoop(WPARAM, LPARAM) {
    g_events.push_back("WM_ENTERMENULOOP");
    return 0;
  }
  LRESULT OnInitMenu(WPARAM, LPARAM) {
    g_events.push_back("WM_INITMENU");
    return 0;
  }
  LRESULT OnExitMenuLoop(WPARAM, LPARAM) {
    g_events.push_back("WM_EXITMENULOOP");
    return 0;
  }
  LRESULT OnPing(WPARAM, LPARAM) {
    g_events.push_back("ping");
    return 0;
  }
  // Counts only clicks that reach the window. A click that the menu loop uses up must not appear
  // here.
  LRESULT OnLButtonDown(WPARAM, LPARAM) {
    g_events.push_back("click");
    return 0;
  }

  // 2000 paced frames, as a scene runs, guarded against the quit signal.
  void Scene() {
    m_bBusy = TRUE;
    try {
      for (int frame = 0; frame < 2000; ++frame) {
        g_frame_times.push_back(GetTickCount());
        // 2000 frames of at least 20 ms last 40 seconds or more, far beyond the test's script, so
        // the scene ends through Exit and not by running out.
        PacedWait(20);
      }
    } catch (const wevo::kernel::StructuredException& e) {
      // PumpMessage has already taken WM_QUIT off the queue, so it is posted again below for the
      // application's main loop to see.
      if (e.code() != kQuitSignal) throw;
      ::PostQuitMessage(0);  // the frame is gone: touch nothing of it
      return;
    }
    m_bBusy = FALSE;
  }

  DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CPatternFrame, CFrameWnd)
  ON_WM_PAINT()
  ON_WM_INITMENUPOPUP()
  ON_COMMAND(ID_GO_FREEMOVE, OnFreeMove)
  ON_COMMAND(ID_GO_AGAINSTMOVE, OnAgainstMove)
  ON_UPDATE_COMMAND_UI(ID_GO_FREEMOVE, OnUpdateMove)
  ON_UPDATE_COMMAND_UI(ID_GO_AGAINSTMOVE, OnUpdateMove)
  ON_MESSAGE(WM_ENTERMENULOOP, OnEnterMenuLoop)
  ON_MESSAGE(WM_INITMENU, OnInitMenu)
  ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
  ON_MESSAGE(kPing, OnPing)
  ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
END_MESSAGE_MAP()
// clang-format on

class CPatternApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    auto* frame = new CPatternFrame;
    // Frame() and the fixture's Hwnd() find the window through this pointer, so it is set before
    // anything is shown.
    m_pMainWnd = frame;
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    return TRUE;
  }
  BOOL OnIdle(LONG lCount) override {
    // Stamped before the base class works, so each idle call is recorded whatever it returns.
    g_idle_times.push_back(GetTickCount());
    return CWinApp::OnIdle(lCount);
  }
};

class MenuLoopTest : public MenuFixture {
 public:
  void SetUp() override {
    // The records are globals that outlive the frame and the test, so each test starts by emptying
    // them.
    g_events.clear();
    g_frame_times.clear();
    g_idle_times.clear();
  }
  // Valid only while the window exists, which means inside the steps and not after Run has
  // returned.
  static CPatternFrame* Frame() { return static_cast<CPatternFrame*>(AfxGetMainWnd()); }
  static int Count(const std::string& event) {
    return static_cast<int>(std::count(g_events.begin(), g_events.end(), event));
  }

  CPatternApp app_;
};

struct WayOut {
  const char* name;
  // Such a gesture needs no separate step to open the menu, so its script has two steps where the
  // others have three.
  bool opens_itself;  // the gesture opens the menu too
  std::function<void(MenuLoopTest&)> act;
};

TEST_F(MenuLoopTest, TheMenuClosesWithoutACommandInEveryWayOutAndThePatternComesBack) {
  const WayOut ways[] = {
      {"Esc, Esc", false,
       [](MenuLoopTest& t) {
         t.Press(Key::kEscape);
         t.Press(Key::kEscape);
       }},
      {"a click in the client", false,
       [](MenuLoopTest& t) {
         t.ClickAt(RECT{240, 180, 250, 190});
       }},
      {"a click on the open title", false, [](MenuLoopTest& t) { t.ClickAt(Title()); }},
      {"Alt", false, [](MenuLoopTest& t) { t.Press(Key::kAlt); }},
      {"F10", false, [](MenuLoopTest& t) { t.Press(Key::kF10); }},
      {"the window loses the focus", false, [](MenuLoopTest& t) { t.D().Focus(t.Win(), false); }},
      {"press on Go, drag away, release", true,
       [](MenuLoopTest& t) {
         // The button goes down on the title and comes up over the client area, with no item under
         // it, so nothing is chosen. The delays of 10 and 20 keep the move ahead of the release.
         POINT go = Centre(Title());
         t.D().MouseButtonDown(t.Win(), go.x, go.y, MouseButton::kLeft);
         t.D().MouseMove(t.Win(), 250, 200, wevo::display::kButtonLeft, 10);
         t.D().MouseButtonUp(t.Win(), 250, 200, MouseButton::kLeft, 20);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // SetUp runs once for the whole test, but each way out runs the program anew, so the counts
    // have to start again here.
    g_events.clear();
    std::vector<std::uint32_t> before;
    std::vector<Step> steps;
    steps.push_back([&] {
      // Copied while no menu is showing. The last step compares every pixel with this picture,
      // which catches any part the closing menu failed to restore.
      before = Shown().pixels;
      if (way.opens_itself) {
        way.act(*this);
      } else {
        ClickAt(Title());
      }
    });
    if (!way.opens_itself) {
      steps.push_back([&] {
        // A failed ASSERT leaves only this step. Run then finds nothing scripted and closes the
        // window, so the program still ends.
        ASSERT_TRUE(Open());
        way.act(*this);
      });
    }
    steps.push_back([&] {
      EXPECT_FALSE(Tracking());
      ExpectContentIs(before, "after the menu closed");
      D().RequestClose(Win());
    });
    EXPECT_EQ(Run(app_, std::move(steps)), 0);
    EXPECT_EQ(Count("Free Move") + Count("Against Move"), 0);
    EXPECT_EQ(Count("click"), 0) << "the click that closes the menu is the menu's";
    EXPECT_EQ(Count("WM_EXITMENULOOP"), 1);
    ExpectNothingLeft();
  }
}

TEST_F(MenuLoopTest, ArrowsHomeEndAndTheMouseMoveTheHighlight) {
  struct Move {
    const char* name;
    std::function<void(MenuLoopTest&)> act;
    int highlighted;
  };
  // The moves form a chain, each starting from the highlight the previous one left, so their order
  // matters. A value of -1 means that the menu is open with nothing highlighted.
  const Move moves[] = {
      {"Alt+G", [](MenuLoopTest& t) { t.Press(Key::kG, kModAlt); }, kFreeMove},
      {"Down", [](MenuLoopTest& t) { t.Press(Key::kDown); }, kAgainstMove},
      {"Down past the separator", [](MenuLoopTest& t) { t.Press(Key::kDown); }, kExit},
      {"Down from the last", [](MenuLoopTest& t) { t.Press(Key::kDown); }, kFreeMove},
      {"Up from the first", [](MenuLoopTest& t) { t.Press(Key::kUp); }, kExit},
      {"Home", [](MenuLoopTest& t) { t.Press(Key::kHome); }, kFreeMove},
      {"End", [](MenuLoopTest& t) { t.Press(Key::kEnd); }, kExit},
      {"hover on Against Move",
       [](MenuLoopTest& t) {
         POINT p = Centre(Item(kAgainstMove));
         t.D().MouseMove(t.Win(), p.x, p.y);
       },
       kAgainstMove},
      {"hover on the separator",
       [](MenuLoopTest& t) {
         POINT p = Centre(Item(kSeparator));
         t.D().MouseMove(t.Win(), p.x, p.y);
       },
       -1},
      {"hover on Free Move",
       [](MenuLoopTest& t) { t.D().MouseMove(t.Win(), 20, Centre(Item(kFreeMove)).y); }, kFreeMove},
      {"hover outside", [](MenuLoopTest& t) { t.D().MouseMove(t.Win(), 250, 200); }, -1},
      {"Up with nothing highlighted", [](MenuLoopTest& t) { t.Press(Key::kUp); }, kExit},
  };
  std::vector<Step> steps;
  for (std::size_t i = 0; i < std::size(moves); ++i) {
    // The steps run after this loop has finished, so i is captured by value, while the table is
    // shared by reference.
    steps.push_back([&, i] {
      // A move takes effect only after its step returns, so step i checks the result of move i - 1
      // and then makes move i. The step added after the loop checks the last one.
      if (i > 0) {
        SCOPED_TRACE(moves[i - 1].name);
        ASSERT_TRUE(Open());
        EXPECT_EQ(Highlighted(), moves[i - 1].highlighted);
        // The separator is left out because it has no text to inspect. When the expected highlight
        // is -1, all three items have to look enabled.
        for (int item : {kFreeMove, kAgainstMove, kExit}) {
          if (item == moves[i - 1].highlighted) {
            ExpectHighlighted(Item(item), "the highlighted item");
          } else {
            ExpectEnabled(Item(item), "another item");
          }
        }
      }
      moves[i].act(*this);
    });
  }
  steps.push_back([&] {
    EXPECT_EQ(Highlighted(), kExit);
    D().RequestClose(Win());
  });
  EXPECT_EQ(Run(app_, std::move(steps)), 0);
  ExpectNothingLeft();
}

TEST_F(MenuLoopTest, TheChoiceIsPostedAfterTheLoopAndDroppedWhenTheCommandIsDisabledByThen) {
  int code = Run(
      app_,
      {
          [&] {
            Press(Key::kG, kModAlt);
            Press(Key::kReturn);
          },
          [&] {
            // The command comes after WM_EXITMENULOOP: the choice is carried out once the loop has
            // ended, not from inside it.
            const std::vector<std::string> expected = {"WM_ENTERMENULOOP", "WM_INITMENU",
                                                       "WM_INITMENUPOPUP", "WM_EXITMENULOOP",
                                                       "Free Move"};
            EXPECT_EQ(g_events, expected);
            g_events.clear();
            ClickAt(Title());
          },
          [&] {
            // The drop-down shows Free Move enabled; the frame turns busy before the click.
            ASSERT_TRUE(Open());
            ExpectEnabled(Item(kFreeMove), "Free Move");
            // The update handlers have already run for this drop-down, so the item stays drawn as
            // enabled and can still be clicked.
            Frame()->m_bBusy = TRUE;
            ClickAt(Item(kFreeMove));
          },
          [&] {
            EXPECT_FALSE(Tracking());
            EXPECT_EQ(Count("Free Move"), 0) << "a disabled command was carried out";
            // Queued as the menu queues it: dropped while disabled, carried out once enabled.
            Frame()->PostMessage(WM_COMMAND, ID_GO_AGAINSTMOVE);
            // Posting a message scripts no input, and Run closes the window after a step that
            // leaves nothing pending. This harmless event keeps the program alive until the next
            // step.
            D().ScheduleIn(1, wevo::display::Event{wevo::display::EventType::kFocusGained, Win()});
          },
          [&] {
            EXPECT_EQ(Count("Against Move"), 0);
            Frame()->m_bBusy = FALSE;
            Frame()->PostMessage(WM_COMMAND, ID_GO_AGAINSTMOVE);
            D().ScheduleIn(1, wevo::display::Event{wevo::display::EventType::kFocusGained, Win()});
          },
          [&] {
            EXPECT_EQ(Count("Against Move"), 1);
            D().RequestClose(Win());
          },
      });
  EXPECT_EQ(code, 0);
  ExpectNothingLeft();
}

TEST_F(MenuLoopTest, PostedMessagesAndPaintsRunWhileTheMenuIsOpenAndNothingElseAdvances) {
  std::uint64_t opened_at = 0;
  std::size_t idle_calls = 0;
  int paints = 0;
  int code = Run(app_, {
                           [&] { ClickAt(Title()); },
                           [&] {
                             ASSERT_TRUE(Open());
                             opened_at = D().Now();
                             idle_calls = g_idle_times.size();
                             paints = Frame()->m_nPaints;
                             Frame()->PostMessage(kPing);
                             // The expose arrives 500 ticks later and is the only scripted input,
                             // so the clock can advance by exactly that much if the loop truly
                             // waits.
                             D().Expose(Win(), std::nullopt, 500);
                           },
                           [&] {
                             // The loop waited for the expose without spinning, and ran the ping
                             // and the paint.
                             EXPECT_EQ(D().Now(), opened_at + 500);
                             EXPECT_EQ(Count("ping"), 1);
                             EXPECT_EQ(Frame()->m_nPaints, paints + 1);
                             EXPECT_EQ(g_idle_times.size(), idle_calls)
                                 << "idle processing ran inside the menu";
                             // The drop-down is still on top of the new paint.
                             ASSERT_TRUE(Open());
                             ExpectRaisedEdge(Popup().frame);
                             ExpectEnabled(Item(kFreeMove), "Free Move");
                             ExpectSeparator(Item(kSeparator));
                             // The first Esc closes the drop-down and the second leaves the menu
                             // bar, which ends the loop.
                             Press(Key::kEscape);
                             Press(Key::kEscape);
                           },
                           [&] {
                             EXPECT_FALSE(Tracking());
                             D().RequestClose(Win());
                           },
                       });
  EXPECT_EQ(code, 0);
  ExpectNothingLeft();
}

TEST_F(MenuLoopTest, AMenuHeldOpenDuringASceneFreezesItGreysGoAndExitEndsIt) {
  std::uint64_t opened_at = 0;
  std::size_t frames_before = 0;
  int code = Run(app_, {
                           [&] {
                             Frame()->m_bScene = TRUE;
                             Press(Key::kG, kModAlt);
                             Press(Key::kReturn);           // Free Move: the scene starts
                             // The delay leaves time for about 300 / 20 = 15 frames before the
                             // menu opens, well above the 5 required in the next step.
                             Press(Key::kG, kModAlt, 300);  // and the menu opens while it runs
                           },
                           [&] {
                             ASSERT_TRUE(Open());
                             EXPECT_TRUE(Frame()->m_bBusy);
                             ExpectGreyed(Item(kAgainstMove), "Against Move");
                             ExpectEnabled(Item(kExit), "Exit");
                             opened_at = D().Now();
                             frames_before = g_frame_times.size();
                             EXPECT_GT(frames_before, 5u);
                             // Held open for a second, then closed; the scene goes on; then Exit.
                             Press(Key::kEscape, 0, 1000);
                             // The delays all count from this step. The scene resumes at 1000 and
                             // the menu opens again at 1500, leaving room for about 500 / 20 = 25
                             // more frames, between the 10 and 40 checked at the end.
                             Press(Key::kEscape, 0, 1000);
                             Press(Key::kG, kModAlt, 1500);
                             Press(Key::kX, 0, 1500);
                           },
                       });
  EXPECT_EQ(code, 0);
  ExpectNothingLeft();
  auto during = [&](const std::vector<DWORD>& times) {
    // Both bounds are exclusive, since a frame or an idle call may fall on the very tick at which
    // the menu opens or closes.
    return std::count_if(times.begin(), times.end(),
                         [&](DWORD t) { return t > opened_at && t < opened_at + 1000; });
  };
  EXPECT_EQ(during(g_frame_times), 0) << "the scene drew while the menu was open";
  EXPECT_EQ(during(g_idle_times), 0) << "idle processing ran while the menu was open";
  EXPECT_GT(g_frame_times.size(), frames_before + 10) << "the scene did not go on";
  EXPECT_LT(g_frame_times.size(), frames_before + 40) << "Exit did not end the scene";
}

TEST_F(MenuLoopTest, TheWindowDestroyedUnderTheOpenMenuEndsTheLoop) {
  int code = Run(
      app_, {
                [&] { ClickAt(Title()); },
                [&] {
                  ASSERT_TRUE(Open());
                  // The close arrives as a posted message and not as user input, so the menu loop
                  // itself has to dispatch it and then notice that its window is gone.
                  Frame()->PostMessage(WM_CLOSE);
                  // Keeps an event pending so that Run does not close the window itself, which
                  // would hide whether the posted WM_CLOSE did it.
                  D().ScheduleIn(
                      1000, wevo::display::Event{wevo::display::EventType::kFocusGained, Win()});
                },
            });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(Tracking());
  ExpectNothingLeft();
}

}  // namespace
}  // namespace menus_test
