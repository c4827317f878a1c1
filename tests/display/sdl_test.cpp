// The SDL backend against a real X server. Without DISPLAY the tests skip, unless
// WEVO_REQUIRE_TOOLS=1 (set by the test command, and when CTest runs them on a private Xvfb)
// makes that a failure. With a window manager (WEVO_E2E_WM=1) they also check what it was told
// and its Alt+F4. Under WEVO_REQUIRE_TOOLS=1 a missing window manager or X tool fails the test
// too: scripts/deps test installs them all.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"

// After everything else: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wevo::display {
namespace {

bool Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// A pixel that XGetImage read, as 0xRRGGBB, whatever the visual's depth: each channel's bits
// widened or cut to 8 (exact for colours a 16-bit visual holds, and at 24 and 30 bits).
std::uint32_t Rgb(const XImage& image, unsigned long pixel) {
  std::uint32_t rgb = 0;
  for (const unsigned long mask : {image.red_mask, image.green_mask, image.blue_mask}) {
    const int bits = std::popcount(mask);
    const auto value = static_cast<std::uint32_t>((pixel & mask) >> std::countr_zero(mask));
    rgb = (rgb << 8) | (bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
  }
  return rgb;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// How often this thread has stopped running so far: each wake-up from a wait is one.
long ContextSwitches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw + u.ru_nivcsw;
}

// How late a wait until a tick may end: what waking up takes on a busy machine.
constexpr std::uint32_t kFewMs = 5;

// What a test needs beyond the display, as a reason to skip it: empty when it is all there.
// `tools` is a list of programs that must be on the path.
std::string Missing(bool window_manager, const std::string& tools) {
  if (window_manager && !Env("WEVO_E2E_WM")) return "no window manager";
  std::string command = "true";
  for (std::size_t at = 0; at < tools.size();) {
    const std::size_t end = std::min(tools.find(' ', at), tools.size());
    command += " && command -v " + tools.substr(at, end - at) + " >/dev/null";
    at = end + 1;
  }
  if (std::system(command.c_str()) != 0) return "one of " + tools + " is not installed";
  return {};
}

// Skips the test for `why`, or fails it where everything is required (WEVO_REQUIRE_TOOLS).
#define SKIP_FOR(why)                                    \
  do {                                                   \
    if (Env("WEVO_REQUIRE_TOOLS")) FAIL() << (why);      \
    GTEST_SKIP() << (why);                               \
  } while (false)

class SdlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Env("DISPLAY")) {
      if (Env("WEVO_REQUIRE_TOOLS")) FAIL() << "no DISPLAY";
      GTEST_SKIP() << "no DISPLAY: run through tests/e2e/xvfb-run.sh";
    }
    auto opened = Open({.name = "sdl", .zoom = zoom_});
    ASSERT_TRUE(opened.display) << opened.error;
    d_ = std::move(opened.display);
    w_ = d_->NewWindow("Wevo SDL test", content_width_, content_height_);
    ASSERT_NE(w_, kNoWindow);
  }

  // Waits up to 5 s for an event of `type`, keeping the others.
  std::optional<Event> Await(EventType type) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (auto e = d_->WaitEvent(100); e && e->type == type) return e;
    }
    return std::nullopt;
  }

  // Makes the test's window anew, titled `title`, shows it and returns its X id as xdotool
  // finds it; empty, with a failure, when it does not show.
  std::string ShowAndFind(const std::string& title) {
    d_->DestroyWindow(w_);
    w_ = d_->NewWindow(title, content_width_, content_height_);
    d_->Show(w_);
    if (!Await(EventType::kExpose)) {
      ADD_FAILURE() << "the window never showed";
      return {};
    }
    const std::string id = Shell("xdotool search --sync --name '^" + title + "$' | head -n1");
    if (id.empty()) ADD_FAILURE() << "xdotool did not find the window";
    return id.substr(0, id.find('\n'));
  }

  int zoom_ = 0;  // the desktop's
  int content_width_ = 320;
  int content_height_ = 240;
  std::unique_ptr<Front> d_;
  WindowId w_ = kNoWindow;
};

