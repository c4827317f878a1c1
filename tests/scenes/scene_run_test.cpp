// What both scenes share, in whole runs: the Go commands while a scene runs, the ways out
// during a scene, and scenes whose device contexts cannot be had.
#include <cstdlib>
#include <ctime>

#include "gdi/surface.h"
#include "gdi/testing.h"
#include "resource.h"
#include "scene_fixture.h"

namespace wevo::scenes::test {
namespace {

class SceneRunTest : public SceneTest {
 protected:
  static UINT State(HMENU menu, UINT id) { return ::GetMenuState(menu, id, MF_BYCOMMAND); }
  // The "&Go" pop-up as its initialisation leaves it.
  static HMENU OpenGo(CMainFrame* frame) {
    HMENU go = ::GetSubMenu(::GetMenu(frame->m_hWnd), 0);
    // Sent, not posted: the handler has set the items' states by the time the caller reads them,
    // and no menu loop starts.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(go), 0);
    return go;
  }
};

// Greying stops a choice from the menu, but not a command that is already in the queue; the test
// covers both by posting straight to the frame.
TEST_F(SceneRunTest, DuringASceneTheGoItemsAreGreyedAndAQueuedGoIsDropped) {
  const UINT grey = MF_GRAYED | MF_DISABLED;
  on_present_ = [&](HeadlessDisplay&, CSpriteApp& app, const HeadlessWindowState&,
                    std::size_t index) {
    // Counted from 0, so this acts once, at the eleventh frame.
    if (index != SceneStart() + 10) return;
    CMainFrame* frame = Frame(app);
    EXPECT_TRUE(frame->m_bBusy);
    HMENU go = OpenGo(frame);
    EXPECT_EQ(State(go, ID_GO_FREEMOVE), grey);
    EXPECT_EQ(State(go, ID_GO_AGAINSTMOVE), grey);
    EXPECT_EQ(State(go, ID_APP_EXIT), UINT{MF_ENABLED}) << "Exit stays";
    // Already queued when the scene's next wait dispatches them: both are dropped.
    frame->PostMessage(WM_COMMAND, ID_GO_AGAINSTMOVE);
    frame->PostMessage(WM_COMMAND, ID_GO_FREEMOVE);
  };
  int code = Run({
      [&](HeadlessDisplay& d, CSpriteApp& app) { Command(d, app, ID_GO_FREEMOVE); },
      [&](HeadlessDisplay& d, CSpriteApp& app) {
        // One scene of 2000 frames, nothing nested in it and nothing after it.
        EXPECT_EQ(SceneFrames(), 2000u);
        // The scene is over, so the same initialisation must now enable both items.
        HMENU go = OpenGo(Frame(app));
        EXPECT_EQ(State(go, ID_GO_FREEMOVE), UINT{MF_ENABLED});
        EXPECT_EQ(State(go, ID_GO_AGAINSTMOVE), UINT{MF_ENABLED});
        d.RequestClose(Window(d));
      },
  });
  EXPECT_EQ(code, 0);
  // Checked again after the close: a Go left in the queue would have added frames since the step
  // above.
  EXPECT_EQ(SceneFrames(), 2000u);
}

// Against Move chosen from the keyboard (Alt+G, Down, Enter); half way through, "&Go" held
// open for two seconds stops it, and it goes on from where it stood when the menu closes.
TEST_F(SceneRunTest, AnOpenMenuHoldsTheSceneUntilItCloses) {
  using display::Key;
  struct Seen {
    std::uint64_t time;
    int x1;
  };
  std::vector<Seen> frames;  // a present in which m_sprite1 stands somewhere new
  frames.reserve(256);
  std::uint64_t opened = 0;
  on_present_ = [&](HeadlessDisplay& d, CSpriteApp& app, const HeadlessWindowState&, std::size_t) {
    CMainFrame* frame = Frame(app);
    // The scene is marked before the menu opens, so presents of the menu arrive here too, before
    // any scene runs.
    if (frame == nullptr || !frame->m_bBusy) return;
    const int x1 = frame->m_sprite1.m_rcPos.left;
    // Drawing the menu presents without moving the sprite. Skipping an unchanged position leaves
    // one entry per scene frame, as the sprite moves by 2 each time.
    if (!frames.empty() && frames.back().x1 == x1) return;
    frames.push_back({d.Now(), x1});
    // Reached just once, since repeats return above. The key press is handled in the scene's next
    // wait, which then stays in the menu loop.
    if (frames.size() == 100) d.KeyPress(Window(d), Key::kG, display::kModAlt);
    if (frames.size() == 150) d.RequestClose(Window(d));
  };
  int code = Run({
      [&](HeadlessDisplay& d, CSpriteApp&) {
        // The keyboard starts this scene, not Command, so the mark is set by hand. The rising
        // delays keep the keys in order: open, move down, choose.
        MarkSceneStart();
        d.KeyPress(Window(d), Key::kG, display::kModAlt, 10);
        d.KeyPress(Window(d), Key::kDown, 0, 20);
        d.KeyPress(Window(d), Key::kReturn, 0, 30);
      },
      [&](HeadlessDisplay& d, CSpriteApp& app) {
        // The menu loop waits for input: the scene stands.
        opened = d.Now();
        EXPECT_TRUE(Frame(app)->m_bBusy);
        EXPECT_EQ(frames.size(), 100u);
        HMENU go = ::GetSubMenu(::GetMenu(Frame(app)->m_hWnd), 0);
        EXPECT_EQ(::GetMenuState(go, ID_GO_AGAINSTMOVE, MF_BYCOMMAND),
                  UINT{MF_GRAYED | MF_DISABLED});
        // The first Escape closes the drop-down, the second leaves the menu bar. The delays run on
        // the virtual clock, so the two seconds cost no real waiting.
        d.KeyPress(Window(d), Key::kEscape, 0, 2000);
        d.KeyPress(Window(d), Key::kEscape, 0, 2010);
      },
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(frames.size(), 150u);
  EXPECT_EQ(frames[0].x1, 12) << "Against Move's first frame";
  for (std::size_t i = 1; i < frames.size(); ++i) {
    // Either direction will do. The step is 2 at i = 100 as well, so the scene neither skipped nor
    // repeated a position while the menu was open.
    EXPECT_EQ(std::abs(frames[i].x1 - frames[i - 1].x1), 2) << "frame " << i;
    const std::uint64_t gap = frames[i].time - frames[i - 1].time;
    // Entry 99 is the frame that opened the menu; entry 100 is the first one after it closed.
    if (i == 100) {
      EXPECT_GE(frames[i].time, opened + 2000) << "a frame while the menu was open";
      EXPECT_LT(frames[i].time, opened + 2100) << "the scene went on when the menu closed";
    } else {
      EXPECT_GE(gap, 20u) << "frame " << i;
      EXPECT_LE(gap, 25u) << "frame " << i;
    }
  }
  ExpectNothingLeft();
}

struct WayOut {
  const char* name;
  std::function<void(HeadlessDisplay&, CSpriteApp&)> act;
};

TEST_F(SceneRunTest, ExitCloseAndAltF4DuringEitherSceneEndAtOnceWithStatusZero) {
  const WayOut ways[] = {
      {"Exit",
       [](HeadlessDisplay&, CSpriteApp& app) { Frame(app)->PostMessage(WM_COMMAND, ID_APP_EXIT); }},
      {"the window manager's close",
       [](HeadlessDisplay& d, CSpriteApp&) { d.RequestClose(Window(d)); }},
      {"Alt+F4", [](HeadlessDisplay& d, CSpriteApp&) { d.AltF4(Window(d)); }},
  };
  for (UINT scene : {UINT{ID_GO_FREEMOVE}, UINT{ID_GO_AGAINSTMOVE}}) {
    for (const WayOut& way : ways) {
      SCOPED_TRACE(std::string(way.name) +
                   (scene == ID_GO_FREEMOVE ? " in Free Move" : " in Against Move"));
      std::uint64_t asked = 0;
      // Set anew for each way out, because it refers to this round's asked and way.
      on_present_ = [&](HeadlessDisplay& d, CSpriteApp& app, const HeadlessWindowState&,
                        std::size_t index) {
        if (index != SceneStart() + 100) return;
        asked = d.Now();
        way.act(d, app);
      };
      // One step is enough, as the end comes from inside the scene. If the request had no effect,
      // the scene would run out and the wait after it would be reported as a failure.
      int code = Run({[&](HeadlessDisplay& d, CSpriteApp& app) { Command(d, app, scene); }});
      EXPECT_EQ(code, 0);
      // Frames 0 to 100: the one that made the request is the last.
      EXPECT_EQ(SceneFrames(), 101u) << "no frame after the request";
      EXPECT_LE(presents_.back().time, asked);
      // A frame's wait is about 20 ms, so the run may finish the current one but not begin
      // another.
      EXPECT_LE(display_->Now(), asked + 20) << "ended within the frame";
      ExpectNothingLeft();
    }
  }
}

// Where the set-up fails: the client DC, either memory DC, or m_canvas held by another DC.
struct SetUpFailure {
  const char* name;
  int dc_creations_before;  // DCs created before the one refused; -1: none refused
  bool canvas_held;
};

// Each case runs one program: a scene that cannot start, a repaint, then a scene that must work,
// to show that the failure left nothing behind.
TEST_F(SceneRunTest, ASceneWithoutItsDeviceContextsEndsWithoutDrawingAndTheWindowWorksOn) {
  const SetUpFailure failures[] = {
      {"client DC", 0, false},
      {"background DC", 1, false},
      {"canvas DC", 2, false},
      {"m_canvas selected elsewhere", -1, true},
  };
  for (const SetUpFailure& failure : failures) {
    SCOPED_TRACE(failure.name);
    HDC holder = nullptr;
    HGDIOBJ held_before = nullptr;
    int dcs_before = 0;
    int code = Run({
        [&](HeadlessDisplay& d, CSpriteApp& app) {
          CMainFrame* frame = Frame(app);
          if (failure.canvas_held) {
            holder = ::CreateCompatibleDC(nullptr);
            // With m_canvas selected here, the scene cannot select it into a DC of its own.
            held_before = ::SelectObject(holder, frame->m_canvas.m_hObject);
            ASSERT_NE(held_before, nullptr);
          }
          // Counted after the holder is made, so the holder is in both counts and a difference
          // comes from the scene.
          dcs_before = gdi::LiveObjectCount(gdi::ObjectKind::kDc);
          if (failure.dc_creations_before >= 0) {
            // Armed just before the command, so that the creations counted are the scene's: with
            // 1, the client DC is granted and the background DC refused.
            gdi::testing::FailNext(gdi::testing::Operation::kCreateDc, failure.dc_creations_before);
          }
          Command(d, app, ID_GO_FREEMOVE);
        },
        [&](HeadlessDisplay& d, CSpriteApp& app) {
          CMainFrame* frame = Frame(app);
          EXPECT_EQ(SceneFrames(), 0u) << "nothing drawn";
          EXPECT_FALSE(frame->m_bBusy);
          EXPECT_TRUE(frame->m_list.IsEmpty());
          EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::kDc), dcs_before);
          // The holder must let go of m_canvas first, or ImagesFree below would find it still
          // selected.
          if (holder != nullptr) {
            ::SelectObject(holder, held_before);
            ::DeleteDC(holder);
          }
          EXPECT_TRUE(ImagesFree(*frame));
          HMENU go = OpenGo(frame);
          EXPECT_EQ(State(go, ID_GO_FREEMOVE), UINT{MF_ENABLED});
          // The window works on: it repaints, and the next scene runs.
          d.Expose(Window(d));
        },
        [&](HeadlessDisplay& d, CSpriteApp& app) {
          EXPECT_TRUE(ShowsCanvas(d, app));
          Command(d, app, ID_GO_AGAINSTMOVE);
          // Set after Command, yet in time: the posted command is not handled until this step has
          // returned.
          on_present_ = [&](HeadlessDisplay& d, CSpriteApp& app, const HeadlessWindowState& state,
                            std::size_t index) {
            if (index != SceneStart()) return;
            const CMainFrame& f = *Frame(app);
            EXPECT_TRUE(ShowsExactly(
                state, Expected(f, {{&f.m_sprite1, 12, 12, 0}, {&f.m_sprite2, 258, 258, 0}})));
            d.RequestClose(Window(d));
          };
        },
    });
    // Left in place, it could fire in the next case: that case's first scene draws nothing, so the
    // repaint after it could take the index SceneStart() and close the window early.
    on_present_ = nullptr;
    EXPECT_EQ(code, 0);
    // Command moved the mark, so this counts the second scene alone, closed at its first frame.
    EXPECT_EQ(SceneFrames(), 1u);
    ExpectNothingLeft();
  }
}

// Checks the two hooks that the scene tests rest on, without running the program.
TEST(PlatformSeamsTest, TheCalendarTimeCanBeFixedAndDCCreationRefusedOnce) {
  kernel::SetCalendarTime(123456789);
  std::time_t stored = 0;
  EXPECT_EQ(std::time(&stored), 123456789);
  EXPECT_EQ(stored, 123456789);
  kernel::SetCalendarTime(std::nullopt);
  // The bound lies far above the fixed time, so a value still fixed would fail here.
  EXPECT_GT(std::time(nullptr), 1600000000) << "the real calendar again";

  // The 1 lets one creation through before the refusal. The third succeeds again, so a refusal is
  // used up by a single call.
  gdi::testing::FailNext(gdi::testing::Operation::kCreateDc, 1);
  HDC first = ::CreateCompatibleDC(nullptr);
  HDC refused = ::CreateCompatibleDC(nullptr);
  HDC third = ::CreateCompatibleDC(nullptr);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(refused, nullptr);
  EXPECT_NE(third, nullptr);
  ::DeleteDC(first);
  ::DeleteDC(third);
}

}  // namespace
}  // namespace wevo::scenes::test
