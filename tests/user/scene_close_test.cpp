// Closing the main window while a command handler runs a paced loop that pumps messages, as
// the program's scenes do: the close destroys the window and deletes the frame under the
// loop, the pump meets the quit message, and the unwinding touches nothing that was freed.
#include <gtest/gtest.h>

#include "display/headless.h"
#include "framework.h"
#include "framework/run.h"
#include "gdi/surface.h"
#include "user/testing.h"

namespace {

constexpr DWORD kQuitSignal = 0x60000001;
constexpr UINT kScene = 300;

int g_frames_drawn = 0;
bool g_frame_deleted = false;

// Waits ms milliseconds of the tick count while pumping every message and idling.
void PacedWait(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!AfxGetApp()->PumpMessage())
        RaiseException(kQuitSignal, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    }
    LONG count = 0;
    while (AfxGetApp()->OnIdle(count++)) {
    }
  } while (GetTickCount() - start < ms);
}

class CSceneFrame : public CFrameWnd {
 public:
  ~CSceneFrame() override { g_frame_deleted = true; }

  void OnScene() {
    try {
      Scene();
    } catch (const wevo::kernel::StructuredException& e) {
      if (e.code() != kQuitSignal) throw;
      ::PostQuitMessage(0);  // the frame may be gone: touch nothing of it
    }
  }

  void Scene() {
    CClientDC dc(this);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    // A system colour's brush: nothing to delete when the quit signal leaves the scene.
    HBRUSH brush = ::GetSysColorBrush(COLOR_HIGHLIGHT);
    for (int frame = 0; frame < 2000; ++frame) {
      RECT r{frame % 300, 10, frame % 300 + 20, 30};
      ::FillRect(dc, &r, brush);
      ++g_frames_drawn;
      PacedWait(20);
    }
  }

  DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CSceneFrame, CFrameWnd)
  ON_COMMAND(kScene, OnScene)
END_MESSAGE_MAP()
// clang-format on

class CSceneApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    auto* frame = new CSceneFrame;
    frame->Create(nullptr, "Scene", WS_SYSMENU,
                  {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 200, CW_USEDEFAULT + 150});
    m_pMainWnd = frame;
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    frame->PostMessage(WM_COMMAND, kScene);
    return TRUE;
  }
};

struct CloseCase {
  const char* name;
  std::function<void(wevo::display::HeadlessDisplay&, wevo::display::WindowId)> close;
};

TEST(SceneCloseTest, ClosingDuringAPacedLoopEndsAtOnceWithStatusZero) {
  const CloseCase cases[] = {
      {"the window manager's close", [](auto& d, auto id) { d.RequestClose(id, 500); }},
      {"Alt+F4", [](auto& d, auto id) { d.AltF4(id, 500); }},
  };
  for (const auto& c : cases) {
    g_frames_drawn = 0;
    g_frame_deleted = false;
    auto display = std::make_shared<wevo::display::HeadlessDisplay>();
    bool scripted = false;
    std::uint64_t presents = 0;
    // The close is scripted when the window first appears on the display.
    display->SetPresentHandler([&](wevo::display::WindowId id, const auto&, const auto&) {
      ++presents;
      if (!scripted) {
        scripted = true;
        c.close(*display, id);
      }
    });
    CSceneApp app;
    wevo::framework::RunOptions options;
    options.display = display;
    EXPECT_EQ(wevo::framework::RunApplication(app, options), 0) << c.name;
    EXPECT_TRUE(g_frame_deleted) << c.name;
    // About 500 ms of 20 ms frames, and not one frame after the close.
    EXPECT_GT(g_frames_drawn, 15) << c.name;
    EXPECT_LT(g_frames_drawn, 30) << c.name;
    // One present per frame (and a few for the first paint).
    EXPECT_LE(presents, static_cast<std::uint64_t>(g_frames_drawn) + 4) << c.name;
    EXPECT_EQ(wevo::gdi::LiveObjectCount(wevo::gdi::ObjectKind::kDc), 0) << c.name;
    EXPECT_EQ(wevo::gdi::LiveObjectCount(wevo::gdi::ObjectKind::kBrush), 0) << c.name;
    EXPECT_EQ(wevo::user::LiveWindowCount(), 0u) << c.name;
  }
}

}  // namespace