TEST_F(SdlTest, OpensShowsAndPresents) {
  EXPECT_EQ(d_->Name(), "sdl");
  EXPECT_FALSE(Open({.name = "sdl"}).display);  // SDL's one event queue has one owner

  std::vector<std::uint32_t> big(32 * 32, 0xFF3060A0u), small(16 * 16, 0xFF3060A0u);
  const IconImage icons[] = {{32, 32, big}, {16, 16, small}};
  EXPECT_TRUE(d_->SetIcon(w_, icons));
  ASSERT_TRUE(d_->Show(w_));
  auto expose = Await(EventType::kExpose);
  ASSERT_TRUE(expose);
  EXPECT_EQ(expose->window, w_);
  EXPECT_EQ(expose->area, (Rect{0, 0, 320, 240}));

  std::vector<std::uint32_t> sky(320 * 240, 0x6080C0);
  EXPECT_TRUE(d_->Present(w_, {sky.data(), 320, 240, 320 * 4}, {0, 0, 320, 240}));
  EXPECT_TRUE(d_->Present(w_, {sky.data(), 320, 240, 320 * 4}, {300, 200, 400, 400}));
  EXPECT_FALSE(d_->Present(w_, {nullptr, 320, 240, 320 * 4}, {0, 0, 320, 240}));
  EXPECT_FALSE(d_->Present(w_ + 1, {sky.data(), 320, 240, 320 * 4}, {0, 0, 320, 240}));

  ASSERT_TRUE(d_->Resize(w_, 324, 343));
  auto after = Await(EventType::kExpose);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->area, (Rect{0, 0, 324, 343}));
  EXPECT_TRUE(d_->DestroyWindow(w_));
  EXPECT_FALSE(d_->Show(w_));
}

// 300 ms of waiting: a wait that returns no event has waited its whole time, and all of it
// costs next to no processor time. An event that arrives meanwhile ends one wait early; the
// waiting goes on for the rest.
TEST_F(SdlTest, WaitingSleepsInsteadOfSpinning) {
  while (d_->WaitEvent(0)) {
  }
  const std::uint32_t start = d_->Ticks();
  const double cpu = CpuSeconds();
  for (std::uint32_t waited = 0; waited < 300; waited = d_->Ticks() - start) {
    const std::uint32_t before = d_->Ticks();
    if (!d_->WaitEvent(300 - waited)) {
      EXPECT_GE(d_->Ticks() - before + 5, 300 - waited) << "an empty wait ended early";
    }
  }
  EXPECT_LT(CpuSeconds() - cpu, 0.1);

  // A wait until a tick ends as it begins, and one until a tick already gone does not wait:
  // through SDL's own wait while no window has been shown, then on the window system's
  // connection.
  for (const bool shown : {false, true}) {
    const char* where = shown ? "on the connection" : "in SDL";
    if (shown) {
      d_->Show(w_);
      ASSERT_TRUE(Await(EventType::kExpose));
    }
    for (int round = 0; round < 5; ++round) {
      const std::uint32_t until = d_->Ticks() + 7 + round;
      while (d_->WaitEventUntil(until)) {
      }
      const auto late = static_cast<std::int32_t>(d_->Ticks() - until);
      EXPECT_GE(late, 0) << "a wait until a tick ended before it " << where;
      EXPECT_LE(late, static_cast<std::int32_t>(kFewMs))
          << "a wait until a tick ended " << late << " ms after it " << where;
    }
    const std::uint32_t before = d_->Ticks();
    while (d_->WaitEventUntil(before - 1000)) {
    }
    EXPECT_LE(d_->Ticks() - before, kFewMs) << "a wait until a tick already gone waited " << where;
  }
}

