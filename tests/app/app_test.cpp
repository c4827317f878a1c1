// The program on the headless display: start-up, painting, the ways out, help, command
// enabling, and the resources that identify it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainFrame.h"
#include "SpriteApp.h"
#include "display/headless.h"
#include "framework/run.h"
#include "gdi/surface.h"
#include "resource.h"
#include "user/testing.h"

namespace {

using wevo::display::HeadlessDisplay;
using wevo::display::WindowId;

// A step runs whenever the program waits for input with nothing scripted; it looks at the
// program and scripts what comes next. The last step must end the program.
using Step = std::function<void(HeadlessDisplay&, CSpriteApp&)>;

// One CSpriteApp serves a whole test, while each Run makes a fresh display. A test may therefore
// run the program several times, and it relies on each run leaving app_ fit for the next.
class AppTest : public ::testing::Test {
 protected:
  // Runs the program to its end on this thread and returns its exit status. The steps are called
  // from inside RunApplication, through the handler for a display that has no more input. The
  // handler refers to locals of this call, so it is meant to act only while RunApplication is
  // running.
  int Run(std::vector<Step> steps) {
    display_ = std::make_shared<HeadlessDisplay>();
    std::size_t next = 0;
    display_->SetStarvedHandler([&](HeadlessDisplay& d) {
      // The index moves on before the step's body runs, so a step is never repeated, even if it
      // makes the program wait again. A failed ASSERT returns from the step's lambda only, so that
      // step still counts as run.
      if (next < steps.size()) {
        steps[next++](d, app_);
      } else {
        ADD_FAILURE() << "the program waits, and the script has nothing more";
      }
      // A step that failed before it scripted the end: close, so that the run ends anyway.
      if (d.Pending() == 0 && !d.Windows().empty()) d.RequestClose(d.Windows().back());
    });
    // Records the window's size at each present, for tests that check sizes after the run. Run
    // does not clear the list, so sizes from several runs add up unless the test clears it.
    display_->SetPresentHandler(
        [this](WindowId, const wevo::display::HeadlessWindowState& s, const wevo::Rect&) {
          presented_sizes_.push_back({s.width, s.height});
        });
    wevo::framework::RunOptions options;
    options.display = display_;
    int code = wevo::framework::RunApplication(app_, options);
    // Without this check, a program that ended early would skip the remaining steps and their
    // expectations, and the test would still pass.
    EXPECT_EQ(next, steps.size()) << "the program ended before the script did";
    return code;
  }

  // The cast is unchecked and relies on the main window being a CMainFrame. The result is null
  // when there is no main window, as after a finished run.
  static CMainFrame* Frame(CSpriteApp& app) { return static_cast<CMainFrame*>(app.m_pMainWnd); }
  // Takes the last window of the display's list, so at least one window must exist.
  static WindowId Window(HeadlessDisplay& d) { return d.Windows().back(); }

  // What the display shows at client pixel (x, y).
  static std::uint32_t Shown(HeadlessDisplay& d, CSpriteApp& app, int x, int y) {
    // The display holds the whole window with its border and menu bar, so client coordinates are
    // shifted by the client area's place in the layout.
    auto layout = *wevo::user::LayoutOf(Frame(app)->m_hWnd);
    return d.Window(Window(d))->Pixel(layout.client.left + x, layout.client.top + y);
  }

