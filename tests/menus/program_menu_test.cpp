// The program's "&Go" menu on the headless display, as a user meets it: opening it by mouse and
// keyboard, what it shows, Exit, Esc, and the greyed Go items while the frame is busy.
#include <gtest/gtest.h>

#include <algorithm>

#include "MainFrame.h"
#include "SpriteApp.h"
#include "menu_fixture.h"
#include "resource.h"

namespace menus_test {
namespace {

using wevo::display::kModAlt;

// Runs a CSpriteApp through scripted steps and checks the menu by its state and by the pixels
// drawn. A step usually checks what the input of the step before it led to and then sends the next
// input, so the order within a step matters: a check placed after a gesture would belong to the
// following step. Run() returns the application's exit status once the window has closed, which is
// why the scripts end with something that closes it. Some tests run the same app_ several times,
// so ExpectNothingLeft() follows every Run() before the next one begins.
class ProgramMenuTest : public MenuFixture {
 public:
  // The cast has no run-time check: it holds only while the main window is a CMainFrame, so call
  // this from within a step, when the application is running.
  static CMainFrame* Frame() { return static_cast<CMainFrame*>(AfxGetMainWnd()); }

  // The drop-down as it shows open: its edge, its three items and the separator, the Go items
  // enabled, `highlighted` (or none, -1) in the selection colour.
  void ExpectDropDown(int highlighted) {
    ExpectRaisedEdge(Popup().frame);
    const std::pair<int, const char*> items[] = {
        {kFreeMove, "Free Move"}, {kAgainstMove, "Against Move"}, {kExit, "E&xit"}};
    // One pass covers both cases: with -1 no index matches, so all three items must look enabled
    // and unselected; with kFreeMove only that one must carry the selection.
    for (auto [i, name] : items) {
      if (i == highlighted) {
        ExpectHighlighted(Item(i), name);
      } else {
        ExpectEnabled(Item(i), name);
      }
    }
    ExpectSeparator(Item(kSeparator));
    // "E&xit" is underlined, "Free Move" is not.
    EXPECT_GE(LongestDarkRun(Item(kExit)), 5);
  }