// An idle window waits without waking for SDL's pump; a focus change after a quiet spell still
// reaches it.
TEST_F(SdlTest, FocusChangesReachAProgramThatWaitsLong) {
  if (const std::string why = Missing(true, "xdotool"); !why.empty()) SKIP_FOR(why);
  const std::string id = ShowAndFind("WevoSdlFocus");
  ASSERT_FALSE(id.empty());
  Shell("xdotool windowactivate --sync " + id);
  ASSERT_TRUE(Await(EventType::kFocusGained));
  while (d_->WaitEvent(500)) {
  }

  // A second of waiting on a shown, idle window is one sleep: SDL's pump, at 20 a second,
  // would wake the thread as often.
  const long switches = ContextSwitches();
  EXPECT_EQ(d_->WaitEvent(1000), std::nullopt) << "an idle window had an event";
  EXPECT_LE(ContextSwitches() - switches, 3) << "an idle wait woke up again and again";

  // Another window takes the focus.
  ::Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const ::Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(x, other);
  XSync(x, False);
  Shell("xdotool windowactivate --sync " + std::to_string(other));
  std::optional<Event> lost;
  for (int i = 0; i < 3 && !lost; ++i) {
    if (auto e = d_->WaitEvent(2000); e && e->type == EventType::kFocusLost) lost = e;
  }
  EXPECT_TRUE(lost) << "the focus change never came";
  XDestroyWindow(x, other);
  XCloseDisplay(x);
}

TEST_F(SdlTest, WindowManagerSeesAFixedFrameAndClosesThroughUs) {
  if (const std::string why = Missing(true, "xdotool xprop"); !why.empty()) SKIP_FOR(why);
  const std::string win = ShowAndFind("WevoSdlTest");
  ASSERT_FALSE(win.empty());

  // flags functions|decorations; functions move|close; decorations border|title|menu.
  const std::string motif = Shell("xprop -id " + win + " _MOTIF_WM_HINTS");
  EXPECT_NE(motif.find("= 0x3, 0x24, 0x1a"), std::string::npos) << motif;
  const std::string normal = Shell("xprop -id " + win + " WM_NORMAL_HINTS");
  EXPECT_NE(normal.find("minimum size: 320 by 240"), std::string::npos) << normal;
  EXPECT_NE(normal.find("maximum size: 320 by 240"), std::string::npos) << normal;

  // openbox takes Alt+F4 and asks the window to close: that must reach us as a close event.
  Shell("xdotool windowactivate --sync " + win + " key --clearmodifiers alt+F4");
  auto close = Await(EventType::kClose);
  ASSERT_TRUE(close);
  EXPECT_EQ(close->window, w_);
}

// A real pointer, moved and clicked through XTEST, at zoom 1 and 2: each place in the window
// arrives as the content pixel that shows there, the window's position divided by the zoom.
class SdlPointerTest : public SdlTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    zoom_ = GetParam();
    content_width_ = 160;
    content_height_ = 120;
    SdlTest::SetUp();
  }

  // The last pointer event of `type` within a moment, once the X server has moved the pointer.
  std::optional<Event> Last(EventType type) {
    std::optional<Event> last;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
      if (auto e = d_->WaitEvent(50); e && e->type == type) last = e;
    }
    return last;
  }
};