  // An image's pixel (x, y, counted from the top) through its colour table, as 0x00RRGGBB.
  static std::uint32_t Colour(const CDibBitmap& image, int x, int y) {
    // Rows of an 8-bit DIB are padded to 4 bytes. A width of 320 gives 80 * 4 = 320 bytes, a width
    // of 5 gives 2 * 4 = 8.
    int stride = ((8 * image.m_nWidth + 31) / 32) * 4;
    // The rows are stored bottom-up: in an image 320 high, y = 0 reads stored row 319.
    BYTE index = image.m_pBits[(image.m_nHeight - 1 - y) * stride + x];
    const RGBQUAD& q = image.m_pInfo->bmiColors[index];
    return (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
  }

  // Compares every canvas pixel with the display and stops at the first difference, which avoids a
  // flood of failures. A failed ASSERT leaves only this helper, and the calling step goes on to
  // its own close request.
  static void ExpectCanvasShown(HeadlessDisplay& d, CSpriteApp& app) {
    const CDibBitmap& canvas = Frame(app)->m_canvas;
    // An empty canvas would make the loops below compare nothing and pass.
    ASSERT_GT(canvas.m_nWidth, 0);
    for (int y = 0; y < canvas.m_nHeight; ++y) {
      for (int x = 0; x < canvas.m_nWidth; ++x) {
        ASSERT_EQ(Shown(d, app, x, y), Colour(canvas, x, y)) << "client pixel " << x << "," << y;
      }
    }
  }

  // Call this after Run has returned, since the window and its objects are still alive while a
  // step runs.
  void ExpectNothingLeft() {
    using wevo::gdi::ObjectKind;
    for (ObjectKind kind :
         {ObjectKind::kDc, ObjectKind::kBitmap, ObjectKind::kPalette, ObjectKind::kBrush}) {
      EXPECT_EQ(wevo::gdi::LiveObjectCount(kind), 0)
          << "GDI objects of kind " << static_cast<int>(kind);
    }
    EXPECT_EQ(wevo::user::LiveWindowCount(), 0u);
    EXPECT_EQ(wevo::user::LiveMenuCount(), 0u);
    EXPECT_EQ(wevo::user::LiveIconCount(), 0u);
    EXPECT_EQ(app_.m_pMainWnd, nullptr);
  }

  CSpriteApp app_;
  std::shared_ptr<HeadlessDisplay> display_;
  std::vector<std::pair<int, int>> presented_sizes_;
};

TEST_F(AppTest, StartsWithTheSkyInAFixedWindowTitledWevo) {
  // The step first runs when the program waits for input, so it finds the window already created,
  // sized and painted.
  int code = Run({[](HeadlessDisplay& d, CSpriteApp& app) {
    CMainFrame* frame = Frame(app);
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->m_hWnd;
    EXPECT_EQ(d.Window(Window(d))->title, "Wevo");
    EXPECT_TRUE(d.Window(Window(d))->visible);
    DWORD style = frame->GetStyle();
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u) << "not resizable";
    EXPECT_EQ(style & WS_SYSMENU, DWORD{WS_SYSMENU});
    EXPECT_TRUE(frame->GetExStyle() & WS_EX_CLIENTEDGE);

    // The outer size, the background grown by CalcWindowRect plus the menu bar allowance,
    // leaves the client area the background's size.
    RECT client;
    ::GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 320);

    // The menu bar holds "&Go"; the icon is the program's, in both sizes.
    char text[16];
    HMENU bar = ::GetMenu(hwnd);
    ASSERT_EQ(::GetMenuItemCount(bar), 1);
    ::GetMenuString(bar, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Go");
    const auto& icons = d.Window(Window(d))->icons;
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].width, 32);
    EXPECT_EQ(icons[1].width, 16);

    // The client area shows the background at the origin, pixel for pixel.
    ExpectCanvasShown(d, app);
    // Every seventh pixel in both directions, 46 * 46 = 2116 points, is enough here, because the
    // full comparison with the canvas has just been made.
    for (int y = 0; y < 320; y += 7) {
      for (int x = 0; x < 320; x += 7) {
        ASSERT_EQ(Shown(d, app, x, y), Colour(frame->m_background, x, y));
      }
    }
    EXPECT_FALSE(frame->m_bBusy);
    d.RequestClose(Window(d));
  }});
  EXPECT_EQ(code, 0);
  ExpectNothingLeft();
  // No message is dispatched before the window has its final size: it never showed 320 x 200.
  ASSERT_FALSE(presented_sizes_.empty());
  // The outer size is the 320 x 320 client area plus 4 pixels in width and 23 in height. Checking
  // every present, not just the last, catches a window shown first at another size.
  for (auto [w, h] : presented_sizes_) {
    EXPECT_EQ(w, 324);
    EXPECT_EQ(h, 343);
  }
}

