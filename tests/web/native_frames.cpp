// web-native-frames: the frames that the browser test compares the page's frames with. It runs
// the program on the headless display, chooses a scene from the menu with the keyboard
// (Alt+G, Down for Against Move, Enter) and writes the client area of the chosen frames.
//
//   web-native-frames --scene free|against [--time SECONDS] --frames N[,N...] DIR
//
// A frame is a present of the whole client area while the scene runs, frame 0 the first (as
// the recorder counts them). DIR gets <scene>-<N>.rgb (the client area, 3 bytes a pixel, rows
// top-down) for every chosen frame and layout.json with the content size and the client area.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "MainFrame.h"
#include "SpriteApp.h"
#include "display/headless.h"
#include "framework/run.h"
#include "kernel/kernel.h"
#include "user/testing.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: web-native-frames --scene free|against [--time SECONDS] "
               "--frames N[,N...] DIR\n");
  return 2;
}

// Collects the frame numbers in a set, so order and repeats don't matter: "3,1,3" gives {1, 3}.
// Each item must be a whole decimal number from 0 to 1999, so "5x" and ",3" are refused. One
// trailing comma passes, because the text left after it is empty. On failure, items already read
// stay in the set, and the caller then ends with the usage text.
bool ParseFrames(std::string_view text, std::set<int>* frames) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string item(text.substr(0, comma));
    char* end = nullptr;
    const long n = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || n < 0 || n > 1999) return false;
    frames->insert(static_cast<int>(n));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return !frames->empty();
}

}  // namespace

// Sets up two display handlers and hands control to the application: the starved handler sends the
// keys and later ends the run, while the present handler counts and writes frames. Both share the
// locals below by reference, which therefore have to outlive RunApplication. Exits with 0 on
// success, 1 when the run failed and 2 for bad arguments.
int main(int argc, char** argv) {
  std::string scene;
  std::string dir;
  long long seed = 0;
  std::set<int> frames;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--scene" && i + 1 < argc) {
      scene = argv[++i];
    } else if (arg == "--time" && i + 1 < argc) {
      seed = std::atoll(argv[++i]);
    } else if (arg == "--frames" && i + 1 < argc) {
      if (!ParseFrames(argv[++i], &frames)) return Usage();
    } else if (!arg.starts_with("-") && dir.empty()) {
      dir = argv[i];
    } else {
      // An option without its value, an unknown option and a second folder name end up here too.
      return Usage();
    }
  }
  if ((scene != "free" && scene != "against") || frames.empty() || dir.empty()) return Usage();

  auto display = std::make_shared<wevo::display::HeadlessDisplay>();
  CSpriteApp app;
  // The set is sorted and known not to be empty, so its last element is the highest frame wanted.
  const int last = *frames.rbegin();
  int frame = -1;
  int written = 0;
  bool closing = false;
  std::string error;

  // Looked up again at each use, since the window doesn't exist before startup or after it is
  // destroyed.
  auto main_frame = [&app]() -> CMainFrame* {
    auto* f = static_cast<CMainFrame*>(app.m_pMainWnd);
    return f != nullptr && f->m_hWnd != nullptr ? f : nullptr;
  };
  // Asks for a close once only. With no window yet the flag stays unset, so a later call can still
  // do it.
  auto close = [&](wevo::display::HeadlessDisplay& d) {
    if (closing || d.Windows().empty()) return;
    closing = true;
    d.RequestClose(d.Windows().back());
  };

  int waits = 0;
  // The first call starts the scene if the window is up; any other call means that nothing more
  // will come, and ends the run.
  display->SetStarvedHandler([&](wevo::display::HeadlessDisplay& d) {
    if (waits++ == 0 && !d.Windows().empty() && main_frame() != nullptr) {
      const wevo::display::WindowId w = d.Windows().back();
      CMainFrame* f = main_frame();
      const std::optional<wevo::user::ContentLayout> layout = wevo::user::LayoutOf(f->m_hWnd);
      if (layout) {
        const RECT& c = layout->client;
        std::ofstream json(dir + "/layout.json");
        json << "{\"width\": " << layout->content.cx << ", \"height\": " << layout->content.cy
             << ", \"client\": [" << c.left << ", " << c.top << ", " << c.right << ", "
             << c.bottom << "]}\n";
      }
      d.KeyPress(w, wevo::display::Key::kG, wevo::display::kModAlt, 10);
      if (scene == "against") d.KeyPress(w, wevo::display::Key::kDown, 0, 20);
      d.KeyPress(w, wevo::display::Key::kReturn, 0, 30);
      return;
    }
    // An earlier write error is kept, being nearer to the cause.
    if (error.empty() && frame < last) error = "the scene did not show every frame asked for";
    close(d);
  });

  display->SetPresentHandler([&](wevo::display::WindowId,
                                 const wevo::display::HeadlessWindowState& state,
                                 const wevo::Rect& area) {
    CMainFrame* f = main_frame();
    if (f == nullptr || !f->m_bBusy || closing) return;
    const std::optional<wevo::user::ContentLayout> layout = wevo::user::LayoutOf(f->m_hWnd);
    if (!layout) return;
    const RECT& c = layout->client;
    // A partial present must not advance the count, or later frames would get the wrong numbers.
    if (area != wevo::Rect{c.left, c.top, c.right, c.bottom}) return;
    ++frame;
    if (frames.count(frame) != 0) {
      std::vector<unsigned char> rgb;
      for (int y = c.top; y < c.bottom; ++y) {
        for (int x = c.left; x < c.right; ++x) {
          const std::uint32_t p = state.Pixel(x, y);
          // Red, green, blue from the low 24 bits: 0x00123456 is stored as 12 34 56 (hex).
          rgb.push_back(static_cast<unsigned char>(p >> 16));
          rgb.push_back(static_cast<unsigned char>(p >> 8));
          rgb.push_back(static_cast<unsigned char>(p));
        }
      }
      const std::string path = dir + "/" + scene + "-" + std::to_string(frame) + ".rgb";
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(rgb.data()),
                static_cast<std::streamsize>(rgb.size()));
      if (!out) error = "cannot write " + path;
      ++written;
    }
    if (frame == last) close(*display);
  });

  // Has to precede the run, so that the scene starts from the given time.
  wevo::kernel::SetCalendarTime(static_cast<std::time_t>(seed));
  wevo::framework::RunOptions run;
  run.display = display;
  const int code = wevo::framework::RunApplication(app, run);
  if (error.empty() && code != 0) error = "the program ended with status " + std::to_string(code);
  // Repeated numbers count once here: "3,3" expects one file.
  if (error.empty() && written != static_cast<int>(frames.size())) error = "frames missing";
  if (!error.empty()) {
    std::fprintf(stderr, "web-native-frames: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
