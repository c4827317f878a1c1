/*
 * Runs the application on a headless display and records it through two callbacks. The starved
 * handler types the menu choice at the first wait for input and closes the window at a later one;
 * the present handler counts the scene's frames and passes those in range to the GifWriter. They
 * share scene_frame, closing and error with the code after RunApplication, which finishes the file
 * only if no error was noted and the expected number of frames arrived.
 */
#include "recorder.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <vector>

#include "MainFrame.h"
#include "SpriteApp.h"
#include "display/headless.h"
#include "framework/run.h"
#include "gif_writer.h"
#include "kernel/kernel.h"
#include "user/testing.h"

namespace wevo::record {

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
  // Presents can still arrive after the request, so closing both blocks a second request and tells
  // the present handler to stop recording.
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
    // The present handler may already have asked for a close; a program that waits for input again
    // is still running, so the guard is dropped and the request repeated.
    closing = false;
    close(d);
  });

  display->SetPresentHandler(
      [&](display::WindowId, const display::HeadlessWindowState& state, const wevo::Rect& area) {
        CMainFrame* frame = main_frame();
        if (frame == nullptr || !frame->m_bBusy || closing || !error.empty()) return;
        const std::optional<user::ContentLayout> layout = user::LayoutOf(frame->m_hWnd);
        if (!layout) return;
        const RECT& c = layout->client;
        // The layout is in unzoomed pixels and presents are in zoomed ones: at zoom 2, a client of
        // 0, 20, 320, 220 becomes 0, 40, 640, 440.
        const wevo::Rect client{c.left * zoom, c.top * zoom, c.right * zoom, c.bottom * zoom};
        if (area != client) return;  // not a frame
        ++scene_frame;
        if (scene_frame < options.first) return;

        wevo::Rect shown =
            options.window ? wevo::Rect{0, 0, state.width, state.height} : client;
        // The frame size and colour table are taken from the live window, so Start waits for the
        // first recorded frame. If it fails, error is set and later presents are ignored.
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
        const wevo::PixelView content = state.View();
        // Crops without copying: the view starts at the shown area's corner but keeps the stride
        // of the whole window.
        const wevo::PixelView view{content.Row(shown.top) + shown.left, shown.right - shown.left,
                                   shown.bottom - shown.top, content.stride_bytes};
        if (error.empty() && !writer->AddFrame(view)) error = writer->error();
        if (!error.empty() || scene_frame == options.last) close(*display);
      });

  kernel::SetCalendarTime(result.seed);
  framework::RunOptions run;
  run.display = display;
  const int code = framework::RunApplication(app, run);
  kernel::SetCalendarTime(std::nullopt);

  const int wanted = options.last - options.first + 1;
  // An error noted during the run is reported ahead of the exit status and the frame count, which
  // may only be its consequences. With first 100 and last 149, wanted is 50. Finish runs only when
  // these checks pass, so a partial recording is not committed.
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