TEST_P(SdlPointerTest, APlaceInTheWindowArrivesAsTheContentPixelShownThere) {
  if (const std::string why = Missing(false, "xdotool"); !why.empty()) SKIP_FOR(why);
  const int zoom = GetParam();
  const std::string id = ShowAndFind("WevoSdlPointer" + std::to_string(zoom));
  ASSERT_FALSE(id.empty());
  const int width = 160 * zoom, height = 120 * zoom;  // the window's pixels
  struct Place {
    int x, y;
  };
  for (const Place p : {Place{0, 0}, Place{1, 1}, Place{3, 2}, Place{101, 57},
                        Place{width - 1, 0}, Place{0, height - 1}, Place{width - 1, height - 1}}) {
    Shell("xdotool mousemove --sync --window " + id + " " + std::to_string(p.x) + " " +
          std::to_string(p.y));
    const auto moved = Last(EventType::kMouseMove);
    ASSERT_TRUE(moved) << "no motion at " << p.x << "," << p.y;
    EXPECT_EQ(moved->window, w_);
    EXPECT_EQ(moved->x, p.x / zoom) << "window " << p.x << "," << p.y << " at zoom " << zoom;
    EXPECT_EQ(moved->y, p.y / zoom) << "window " << p.x << "," << p.y << " at zoom " << zoom;
  }

  // A click: the button goes down and up where the pointer is.
  Shell("xdotool mousemove --sync --window " + id + " 101 57 click 1");
  for (const EventType type : {EventType::kMouseDown, EventType::kMouseUp}) {
    const auto e = Await(type);
    ASSERT_TRUE(e) << "no button event";
    EXPECT_EQ(e->button, MouseButton::kLeft);
    EXPECT_EQ(e->x, 101 / zoom);
    EXPECT_EQ(e->y, 57 / zoom);
  }
}

INSTANTIATE_TEST_SUITE_P(Zoom, SdlPointerTest, ::testing::Values(1, 2));

// The window system first hears of a window when it is shown, and then at the size it has by
// then, with its title: a window made hidden and resized before it is shown (as the program's
// main window is) is never made at the size it started with.
TEST_F(SdlTest, TheNativeWindowIsMadeWhenFirstShownAtTheSizeItHasThen) {
  ASSERT_TRUE(d_->DestroyWindow(w_));
  w_ = d_->NewWindow("WevoSdlFirstShown", content_width_, content_height_);
  ::Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  XSync(x, False);
  ASSERT_TRUE(d_->Resize(w_, 324, 343));
  XSync(x, False);
  EXPECT_EQ(XPending(x), 0) << "a window was made before it was shown";

  ASSERT_TRUE(d_->Show(w_));
  ASSERT_TRUE(Await(EventType::kExpose));
  XSync(x, False);
  int made = 0;
  while (XPending(x) > 0) {
    XEvent e;
    XNextEvent(x, &e);
    if (e.type != CreateNotify) continue;  // the window manager's frame is made too
    char* name = nullptr;
    if (XFetchName(x, e.xcreatewindow.window, &name) != 0 && name != nullptr) {
      if (std::string(name) == "WevoSdlFirstShown") {
        ++made;
        EXPECT_EQ(e.xcreatewindow.width, 324);
        EXPECT_EQ(e.xcreatewindow.height, 343);
      }
      XFree(name);
    }
  }
  EXPECT_EQ(made, 1);
  XCloseDisplay(x);
}

