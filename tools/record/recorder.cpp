#include "recorder.h"

#include <charconv>
#include <chrono>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "MainFrame.h"
#include "SpriteApp.h"
#include "display/headless.h"
#include "framework/run.h"
#include "gif_writer.h"
#include "kernel/kernel.h"
#include "user/internal.h"

namespace wevo::record {

namespace {

template <typename T>
bool ParseNumber(std::string_view text, T* out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

// FIRST:LAST, both inside the scene, FIRST <= LAST.
bool ParseFrames(std::string_view text, int* first, int* last) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return ParseNumber(text.substr(0, colon), first) && ParseNumber(text.substr(colon + 1), last) &&
         *first >= 0 && *first <= *last && *last < kSceneFrames;
}

}  // namespace

std::string Usage(const std::string& program) {
  return "usage: " + program +
         " --scene free|against --output FILE [--time SECONDS] [--window]"
         " [--frames FIRST:LAST] [--zoom N]\n"
         "  --scene free|against  the scene: Free Move or Against Move\n"
         "  --output FILE         the animated GIF to write (- for standard output)\n"
         "  --time SECONDS        the calendar time that seeds Free Move (default: now)\n"
         "  --window              the whole window with its menu bar (default: the client area)\n"
         "  --frames FIRST:LAST   the scene's frames to write, 0 to 1999 (default 0:1999)\n"
         "  --zoom N              each pixel as an N x N block, N from 1 to 4 (default 1)\n";
}

ParseResult ParseArguments(std::span<const char* const> args) {
  ParseResult result;
  Options options;
  bool have_scene = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i] != nullptr ? args[i] : "";
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    auto take_value = [&]() -> std::optional<std::string_view> {
      if (value) return value;
      if (i + 1 < args.size() && args[i + 1] != nullptr) return std::string_view(args[++i]);
      return std::nullopt;
    };
    auto fail = [&](std::string message) {
      result.error = std::move(message);
      return result;
    };
    if (name == "--help" || name == "-h") {
      result.help = true;
      return result;
    }
    if (name == "--window") {
      if (value) return fail("--window takes no value");
      options.window = true;
    } else if (name == "--scene") {
      auto v = take_value();
      if (!v) return fail("--scene needs free or against");
      if (*v == "free") {
        options.scene = Scene::kFreeMove;
      } else if (*v == "against") {
        options.scene = Scene::kAgainstMove;
      } else {
        return fail("--scene: '" + std::string(*v) + "' is neither free nor against");
      }
      have_scene = true;
    } else if (name == "--output") {
      auto v = take_value();
      if (!v || v->empty()) return fail("--output needs a file name");
      options.output = std::string(*v);
    } else if (name == "--time") {
      auto v = take_value();
      std::time_t seconds = 0;
      if (!v || !ParseNumber(*v, &seconds) || seconds < 0) {
        return fail("--time needs a number of seconds since 1970, 0 or more");
      }
      options.time = seconds;
    } else if (name == "--frames") {
      auto v = take_value();
      if (!v || !ParseFrames(*v, &options.first, &options.last)) {
        return fail("--frames needs FIRST:LAST with 0 <= FIRST <= LAST <= " +
                    std::to_string(kSceneFrames - 1));
      }
    } else if (name == "--zoom") {
      auto v = take_value();
      long zoom = 0;
      if (!v || !ParseNumber(*v, &zoom) || zoom < 1 || zoom > display::kMaxZoom) {
        return fail("--zoom needs a whole number from 1 to " + std::to_string(display::kMaxZoom));
      }
      options.zoom = static_cast<int>(zoom);
    } else {
      return fail("unknown option '" + std::string(arg) + "'");
    }
  }
  if (!have_scene) {
    result.error = "--scene is missing";
  } else if (options.output.empty()) {
    result.error = "--output is missing";
  } else {
    result.options = std::move(options);
  }
  return result;
}

