// The browser's text backend: the canvas's own text drawing, with the font that the page serves
// (DejaVu Sans, which the program's worker loads before the program starts, web/worker.js), in
// an OffscreenCanvas of the worker. A string is drawn once into a scratch canvas, and what the
// front blends is its coverage (the alpha the canvas drew), as it blends FreeType's glyphs on
// the desktop.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "face.h"

namespace wevo::text {
namespace {

// The worker's scratch canvas for the font `css` (a CSS font shorthand).
// Fills metrics[0..1] with the font's ascent and descent in pixels (fractional, as the canvas
// reports them) and returns 1 when the browser has the family loaded, 0 when it does not.
EM_JS(int, wevo_text_open, (const char* css, double* metrics), {
  var font = UTF8ToString(css);
  if (!self.fonts || !self.fonts.check(font)) return 0;
  if (!Module.wevoText) {
    Module.wevoText = new OffscreenCanvas(1, 1).getContext('2d', {willReadFrequently: true});
  }
  var ctx = Module.wevoText;
  ctx.font = font;
  var m = ctx.measureText('Hg');
  HEAPF64[metrics >> 3] = m.fontBoundingBoxAscent;
  HEAPF64[(metrics >> 3) + 1] = m.fontBoundingBoxDescent;
  return 1;
});

// The advance width in pixels of a UTF-8 string, as the canvas lays it out.
EM_JS(double, wevo_text_measure, (const char* css, const char* utf8, int length), {
  var ctx = Module.wevoText;
  ctx.font = UTF8ToString(css);
  return ctx.measureText(UTF8ToString(utf8, length)).width;
});

// Draws a UTF-8 string with its baseline at (pad, ascent) of a width × height scratch area and
// copies the coverage (0..255 per pixel, rows top-down) to `out`.
EM_JS(void, wevo_text_render,
      (const char* css, const char* utf8, int length, int pad, int ascent, int width, int height,
       std::uint8_t* out),
      {
        var ctx = Module.wevoText;
        var canvas = ctx.canvas;
        if (canvas.width < width) canvas.width = width;
        if (canvas.height < height) canvas.height = height;
        ctx.clearRect(0, 0, width, height);
        ctx.font = UTF8ToString(css);
        ctx.fillStyle = '#000';
        ctx.textBaseline = 'alphabetic';
        ctx.fillText(UTF8ToString(utf8, length), pad, ascent);
        var pixels = ctx.getImageData(0, 0, width, height).data;
        for (var i = 0, n = width * height; i < n; ++i) HEAPU8[out + i] = pixels[i * 4 + 3];
      });

// Room left of the pen for glyphs that reach back (italic overhangs, negative bearings).
constexpr int kPad = 4;

// Far more than a menu ever shows; a flood of distinct strings only costs drawing them again.
constexpr std::size_t kMaxCachedRuns = 512;

// Widest run drawn: a scratch canvas of this size is all a canvas can be everywhere.
constexpr int kMaxWidth = 16384;

struct Run {
  int width = 0;   // coverage columns; column kPad is the pen's start
  int height = 0;  // one line: ascent + descent rows
  std::vector<std::uint8_t> coverage;
};

class CanvasFace final : public Face {
 public:
  CanvasFace(std::string css, int pixel_size, int ascent, int line)
      : css_(std::move(css)), pixel_size_(pixel_size), ascent_(ascent), line_(line) {}

  std::int64_t Advance(std::string_view utf8) const override {
    if (utf8.empty()) return 0;
    const double width =
        wevo_text_measure(css_.c_str(), utf8.data(), static_cast<int>(utf8.size()));
    return static_cast<std::int64_t>(std::min<double>(std::max(0.0, width + 0.5), INT32_MAX));
  }

  PenSpan Extent(std::string_view utf8, std::size_t begin, std::size_t end) const override {
    const std::int64_t left = Advance(utf8.substr(0, begin));
    if (end == begin) return {left, left};
    return {left, Advance(utf8.substr(0, end))};
  }

  std::int64_t Cover(std::string_view utf8,
                     const std::function<void(const Coverage&)>& blend) const override {
    if (utf8.empty()) return 0;
    const std::int64_t width = Advance(utf8);
    const Run& run = RunFor(utf8, width);
    blend({-kPad, 0, run.width, run.height, run.coverage.data()});
    return width;
  }

 private:
  const Run& RunFor(std::string_view utf8, std::int64_t advance) const {
    const std::string key(utf8);
    if (auto it = runs_.find(key); it != runs_.end()) return it->second;
    if (runs_.size() >= kMaxCachedRuns) runs_.clear();
    Run run;
    // Room for the advance, a glyph's overhang on either side and the pad.
    run.width =
        static_cast<int>(std::min<std::int64_t>(advance + pixel_size_ + 2 * kPad, kMaxWidth));
    run.height = line_;
    run.coverage.resize(static_cast<std::size_t>(run.width) * static_cast<std::size_t>(run.height));
    wevo_text_render(css_.c_str(), utf8.data(), static_cast<int>(utf8.size()), kPad, ascent_,
                     run.width, run.height, run.coverage.data());
    return runs_.emplace(key, std::move(run)).first->second;
  }

  std::string css_;  // e.g. 12px "DejaVu Sans"
  int pixel_size_;
  int ascent_;
  int line_;  // ascent + descent
  mutable std::unordered_map<std::string, Run> runs_;
};

}  // namespace

FontSource UiFontSource() { return {{}, kUiFamily, kUiPixelSize}; }

OpenedFace OpenFace(const FontSource& source, std::string* error) {
  const std::string& family = source.family;
  if (family.empty()) {
    if (error) {
      *error = "no font family given: in the browser fonts come from the page";
    }
    return {};
  }
  if (family.find_first_of("\"\\") != std::string::npos) {
    if (error) *error = "no font found for \"" + family + "\"";
    return {};
  }
  std::string css = std::to_string(source.pixel_size) + "px \"" + family + "\"";
  double vertical[2] = {0, 0};
  if (!wevo_text_open(css.c_str(), vertical)) {
    if (error) *error = "no font found for \"" + family + "\"";
    return {};
  }
  OpenedFace opened;
  opened.family = family;
  // Whole pixels as FreeType gives them: ascent and descent rounded up.
  Metrics& m = opened.metrics;
  m.ascent = static_cast<int>(std::ceil(vertical[0] - 1e-6));
  m.descent = static_cast<int>(std::ceil(vertical[1] - 1e-6));
  m.line_height = m.ascent + m.descent;
  // The canvas does not tell where the underline goes: DejaVu Sans (the font the page serves)
  // has it 130/2048 em below the baseline, 90/2048 em thick.
  m.underline_thickness = std::max(1, static_cast<int>(source.pixel_size * 90 / 2048.0 + 0.5));
  m.underline_offset = std::max(1, static_cast<int>(source.pixel_size * 130 / 2048.0 + 0.5));
  opened.face =
      std::make_unique<CanvasFace>(std::move(css), source.pixel_size, m.ascent, m.line_height);
  return opened;
}

}  // namespace wevo::text