// A present whose damage is smaller than its area sends the window system that damage
// alone: the rest of the window keeps what was presented before. The second picture has a
// colour of its own at each pixel, in rows longer than the view (a stride with room to spare),
// so that each damaged pixel must come from its own place.
TEST_F(SdlTest, OnlyTheDamageReachesTheWindow) {
  if (const std::string why = Missing(false, "xdotool"); !why.empty()) SKIP_FOR(why);
  const std::string id = ShowAndFind("WevoSdlChanged");
  ASSERT_FALSE(id.empty());
  const auto win = static_cast<::Window>(std::stoul(id));

  constexpr int kStride = 336;
  // Values that a 16-bit screen's 5, 6 and 5 bits hold exactly.
  const auto pattern = [](int px, int y) {
    return 0x400000u | static_cast<std::uint32_t>(px % 64 * 4) << 8 |
           static_cast<std::uint32_t>(y % 32 * 8);
  };
  std::vector<std::uint32_t> first(320 * 240, 0x102030), second(kStride * 240, 0xFFFFFF);
  for (int y = 0; y < 240; ++y) {
    for (int px = 0; px < 320; ++px) {
      second[static_cast<std::size_t>(y * kStride + px)] = pattern(px, y);
    }
  }
  const PixelView a{first.data(), 320, 240, 320 * 4}, b{second.data(), 320, 240, kStride * 4};
  ASSERT_TRUE(d_->Present(w_, a, {0, 0, 320, 240}));
  const Rect damage[] = {{10, 20, 30, 25}, {300, 230, 400, 400}};
  ASSERT_TRUE(d_->Present(w_, b, {0, 0, 320, 240}, damage));

  ::Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  XImage* image = XGetImage(x, win, 0, 0, 320, 240, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int wrong = 0;
  for (int y = 0; y < 240; ++y) {
    for (int px = 0; px < 320; ++px) {
      const bool changed = (px >= 10 && px < 30 && y >= 20 && y < 25) || (px >= 300 && y >= 230);
      const std::uint32_t want = changed ? pattern(px, y) : 0x102030u;
      if (Rgb(*image, XGetPixel(image, px, y)) != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  XDestroyImage(image);
  XCloseDisplay(x);
}

// Every 8-bit value of each channel reaches the window as the screen's visual holds it: cut to
// the visual's bits where it has fewer (16-bit: RGB565), its bits repeated where it has more
// (30-bit: 10 a channel, so that full intensity stays full).
TEST_F(SdlTest, EveryChannelValueShowsAsTheVisualHoldsIt) {
  if (const std::string why = Missing(false, "xdotool"); !why.empty()) SKIP_FOR(why);
  const std::string id = ShowAndFind("WevoSdlDepth");
  ASSERT_FALSE(id.empty());
  const auto win = static_cast<::Window>(std::stoul(id));

  // Column x holds red x, green 255 - x and blue x * 7 (mod 256), so that every value of each
  // channel appears beside different values of the others.
  std::vector<std::uint32_t> ramp(320 * 240);
  const auto colour = [](int x) {
    const auto v = static_cast<std::uint32_t>(x % 256);
    return v << 16 | (255 - v) << 8 | ((v * 7) & 0xFF);
  };
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) ramp[static_cast<std::size_t>(y * 320 + x)] = colour(x);
  }
  ASSERT_TRUE(d_->Present(w_, {ramp.data(), 320, 240, 320 * 4}, {0, 0, 320, 240}));

  ::Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  XImage* image = XGetImage(x, win, 0, 0, 320, 240, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  const auto held = [](std::uint32_t v, unsigned long mask) {
    const int bits = std::popcount(mask);
    const unsigned long value =
        bits <= 8 ? v >> (8 - bits) : (v << (bits - 8)) | (v >> (16 - bits));
    return value << std::countr_zero(mask);
  };
  int wrong = 0;
  std::string first;
  for (int y = 0; y < 240; y += 60) {
    for (int px = 0; px < 320; ++px) {
      const std::uint32_t rgb = colour(px);
      const unsigned long want = held(rgb >> 16, image->red_mask) |
                                 held((rgb >> 8) & 0xFF, image->green_mask) |
                                 held(rgb & 0xFF, image->blue_mask);
      const unsigned long got = XGetPixel(image, px, y) &
                                (image->red_mask | image->green_mask | image->blue_mask);
      if (got != want && wrong++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d,%d): pixel 0x%lx, not 0x%lx (depth %d)", px, y, got,
                      want, image->depth);
        first = text;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << first;
  XDestroyImage(image);
  XCloseDisplay(x);
}

// An error about a window that is gone can still be on its way when a connection closes, after
// the display has shut down (SDL closes its own connections then): it must not end the process.
TEST_F(SdlTest, LateErrorsAboutGoneWindowsAreIgnoredAfterShutDown) {
  d_->DestroyWindow(w_);
  d_.reset();
  ::Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const ::Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(x, gone);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = gone;
  e.xclient.format = 32;
  XSendEvent(x, gone, False, NoEventMask, &e);
  XCloseDisplay(x);  // the BadWindow arrives here
  SUCCEED();
}

// Cuts the process's connections to the X server (both ways), as a server that ends does.
void CutXConnections() {
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_un peer{};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sun_family != AF_UNIX) {
      continue;
    }
    // The X server's socket, named in the file system or (with a leading nul) abstract.
    const std::string path(peer.sun_path, size - offsetof(sockaddr_un, sun_path));
    if (path.find("/.X11-unix/") != std::string::npos) shutdown(fd, SHUT_RDWR);
  }
}

// The X server gone while the program presents: Xlib finds it, in the middle of a request,
// before any wait does. Its IO error handler must end the process with the display's one line
// and status 1, not Xlib's message (nor a broken pipe's signal).
TEST_F(SdlTest, AnXServerLostInThePresentEndsTheProcessInOneLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(d_->Show(w_));
  ASSERT_TRUE(Await(EventType::kExpose));
  std::vector<std::uint32_t> sky(320 * 240, 0x6080C0);
  EXPECT_EXIT(
      {
        CutXConnections();
        d_->Present(w_, {sky.data(), 320, 240, 320 * 4}, {0, 0, 320, 240});
        d_->WaitEvent(1000);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1),
      "^lost the connection to the display \\(the X server :[0-9]+ went away\\)\n$");
}

// Started by a launcher with a start-up notification id: the id leaves the environment as the
// display opens (no child may take it for its own), the window carries it, and once the window
// is mapped a "remove" message for it, quoted, goes to the root window, once.
class SdlStartupTest : public SdlTest {
 protected:
  void SetUp() override {
    setenv("DESKTOP_STARTUP_ID", kId, 1);
    SdlTest::SetUp();
  }
  static constexpr const char* kId = "wevo \"test\"\\1_TIME42";
};

TEST_F(SdlStartupTest, TheLauncherHearsOnceThatTheWindowHasShown) {
  EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
  ::Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  XSelectInput(x, DefaultRootWindow(x), PropertyChangeMask);
  XSync(x, False);
  const Atom begin = XInternAtom(x, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom more = XInternAtom(x, "_NET_STARTUP_INFO", False);

  // The messages that reach the root within `ms`, each as its window and text, with whether
  // that window was mapped when it came.
  struct Message {
    ::Window window;
    std::string text;
    bool mapped;
  };
  const auto collect = [&](int ms) {
    std::vector<Message> done;
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      while (d_->WaitEvent(0)) {
      }
      if (XPending(x) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      XEvent e;
      XNextEvent(x, &e);
      if (e.type != ClientMessage || e.xclient.format != 8) continue;
      if (e.xclient.message_type == begin) text.clear();
      if (e.xclient.message_type != begin && e.xclient.message_type != more) continue;
      const char* b = e.xclient.data.b;
      const std::size_t n = std::find(b, b + 20, '\0') - b;
      text.append(b, n);
      if (n == 20) continue;
      XWindowAttributes a{};
      const bool mapped = XGetWindowAttributes(x, e.xclient.window, &a) != 0 &&
                          a.map_state == IsViewable;
      done.push_back({e.xclient.window, text, mapped});
    }
    return done;
  };

  const std::string win = ShowAndFind("WevoStartupTest");
  ASSERT_FALSE(win.empty());
  std::vector<Message> sent = collect(500);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text, R"(remove: ID="wevo \"test\"\\1_TIME42")");
  EXPECT_EQ(sent[0].window, std::stoul(win));
  EXPECT_TRUE(sent[0].mapped) << "the launch ended before the window was mapped";
  const std::string property = Shell("xprop -id " + win + " _NET_STARTUP_ID");
  EXPECT_NE(property.find(R"(= "wevo \"test\"\\1_TIME42")"), std::string::npos) << property;

  d_->Hide(w_);
  d_->Show(w_);
  EXPECT_TRUE(collect(300).empty()) << "a second show ended the launch again";
  XCloseDisplay(x);
}

}  // namespace
}  // namespace wevo::display