  // GoogleTest builds a new fixture for each TEST_F, so tests never share this object, but the
  // loops inside a test run it again for every entry of their table.
  CSpriteApp app_;
};

// The test below gives each gesture its own step and knows two shapes: one gesture that opens the
// menu at once, or two, where the first only enters the bar. A third gesture would not be sent.
struct OpenWay {
  const char* name;
  std::vector<std::function<void(ProgramMenuTest&)>> gestures;  // one step each
  int highlighted;  // what the keyboard selects on opening; -1 for the mouse
};

TEST_F(ProgramMenuTest, OpensByClickAltGF10AndAltShowsItsItemsAndEscRestoresTheClient) {
  // The lambdas capture nothing and get the running test as their argument.
  const OpenWay ways[] = {
      {"a click on Go", {[](ProgramMenuTest& t) { t.ClickAt(Title()); }}, -1},
      {"Alt+G", {[](ProgramMenuTest& t) { t.Press(Key::kG, kModAlt); }}, kFreeMove},
      {"F10, then Down",
       {[](ProgramMenuTest& t) { t.Press(Key::kF10); },
        [](ProgramMenuTest& t) { t.Press(Key::kDown); }},
       kFreeMove},
      {"Alt, then Enter",
       {[](ProgramMenuTest& t) { t.Press(Key::kAlt); },
        [](ProgramMenuTest& t) { t.Press(Key::kReturn); }},
       kFreeMove},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // The steps hold this by reference. It is declared inside the loop so that each way compares
    // against its own picture, and it outlives Run(), which has finished with the steps when it
    // returns.
    std::vector<std::uint32_t> before;
    std::vector<Step> steps;
    steps.push_back([&] {
      // The baseline has to be taken before the gesture, while the menu is closed; the later steps
      // compare against it.
      before = Shown().pixels;
      EXPECT_FALSE(Tracking());
      // The bar shows "&Go" in the menu text colour, its G underlined.
      Ink title = InkIn(Title());
      EXPECT_GT(title.dark, 10);
      EXPECT_EQ(title.selection, 0);
      EXPECT_GE(LongestDarkRun(Title()), 5);
      // Sent last, so that the checks above see the bar untouched.
      way.gestures[0](*this);
    });
    // Only F10 and Alt stop at the bar between their gestures; a click on Go and Alt+G drop the
    // menu down directly and skip this step.
    if (way.gestures.size() > 1) {
      steps.push_back([&] {
        // The bar is entered: "Go" selected, nothing dropped down yet.
        EXPECT_TRUE(Tracking());
        EXPECT_FALSE(Open());
        ExpectHighlighted(Title(), "Go");
        // Samples one pixel just inside the place where the drop-down would appear and expects it
        // unchanged. The saved pixels are stored row by row, so with a width of 400 and a frame at
        // left 2, top 20, pixel (3, 23) is element 23 * 400 + 3 = 9203.
        EXPECT_EQ(Shown().Pixel(Popup().frame.left + 1, Popup().frame.top + 3),
                  before[static_cast<std::size_t>((Popup().frame.top + 3) * Shown().width +
                                                  Popup().frame.left + 1)]);
        way.gestures[1](*this);
      });
    }
    steps.push_back([&] {
      // ASSERT_TRUE returns from this lambda only, not from the test, so when the menu is not open
      // this step sends no Esc.
      ASSERT_TRUE(Open());
      EXPECT_EQ(Highlighted(), way.highlighted);
      ExpectHighlighted(Title(), "Go");
      ExpectDropDown(way.highlighted);
      Press(Key::kEscape);
    });
    steps.push_back([&] {
      // Esc on the drop-down goes back to the bar; what it covered is painted again.
      EXPECT_TRUE(Tracking());
      EXPECT_FALSE(Open());
      // The bar is still entered at this point, so only the client area is compared; the check of
      // the restored content waits for the second Esc.
      RECT client = Client();
      for (int y = client.top; y < client.bottom; ++y) {
        for (int x = client.left; x < client.right; ++x) {
          std::size_t i = static_cast<std::size_t>(y * Shown().width + x);
          // An ASSERT rather than an EXPECT: the first differing pixel ends the step instead of
          // reporting one failure for each pixel of the area.
          ASSERT_EQ(Shown().pixels[i], before[i]) << "client pixel " << x << "," << y;
        }
      }
      Press(Key::kEscape);
    });
    steps.push_back([&] {
      EXPECT_FALSE(Tracking());
      ExpectContentIs(before, "after the second Esc");
      // With the menu gone, closing the window is what lets Run() return.
      D().RequestClose(Win());
    });
    EXPECT_EQ(Run(app_, std::move(steps)), 0);
    ExpectNothingLeft();
  }
}

// Unlike OpenWay, any number of gestures works here, since the test turns each one into a step of
// its own and checks only how the run ends.
struct ExitWay {
  const char* name;
  std::vector<std::function<void(ProgramMenuTest&)>> gestures;
};

TEST_F(ProgramMenuTest, ChoosingExitByMouseOrKeyboardEndsWithStatusZero) {
  using wevo::display::MouseButton;
  const ExitWay ways[] = {
      {"click Go, click Exit",
       {[](ProgramMenuTest& t) { t.ClickAt(Title()); },
        [](ProgramMenuTest& t) { t.ClickAt(Item(kExit)); }}},
      {"press on Go, drag to Exit, release", {[](ProgramMenuTest& t) {
         // Both points are worked out before the button goes down, so Item() has to give Exit's
         // place while the menu is still closed. The moves carry kButtonLeft, which makes them a
         // drag, and the release over Exit makes the choice.
         POINT go = Centre(Title());
         POINT exit = Centre(Item(kExit));
         t.D().MouseButtonDown(t.Win(), go.x, go.y, MouseButton::kLeft);
         t.D().MouseMove(t.Win(), go.x, go.y + 30, wevo::display::kButtonLeft, 10);
         t.D().MouseMove(t.Win(), exit.x, exit.y, wevo::display::kButtonLeft, 20);
         t.D().MouseButtonUp(t.Win(), exit.x, exit.y, MouseButton::kLeft, 30);
       }}},
      {"Alt+G, x", {[](ProgramMenuTest& t) {
         // The x is the access key marked in "E&xit"; the next entry expects the same result with
         // Alt held.
         t.Press(Key::kG, kModAlt);
         t.Press(Key::kX);
       }}},
      {"Alt+G, Alt+X", {[](ProgramMenuTest& t) {
         t.Press(Key::kG, kModAlt);
         t.Press(Key::kX, kModAlt);
       }}},
      {"Alt+G, End, Enter", {[](ProgramMenuTest& t) {
         // End has to go to the last item, which is Exit.
         t.Press(Key::kG, kModAlt);
         t.Press(Key::kEnd);
         t.Press(Key::kReturn);
       }}},
      {"F10, Down, Up, Enter", {[](ProgramMenuTest& t) {
         // Down opens the menu with Free Move selected, so Up has to wrap from the first item
         // round to Exit.
         for (Key k : {Key::kF10, Key::kDown, Key::kUp, Key::kReturn}) t.Press(k);
       }}},
      {"Alt, Enter, Down, Down, Enter", {[](ProgramMenuTest& t) {
         // Enter opens on Free Move, the first Down goes to Against Move, and the second must
         // reach Exit without stopping on the separator.
         for (Key k : {Key::kAlt, Key::kReturn, Key::kDown, Key::kDown, Key::kReturn}) t.Press(k);
       }}},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    std::vector<Step> steps;
    // Capturing by reference works although the loop variable is gone when the step runs: it
    // refers to the element in `ways`, which lives until the test ends.
    for (const auto& gesture : way.gestures) steps.push_back([&] { gesture(*this); });
    EXPECT_EQ(Run(app_, std::move(steps)), 0);
    ExpectNothingLeft();
    // The same app_ starts again for the next way, so no pointer to the destroyed window may
    // remain in it.
    EXPECT_EQ(app_.m_pMainWnd, nullptr);
  }
}

TEST_F(ProgramMenuTest, WhileBusyTheGoItemsAreGreyedAndCannotBeChosenButExitWorks) {
  int code = Run(app_, {
                           [&] {
                             // Sets the flag by hand, without starting a scene, so that the
                             // greying is tested on its own. It must be set before the menu opens.
                             Frame()->m_bBusy = TRUE;
                             Press(Key::kG, kModAlt);
                           },
                           [&] {
                             ASSERT_TRUE(Open());
                             HMENU go = ::GetSubMenu(::GetMenu(Hwnd()), 0);
                             // Compares the whole state, not single bits: MF_GRAYED | MF_DISABLED
                             // is 1 | 2 = 3, so a further flag on the item would fail as well.
                             EXPECT_EQ(::GetMenuState(go, ID_GO_FREEMOVE, MF_BYCOMMAND),
                                       UINT{MF_GRAYED | MF_DISABLED});
                             EXPECT_EQ(::GetMenuState(go, ID_GO_AGAINSTMOVE, MF_BYCOMMAND),
                                       UINT{MF_GRAYED | MF_DISABLED});
                             EXPECT_EQ(Highlighted(), kFreeMove)
                                 << "the keyboard may select a greyed item";
                             ExpectEnabled(Item(kExit), "Exit");
                             ExpectGreyed(Item(kAgainstMove), "Against Move");
                             // Free Move is selected: greyed text on the selection colour, no
                             // emboss.
                             Ink free_move = InkIn(Item(kFreeMove));
                             EXPECT_GT(free_move.selection, 0);
                             EXPECT_GT(free_move.grey, 5);
                             EXPECT_EQ(free_move.white, 0);
                             // Enter on Free Move, a click on Against Move: neither is chosen.
                             Press(Key::kReturn);
                             ClickAt(Item(kAgainstMove), 10);
                           },
                           [&] {
                             // Choosing an item would have closed the menu, so an open menu shows
                             // that neither input was taken. The click still moved the selection
                             // to Against Move.
                             EXPECT_TRUE(Open()) << "a greyed item was chosen";
                             EXPECT_EQ(Highlighted(), kAgainstMove);
                             ExpectHighlighted(Title(), "Go");
                             // Hover leaves Against Move, the greyed Free Move shows its emboss
                             // again.
                             POINT over = Centre(Item(kExit));
                             D().MouseMove(Win(), over.x, over.y);
                           },
                           [&] {
                             EXPECT_EQ(Highlighted(), kExit);
                             ExpectHighlighted(Item(kExit), "Exit");
                             ExpectGreyed(Item(kFreeMove), "Free Move");
                             ExpectGreyed(Item(kAgainstMove), "Against Move");
                             // m_bBusy is still TRUE here, so this also shows that Exit does not
                             // depend on it.
                             Press(Key::kX);
                           },
                       });
  EXPECT_EQ(code, 0);
  ExpectNothingLeft();
}

TEST_F(ProgramMenuTest, DuringFreeMoveTheMenuGreysGoHoldsTheSceneStillAndExitEndsIt) {
  // Filled in by the steps and the present handler, and read after Run() returns; hence they live
  // outside the lambdas.
  std::uint64_t opened_at = 0;
  std::vector<std::uint64_t> presents;  // when the display was given something new
  int code =
      Run(app_, {
                    [&] {
                      Press(Key::kG, kModAlt);
                      Press(Key::kReturn);           // Free Move
                      Press(Key::kG, kModAlt, 500);  // the menu, half a second into the scene
                    },
                    [&] {
                      ASSERT_TRUE(Open());
                      // Here the scene itself has set the flag, whereas the test above sets it
                      // directly.
                      EXPECT_TRUE(Frame()->m_bBusy);
                      EXPECT_EQ(Highlighted(), kFreeMove);
                      ExpectGreyed(Item(kAgainstMove), "Against Move");
                      ExpectEnabled(Item(kExit), "Exit");
                      Ink free_move = InkIn(Item(kFreeMove));
                      EXPECT_EQ(free_move.dark, 0) << "Free Move is greyed";
                      EXPECT_GT(free_move.selection, 0);
                      opened_at = D().Now();
                      // Installed only once the menu is open, so drawing done before that is not
                      // recorded.
                      D().SetPresentHandler([&](WindowId, const auto&, const auto&) {
                        presents.push_back(D().Now());
                      });
                      // Held open for two seconds; then Esc, Esc and the scene goes on; then Exit.
                      Press(Key::kEscape, 0, 2000);
                      Press(Key::kEscape, 0, 2000);
                      Press(Key::kG, kModAlt, 2500);
                      Press(Key::kX, 0, 2500);
                    },
                });
  EXPECT_EQ(code, 0);
  ExpectNothingLeft();
  // Must be fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(presents.empty());
  EXPECT_GE(presents.front(), opened_at + 2000) << "the scene drew while the menu was open";
  // Nothing may come before opened_at + 2000, so this counts the half second in which the menu is
  // closed. With opened_at at 700, more than ten presents must fall between 2700 and 3200, about
  // one every 45 ms.
  EXPECT_GT(std::count_if(presents.begin(), presents.end(),
                          [&](std::uint64_t t) { return t < opened_at + 2500; }),
            10)
      << "the scene did not go on after the menu closed";
}

// What the display is told of the menu, for screen readers: the bar, the drop-down's items with
// their states as the keys move the highlight, what was chosen, and the greyed Go items of a
// scene.
TEST_F(ProgramMenuTest, TheDisplayIsToldWhatTheMenuShowsAsItChanges) {
  using wevo::display::MenuItemDescription;
  const std::vector<MenuItemDescription> bar{{"&Go", false, false}};
  const auto go = [](bool busy) {
    return std::vector<MenuItemDescription>{
        {"Free Move", busy, false}, {"Against Move", busy, false}, {"", false, true},
        {"E&xit", false, false}};
  };
  const auto menu = [this]() -> const wevo::display::MenuDescription& { return Shown().menu; };
  const auto expect = [&](int selected, bool open, std::vector<MenuItemDescription> items,
                          int highlighted) {
    EXPECT_EQ(menu().bar, bar);
    EXPECT_EQ(menu().selected, selected);
    EXPECT_EQ(menu().open, open);
    EXPECT_EQ(menu().items, items);
    EXPECT_EQ(menu().highlighted, highlighted);
    EXPECT_EQ(menu().chosen, "");
  };
  std::string chosen;  // as told at the first look for input once the menu has closed
  bool used = false;
  int code = Run(app_, {
      [&] {
        expect(-1, false, {}, -1);
        Press(Key::kG, kModAlt);
      },
      [&] {
        expect(0, true, go(false), kFreeMove);
        Press(Key::kDown);
      },
      [&] {
        expect(0, true, go(false), kAgainstMove);
        Press(Key::kDown);
      },
      [&] {
        expect(0, true, go(false), kExit);  // past the separator
        Press(Key::kEscape);
      },
      [&] {
        expect(0, false, {}, -1);  // back on the bar
        Press(Key::kEscape);
      },
      [&] {
        expect(-1, false, {}, -1);
        // Free Move; what the menu closed with is told until it is next used.
        Press(Key::kG, kModAlt);
        Press(Key::kReturn);
        D().SetLookHandler([&](HeadlessDisplay&) {
          if (Tracking()) {
            used = true;
          } else if (used && chosen.empty()) {
            chosen = menu().chosen + ".";
          }
        });
        Press(Key::kG, kModAlt, 500);
      },
      [&] {
        EXPECT_EQ(chosen, "Free Move.");
        expect(0, true, go(true), kFreeMove);
        Press(Key::kX);
      },
  });
  EXPECT_EQ(code, 0);
  ExpectNothingLeft();
}

TEST_F(ProgramMenuTest, TheWindowManagersCloseAndAltF4DuringTheMenuCloseTheWindow) {
  const std::pair<const char*, std::function<void(ProgramMenuTest&)>> ways[] = {
      {"the window manager's close", [](ProgramMenuTest& t) { t.D().RequestClose(t.Win()); }},
      {"Alt+F4", [](ProgramMenuTest& t) { t.D().AltF4(t.Win()); }},
  };
  // `close` is a structured binding that the step captures through [&], which needs C++20.
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    int code = Run(app_, {
                             [&] { ClickAt(Title()); },
                             [&] {
                               ASSERT_TRUE(Open());
                               close(*this);
                             },
                         });
    EXPECT_EQ(code, 0);
    // The window goes away while the menu is still tracking, so the tracking state has to be
    // cleared on this path too, without any Esc.
    EXPECT_FALSE(Tracking());
    ExpectNothingLeft();
  }
}

}  // namespace
}  // namespace menus_test