TEST_F(AppTest, UncoveringRepaintsTheCanvasNotTheCleanBackground) {
  int code = Run({
      [](HeadlessDisplay& d, CSpriteApp& app) {
        // What a finished scene leaves: a canvas that differs from the background.
        CDibBitmap& canvas = Frame(app)->m_canvas;
        int stride = ((8 * canvas.m_nWidth + 31) / 32) * 4;
        // Writes palette index 1 straight into the canvas bits, for columns 40 to 89 and rows 100
        // to 149 from the top. Nothing repaints by itself after this. The expose below asks for
        // the paint, which the program handles once this step has returned, so the result is
        // checked in a second step.
        for (int y = 100; y < 150; ++y) {
          for (int x = 40; x < 90; ++x) canvas.m_pBits[(canvas.m_nHeight - 1 - y) * stride + x] = 1;
        }
        d.Expose(Window(d));
      },
      [](HeadlessDisplay& d, CSpriteApp& app) {
        ExpectCanvasShown(d, app);
        // The point (50, 120) lies inside the changed block. This shows that the block really
        // differs from the background there; otherwise a repaint from the background could pass
        // too.
        EXPECT_NE(Shown(d, app, 50, 120), Colour(Frame(app)->m_background, 50, 120));
        d.RequestClose(Window(d));
      },
  });
  EXPECT_EQ(code, 0);
  ExpectNothingLeft();
}

struct WayOut {
  const char* name;
  std::function<void(HeadlessDisplay&, CSpriteApp&)> act;
};

TEST_F(AppTest, ExitTheCloseRequestAndAltF4EndWithStatusZero) {
  const WayOut ways[] = {
      {"Exit",
       [](HeadlessDisplay&, CSpriteApp& app) { Frame(app)->PostMessage(WM_COMMAND, ID_APP_EXIT); }},
      {"the window manager's close",
       [](HeadlessDisplay& d, CSpriteApp&) { d.RequestClose(Window(d)); }},
      {"Alt+F4", [](HeadlessDisplay& d, CSpriteApp&) { d.AltF4(Window(d)); }},
  };
  for (const auto& way : ways) {
    // Run only appends to this list, so it is emptied between the runs.
    presented_sizes_.clear();
    int code = Run({[&way](HeadlessDisplay& d, CSpriteApp& app) {
      // Run closes the window itself when a step leaves nothing pending, which would hide an Exit
      // command that does nothing. The event scheduled after this call keeps that fallback from
      // deciding the result.
      way.act(d, app);
      // Exit schedules no input: give the clock somewhere to go.
      d.ScheduleIn(1000, wevo::display::Event{wevo::display::EventType::kFocusGained, Window(d)});
    }});
    EXPECT_EQ(code, 0) << way.name;
    ExpectNothingLeft();
  }
}