Result Record(const Options& options) {
  Result result;
  result.seed =
      options.time.value_or(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));

  // Fail before running anything when the file cannot be written.
  std::unique_ptr<GifWriter> writer = GifWriter::Create(options.output, &result.error);
  if (writer == nullptr) return result;

  auto display = std::make_shared<display::HeadlessDisplay>(options.zoom);
  const int zoom = options.zoom;
  CSpriteApp app;
  int scene_frame = -1;  // the scene's frames presented so far, less one
  bool closing = false;
  std::string error;

  auto main_frame = [&app]() -> CMainFrame* {
    auto* frame = static_cast<CMainFrame*>(app.m_pMainWnd);
    return frame != nullptr && frame->m_hWnd != nullptr ? frame : nullptr;
  };
  auto close = [&](display::HeadlessDisplay& d) {
    if (closing) return;
    closing = true;
    const std::vector<display::WindowId> windows = d.Windows();
    if (!windows.empty()) d.RequestClose(windows.back());
  };

  // The program waits for input twice: once shown, and (after a whole scene) once it ended.
  int waits = 0;
  display->SetStarvedHandler([&](display::HeadlessDisplay& d) {
    const std::vector<display::WindowId> windows = d.Windows();
    if (waits++ == 0 && !windows.empty() && main_frame() != nullptr) {
      // Alt+G opens "&Go" with Free Move selected; Down moves to Against Move.
      const display::WindowId w = windows.back();
      d.KeyPress(w, display::Key::kG, display::kModAlt, 10);
      if (options.scene == Scene::kAgainstMove) d.KeyPress(w, display::Key::kDown, 0, 20);
      d.KeyPress(w, display::Key::kReturn, 0, 30);
      return;
    }
    if (scene_frame < 0 && error.empty()) {
      error = "the scene did not start from the menu";
    } else if (scene_frame < options.last && error.empty()) {
      error = "the scene ended after " + std::to_string(scene_frame + 1) + " frames";
    }
    closing = false;
    close(d);
  });

  display->SetPresentHandler(
      [&](display::WindowId, const display::HeadlessWindowState& state, const display::Rect& area) {
        CMainFrame* frame = main_frame();
        if (frame == nullptr || !frame->m_bBusy || closing || !error.empty()) return;
        const std::optional<user::ContentLayout> layout = user::LayoutOf(frame->m_hWnd);
        if (!layout) return;
        const RECT& c = layout->client;
        const display::Rect client{c.left * zoom, c.top * zoom, c.right * zoom, c.bottom * zoom};
        if (area != client) return;  // not a frame
        ++scene_frame;
        if (scene_frame < options.first) return;

        display::Rect shown =
            options.window ? display::Rect{0, 0, state.width, state.height} : client;
        if (writer->Frames() == 0) {
          const CDibBitmap& canvas = frame->m_canvas;
          std::vector<std::uint32_t> table;
          for (int i = 0; i < canvas.m_nColors && i < 256; ++i) {
            const RGBQUAD& q = canvas.m_pInfo->bmiColors[i];
            table.push_back((std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) |
                            q.rgbBlue);
          }
          if (!writer->Start(shown.right - shown.left, shown.bottom - shown.top, table)) {
            error = writer->error();
          }
        }
        display::PixelView view{
            state.pixels.data() + static_cast<std::size_t>(shown.top) * state.width + shown.left,
            shown.right - shown.left, shown.bottom - shown.top,
            static_cast<std::ptrdiff_t>(state.width) * 4};
        if (error.empty() && !writer->AddFrame(view)) error = writer->error();
        if (!error.empty() || scene_frame == options.last) close(*display);
      });

  kernel::SetCalendarTime(result.seed);
  framework::RunOptions run;
  run.display = display;
  const int code = framework::RunApplication(app, run);
  kernel::SetCalendarTime(std::nullopt);

  const int wanted = options.last - options.first + 1;
  if (!error.empty()) {
    result.error = error;
  } else if (code != 0) {
    result.error = "the program ended with status " + std::to_string(code);
  } else if (writer->Frames() != wanted) {
    result.error = "the program presented " + std::to_string(writer->Frames()) + " of " +
                   std::to_string(wanted) + " frames";
  } else if (!writer->Finish()) {
    result.error = writer->error();
  }
  if (!result.error.empty()) return result;  // the writer leaves a regular file as it was

  result.frames = writer->Frames();
  result.width = writer->Width();
  result.height = writer->Height();
  result.approximated = writer->ApproximatedPixels();
  result.bytes = writer->Bytes();
  result.ok = true;
  return result;
}

}  // namespace wevo::record
