// A program run on the headless display with scripted steps, and what the tests look at in the
// menu: where its parts lie, which is selected, and what the display shows there.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/headless.h"
#include "framework.h"
#include "framework/run.h"
#include "gdi/surface.h"
#include "user/testing.h"

namespace menus_test {

using wevo::display::HeadlessDisplay;
using wevo::display::Key;
using wevo::display::WindowId;

// The classic colours, as the display shows them (0x00RRGGBB).
inline constexpr std::uint32_t kMenuColour = 0xC0C0C0;
inline constexpr std::uint32_t kSelection = 0x000080;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kGrey = 0x808080;
inline constexpr std::uint32_t kLight = 0xDFDFDF;
inline constexpr std::uint32_t kBlack = 0x000000;

// The items of "&Go".
inline constexpr int kFreeMove = 0;
inline constexpr int kAgainstMove = 1;
inline constexpr int kSeparator = 2;
inline constexpr int kExit = 3;

// What a rectangle of the display shows, sorted into the colours a menu uses.
struct Ink {
  int dark = 0;       // text in the menu text colour (faint antialiased edges not counted)
  int grey = 0;       // greyed text (a neutral grey darker than the menu)
  int white = 0;      // emboss, or text on the selection (nearly white)
  int selection = 0;  // the selection colour
  int other = 0;
};

// Its helpers are public, so that the gestures of a table of cases can use them.
class MenuFixture : public ::testing::Test {
 public:
  using Step = std::function<void()>;

  // Runs `app` on a new headless display. Each step runs when the program waits for input with
  // nothing scripted (in its message loop, or inside the menu loop), looks at what it shows and
  // scripts what comes next; the last must end the program. Returns the exit status.
  int Run(CWinApp& app, std::vector<Step> steps) {
    display_ = std::make_shared<HeadlessDisplay>();
    std::size_t next = 0;
    display_->SetStarvedHandler([&](HeadlessDisplay& d) {
      if (next < steps.size()) {
        steps[next++]();
      } else {
        ADD_FAILURE() << "the program waits, and the script has nothing more";
      }
      // A step that failed before it scripted the end: close, so that the run ends anyway.
      if (d.Pending() == 0 && !d.Windows().empty()) d.RequestClose(d.Windows().back());
    });
    wevo::framework::RunOptions options;
    options.display = display_;
    int code = wevo::framework::RunApplication(app, options);
    EXPECT_EQ(next, steps.size()) << "the program ended before the script did";
    return code;
  }

  void ExpectNothingLeft() {
    using wevo::gdi::ObjectKind;
    for (ObjectKind kind :
         {ObjectKind::kDc, ObjectKind::kBitmap, ObjectKind::kPalette, ObjectKind::kBrush}) {
      EXPECT_EQ(wevo::gdi::LiveObjectCount(kind), 0) << "GDI objects of kind " << int(kind);
    }
    EXPECT_EQ(wevo::user::LiveWindowCount(), 0u);
    EXPECT_EQ(wevo::user::LiveMenuCount(), 0u);
  }

  HeadlessDisplay& D() { return *display_; }
  WindowId Win() { return display_->Windows().back(); }
  static HWND Hwnd() { return AfxGetMainWnd()->m_hWnd; }
  const wevo::display::HeadlessWindowState& Shown() { return *display_->Window(Win()); }

  // The parts of the menu, in the window's content coordinates.
  static RECT Title() { return wevo::user::MenuBarItemRects(Hwnd()).at(0); }
  static wevo::user::PopupLayout Popup() { return *wevo::user::MenuPopupLayout(Hwnd(), 0); }
  static RECT Item(int i) { return Popup().items.at(static_cast<std::size_t>(i)); }
  static RECT Client() { return wevo::user::LayoutOf(Hwnd())->client; }
  static POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

  void ClickAt(const RECT& r, std::uint32_t delay = 0) {
    POINT c = Centre(r);
    display_->Click(Win(), c.x, c.y, wevo::display::MouseButton::kLeft, 0, delay);
  }
  void Press(Key key, std::uint32_t modifiers = 0, std::uint32_t delay = 0) {
    display_->KeyPress(Win(), key, modifiers, delay);
  }

  // The running menu loop: whether it is open, and its highlighted item.
  static bool Tracking() { return wevo::user::CurrentMenuTracking().has_value(); }
  static bool Open() {
    auto t = wevo::user::CurrentMenuTracking();
    return t && t->open;
  }
  static int Highlighted() {
    auto t = wevo::user::CurrentMenuTracking();
    return t ? t->item : -2;
  }