TEST_F(AppTest, F1ReachesTheFrameworksHelp) {
  std::size_t requests = 0;
  UINT command = 0;
  int code = Run({
      [](HeadlessDisplay& d, CSpriteApp&) { d.KeyPress(Window(d), wevo::display::Key::kF1); },
      [&](HeadlessDisplay& d, CSpriteApp&) {
        // The key press of the first step is handled between the two steps, so its effect can be
        // read here. The values are kept in locals and checked after the run.
        requests = wevo::user::HelpRequests().size();
        if (requests > 0) command = wevo::user::HelpRequests().back().command;
        d.RequestClose(Window(d));
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(requests, 1u);
  EXPECT_EQ(command, UINT{HELP_INDEX});
}

TEST_F(AppTest, GoItemsAreEnabledUntilASceneRuns) {
  int code = Run({[](HeadlessDisplay& d, CSpriteApp& app) {
    CMainFrame* frame = Frame(app);
    HMENU go = ::GetSubMenu(::GetMenu(frame->m_hWnd), 0);
    // WM_INITMENUPOPUP is what a menu sends before it drops down, and the framework updates the
    // items' states in answer. SendMessage returns only when that is done, so the states can be
    // read at once.
    auto open = [&] { frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(go), 0); };
    open();
    EXPECT_EQ(::GetMenuState(go, ID_GO_FREEMOVE, MF_BYCOMMAND), UINT{MF_ENABLED});
    EXPECT_EQ(::GetMenuState(go, ID_GO_AGAINSTMOVE, MF_BYCOMMAND), UINT{MF_ENABLED});
    EXPECT_EQ(::GetMenuState(go, ID_APP_EXIT, MF_BYCOMMAND), UINT{MF_ENABLED});
    // Sets the flag by hand instead of running a scene, then opens the menu again, because item
    // states are refreshed only on opening.
    frame->m_bBusy = TRUE;
    open();
    EXPECT_EQ(::GetMenuState(go, ID_GO_FREEMOVE, MF_BYCOMMAND), UINT{MF_GRAYED | MF_DISABLED});
    EXPECT_EQ(::GetMenuState(go, ID_GO_AGAINSTMOVE, MF_BYCOMMAND), UINT{MF_GRAYED | MF_DISABLED});
    EXPECT_EQ(::GetMenuState(go, ID_APP_EXIT, MF_BYCOMMAND), UINT{MF_ENABLED}) << "Exit stays";
    frame->m_bBusy = FALSE;
    d.RequestClose(Window(d));
  }});
  EXPECT_EQ(code, 0);
}

// The version block as the resource compiler stores it, read back through the resource API.
TEST(VersionTest, TheVersionBlockSaysWhatTheProgramIs) {
  HRSRC info = FindResource(nullptr, MAKEINTRESOURCE(1), RT_VERSION);
  ASSERT_NE(info, nullptr);
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, info)));
  ASSERT_NE(data, nullptr);
  const std::span<const BYTE> block(data, SizeofResource(nullptr, info));
  auto fixed = wevo::user::QueryVersionValue(block, "\\");
  ASSERT_TRUE(fixed.has_value());
  // 52 bytes are 13 DWORDs. The size is asserted so that the reads below, up to index 10, stay
  // inside the value.
  ASSERT_EQ(fixed->size(), 52u);
  // Puts a little-endian DWORD together from bytes: BD 04 EF FE gives 0xFEEF04BD. The top byte is
  // widened before its shift, since a value such as 0xFE shifted by 24 does not fit an int.
  auto dword = [&](int i) {
    const BYTE* p = fixed->data() + 4 * i;
    return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24));
  };
  EXPECT_EQ(dword(0), 0xFEEF04BDu);
  EXPECT_EQ(dword(2), 0x00010000u) << "file version 1.0";
  EXPECT_EQ(dword(3), 0x00000001u) << "file version .0.1";
  // The product version is the same pair as the file version: high and low words 1, 0, 0, 1, which
  // the strings below spell as "1, 0, 0, 1".
  EXPECT_EQ(dword(4), 0x00010000u);
  EXPECT_EQ(dword(5), 0x00000001u);
  EXPECT_EQ(dword(6), 0x3Fu);
  EXPECT_EQ(dword(7), 0u);
  EXPECT_EQ(dword(8), 4u) << "VOS__WINDOWS32";
  EXPECT_EQ(dword(9), 1u) << "VFT_APP";
  EXPECT_EQ(dword(10), 0u);

  // Reads a string value as UTF-16LE up to its terminator. A missing key yields "<missing>", so it
  // cannot be mistaken for a key that is present but empty, as CompanyName is.
  auto text = [&](const char* key) {
    std::string path = std::string("\\StringFileInfo\\041104B0\\") + key;
    std::u16string out;
    auto value = wevo::user::QueryVersionValue(block, path);
    if (!value) return std::u16string(u"<missing>");
    const BYTE* p = value->data();
    // The bound i + 1 < size keeps an odd last byte from being read as half a character.
    for (std::size_t i = 0; i + 1 < value->size(); i += 2) {
      char16_t c = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
      if (c == 0) break;
      out += c;
    }
    return out;
  };
  EXPECT_EQ(text("CompanyName"), u"");
  EXPECT_EQ(text("FileDescription"),
            u"Wevo MFC \uFF71\uFF8C\uFF9F\uFF98\uFF79\uFF70\uFF7C\uFF6E\uFF9D");
  EXPECT_EQ(text("FileVersion"), u"1, 0, 0, 1");
  EXPECT_EQ(text("InternalName"), u"Wevo");
  EXPECT_EQ(text("LegalTrademarks"), u"");
  EXPECT_EQ(text("OriginalFilename"), u"Wevo.EXE");
  EXPECT_EQ(text("ProductName"), u"Wevo \uFF71\uFF8C\uFF9F\uFF98\uFF79\uFF70\uFF7C\uFF6E\uFF9D");
  EXPECT_EQ(text("ProductVersion"), u"1, 0, 0, 1");
  auto translation = wevo::user::QueryVersionValue(block, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation.has_value());
  ASSERT_EQ(translation->size(), 4u);
  const BYTE* t = translation->data();
  EXPECT_EQ(t[0] | (t[1] << 8), 0x0411);
  // 1200 is 0x04B0. With the language 0x0411 it forms the key 041104B0 under which the strings are
  // looked up, so the two must agree.
  EXPECT_EQ(t[2] | (t[3] << 8), 1200);
  EXPECT_FALSE(wevo::user::QueryVersionValue(block, "\\StringFileInfo\\041104B0\\NoSuchKey"));
  EXPECT_EQ(wevo::user::VersionString("InternalName"), "Wevo");
}

}  // namespace