  Ink InkIn(const RECT& r) {
    Ink ink;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        std::uint32_t p = Shown().Pixel(x, y);
        int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
        int low = std::min({red, green, blue}), high = std::max({red, green, blue});
        if (p == kSelection) {
          ++ink.selection;
        } else if (p == kMenuColour) {
          continue;
        } else if (low >= 0xE0) {
          ++ink.white;
        } else if (high < 0x40) {
          ++ink.dark;
        } else if (high - low < 12 && low >= 0x70 && high <= 0xA8) {
          ++ink.grey;
        } else {
          ++ink.other;
        }
      }
    }
    return ink;
  }

  // An item drawn enabled, greyed (embossed) or highlighted, with its text present.
  void ExpectEnabled(const RECT& r, const char* what) {
    Ink ink = InkIn(r);
    EXPECT_GT(ink.dark, 10) << what << ": text in the menu text colour";
    EXPECT_EQ(ink.selection, 0) << what;
  }
  void ExpectGreyed(const RECT& r, const char* what) {
    Ink ink = InkIn(r);
    EXPECT_EQ(ink.dark, 0) << what << ": no text in the enabled colour";
    EXPECT_GT(ink.grey, 5) << what << ": text in the disabled colour";
    EXPECT_GT(ink.white, 5) << what << ": its embossed shadow";
    EXPECT_EQ(ink.selection, 0) << what;
  }
  void ExpectHighlighted(const RECT& r, const char* what) {
    Ink ink = InkIn(r);
    int area = (r.right - r.left) * (r.bottom - r.top);
    EXPECT_GT(ink.selection, area / 2) << what << ": the selection colour behind it";
    EXPECT_GT(ink.white, 10) << what << ": text in the selected text colour";
    EXPECT_EQ(ink.dark, 0) << what;
  }
  // The etched line in the middle of the separator, and nothing else.
  void ExpectSeparator(const RECT& r) {
    int y = r.top + (r.bottom - r.top) / 2 - 1;
    for (int x = r.left + 1; x < r.right - 1; ++x) {
      ASSERT_EQ(Shown().Pixel(x, y), kGrey) << "separator shadow at x " << x;
      ASSERT_EQ(Shown().Pixel(x, y + 1), kWhite) << "separator light at x " << x;
    }
    Ink ink = InkIn(r);
    EXPECT_EQ(ink.dark + ink.selection + ink.other, 0);
  }
  // The drop-down's raised edge.
  void ExpectRaisedEdge(const RECT& f) {
    EXPECT_EQ(Shown().Pixel(f.left, f.top), kLight);
    EXPECT_EQ(Shown().Pixel(f.left + 1, f.top + 1), kWhite);
    EXPECT_EQ(Shown().Pixel(f.right - 1, f.bottom - 1), kBlack);
    EXPECT_EQ(Shown().Pixel(f.right - 2, f.bottom - 2), kGrey);
    EXPECT_EQ(Shown().Pixel(f.left + 2, f.top + 2), kMenuColour);
  }

  // The longest run of dark pixels along one row: an underlined mnemonic makes a long one.
  int LongestDarkRun(const RECT& r) {
    int best = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      int run = 0;
      for (int x = r.left; x < r.right; ++x) {
        std::uint32_t p = Shown().Pixel(x, y);
        bool dark = ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
        run = dark ? run + 1 : 0;
        best = std::max(best, run);
      }
    }
    return best;
  }

  // Every pixel of the content against an earlier copy. On a difference, names the first pixel
  // that differs and writes both pictures (PPM) to the test's temporary directory.
  void ExpectContentIs(const std::vector<std::uint32_t>& before, const char* what) {
    const auto& now = Shown().pixels;
    ASSERT_EQ(now.size(), before.size()) << what;
    auto differs = std::mismatch(now.begin(), now.end(), before.begin());
    if (differs.first == now.end()) return;
    int i = static_cast<int>(differs.first - now.begin());
    int w = Shown().width;
    std::string stem = ::testing::TempDir() + "menus-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    WritePpm(stem + "-actual.ppm", now, w, Shown().height);
    WritePpm(stem + "-expected.ppm", before, w, Shown().height);
    ADD_FAILURE() << what << ": pixel (" << i % w << ", " << i / w << ") is 0x" << std::hex
                  << *differs.first << ", was 0x" << *differs.second << "; pictures in " << stem
                  << "-{actual,expected}.ppm";
  }

  static void WritePpm(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
                       int height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (std::uint32_t p : pixels) {
      unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                              static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }

  std::shared_ptr<HeadlessDisplay> display_;
};

}  // namespace menus_test
