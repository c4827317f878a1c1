// Text in the browser: the canvas's own text drawing, with the font that the page serves
// (DejaVu Sans through @font-face), behind the same interface as FreeType on the desktop. A
// string is drawn once into a scratch canvas; its coverage (the alpha the canvas drew) is
// blended into our buffers exactly as FreeType's glyph coverage is.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/text.h"

namespace wevo::text {
namespace {

// The page's scratch canvas for the font `css` (a CSS font shorthand).
// Fills metrics[0..1] with the font's ascent and descent in pixels (fractional, as the canvas
// reports them) and returns 1 when the browser has the family loaded, 0 when it does not.
EM_JS(int, wevo_text_open, (const char* css, double* metrics), {
  var font = UTF8ToString(css);
  if (!document.fonts || !document.fonts.check(font)) return 0;
  if (!Module.wevoText) {
    var canvas = document.createElement('canvas');
    Module.wevoText = canvas.getContext('2d', {willReadFrequently: true});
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

struct Run {
  int width = 0;   // coverage columns; column kPad is the pen's start
  int height = 0;  // one line: ascent + descent rows
  std::vector<std::uint8_t> coverage;
};

bool SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool ValidBuffer(const PixelBuffer& b) {
  if (b.pixels == nullptr || b.width <= 0 || b.height <= 0) return false;
  if (b.stride_bytes % 4 != 0) return false;
  return std::abs(b.stride_bytes) >= static_cast<std::ptrdiff_t>(b.width) * 4;
}

std::uint32_t* Row(const PixelBuffer& b, std::int64_t y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(b.pixels) +
                                          static_cast<std::ptrdiff_t>(y) * b.stride_bytes);
}

// Blends `color` over `dst` by coverage a (0..255), rounding to nearest.
std::uint32_t Blend(std::uint32_t dst, std::uint32_t color, unsigned a) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((dst >> shift) & 0xFF);
    const int c = static_cast<int>((color >> shift) & 0xFF);
    const int v = d + ((c - d) * static_cast<int>(a) + (c >= d ? 127 : -127)) / 255;
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

}  // namespace

struct Font::Impl {
  std::string css;  // e.g. 12px "DejaVu Sans"
  Metrics metrics;
  int pixel_size = 0;
  std::string file;
  std::string family;
  mutable std::unordered_map<std::string, Run> runs;

  int Measure(std::string_view utf8) const {
    if (utf8.empty()) return 0;
    const double width =
        wevo_text_measure(css.c_str(), utf8.data(), static_cast<int>(utf8.size()));
    return static_cast<int>(std::min<double>(std::max(0.0, width + 0.5), INT32_MAX));
  }

  const Run& RunFor(std::string_view utf8) const {
    const std::string key(utf8);
    if (auto it = runs.find(key); it != runs.end()) return it->second;
    if (runs.size() >= kMaxCachedRuns) runs.clear();
    Run run;
    // Room for the advance, a glyph's overhang on either side and the pad.
    run.width = std::min(Measure(utf8) + pixel_size + 2 * kPad, kMaxWidth);
    run.height = metrics.ascent + metrics.descent;
    run.coverage.resize(static_cast<std::size_t>(run.width) * static_cast<std::size_t>(run.height));
    wevo_text_render(css.c_str(), utf8.data(), static_cast<int>(utf8.size()), kPad,
                     metrics.ascent, run.width, run.height, run.coverage.data());
    return runs.emplace(key, std::move(run)).first->second;
  }

  // Widest run drawn: a scratch canvas of this size is all a canvas can be everywhere.
  static constexpr int kMaxWidth = 16384;
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::OpenFile(const std::string& path, int, std::string* error) {
  SetError(error, "cannot load the font file \"" + path +
                      "\": in the browser fonts come from the page");
  return nullptr;
}

std::unique_ptr<Font> Font::Open(std::string_view family, int pixel_size, std::string* error) {
  if (family.empty()) {
    SetError(error, "no font family given");
    return nullptr;
  }
  if (pixel_size < kMinPixelSize || pixel_size > kMaxPixelSize) {
    SetError(error, "font size " + std::to_string(pixel_size) + " px is out of range");
    return nullptr;
  }
  if (family.find_first_of("\"\\") != std::string_view::npos) {
    SetError(error, "no font found for \"" + std::string(family) + "\"");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->css = std::to_string(pixel_size) + "px \"" + std::string(family) + "\"";
  double vertical[2] = {0, 0};
  if (!wevo_text_open(impl->css.c_str(), vertical)) {
    SetError(error, "no font found for \"" + std::string(family) + "\"");
    return nullptr;
  }
  impl->pixel_size = pixel_size;
  impl->family = std::string(family);
  impl->file = "@font-face " + impl->family;

  // Whole pixels as FreeType gives them: ascent and descent rounded up.
  Metrics& m = impl->metrics;
  m.ascent = static_cast<int>(std::ceil(vertical[0] - 1e-6));
  m.descent = static_cast<int>(std::ceil(vertical[1] - 1e-6));
  m.line_height = m.ascent + m.descent;
  // The canvas does not tell where the underline goes: DejaVu Sans (the font the page serves)
  // has it 130/2048 em below the baseline, 90/2048 em thick.
  m.underline_thickness = std::max(1, static_cast<int>(pixel_size * 90 / 2048.0 + 0.5));
  m.underline_offset = std::max(1, static_cast<int>(pixel_size * 130 / 2048.0 + 0.5));
  m.underline_offset =
      std::clamp(m.underline_offset, 0, std::max(0, m.descent - m.underline_thickness));
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

std::unique_ptr<Font> Font::OpenUi(std::string* error) {
  return Open(kUiFamily, kUiPixelSize, error);
}

const Metrics& Font::metrics() const { return impl_->metrics; }
int Font::pixel_size() const { return impl_->pixel_size; }
const std::string& Font::file() const { return impl_->file; }
const std::string& Font::family() const { return impl_->family; }

int Font::Measure(std::string_view utf8) const { return impl_->Measure(utf8); }

Span Font::Extent(std::string_view utf8, std::size_t begin, std::size_t length) const {
  begin = std::min(begin, utf8.size());
  const std::size_t end = begin + std::min(length, utf8.size() - begin);
  const int left = impl_->Measure(utf8.substr(0, begin));
  if (end == begin) return {left, left};
  return {left, impl_->Measure(utf8.substr(0, end))};
}

int Font::Draw(const PixelBuffer& buffer, int x, int y, std::string_view utf8,
               std::uint32_t color, const Rect& clip) const {
  if (!ValidBuffer(buffer)) return 0;
  const int width = Measure(utf8);
  if (utf8.empty()) return 0;
  const Run& run = impl_->RunFor(utf8);
  const std::int64_t gx = static_cast<std::int64_t>(x) - kPad;
  const std::int64_t x0 = std::max<std::int64_t>({gx, clip.left, 0});
  const std::int64_t x1 = std::min<std::int64_t>({gx + run.width, clip.right, buffer.width});
  const std::int64_t y0 = std::max<std::int64_t>({y, clip.top, 0});
  const std::int64_t y1 =
      std::min<std::int64_t>({static_cast<std::int64_t>(y) + run.height, clip.bottom,
                              buffer.height});
  color &= 0x00FFFFFFu;
  for (std::int64_t py = y0; py < y1; ++py) {
    const std::uint8_t* cov = run.coverage.data() + (py - y) * run.width;
    std::uint32_t* row = Row(buffer, py);
    for (std::int64_t px = x0; px < x1; ++px) {
      const unsigned a = cov[px - gx];
      if (a == 0) continue;
      row[px] = a == 255 ? color : Blend(row[px] & 0x00FFFFFFu, color, a);
    }
  }
  return width;
}

Rect Font::UnderlineRect(std::string_view label) const {
  const Mnemonic m = StripMnemonic(label);
  if (m.index == Mnemonic::npos) return {};
  const Span span = Extent(m.text, m.index, m.length);
  const int top = impl_->metrics.ascent + impl_->metrics.underline_offset;
  return {span.left, top, span.right, top + impl_->metrics.underline_thickness};
}

int Font::DrawLabel(const PixelBuffer& buffer, int x, int y, std::string_view label,
                    std::uint32_t color, const Rect& clip) const {
  if (!ValidBuffer(buffer)) return 0;
  const Mnemonic m = StripMnemonic(label);
  const int width = Draw(buffer, x, y, m.text, color, clip);
  if (m.index == Mnemonic::npos) return width;
  const Rect line = UnderlineRect(label);
  const std::int64_t x0 =
      std::max<std::int64_t>({static_cast<std::int64_t>(x) + line.left, clip.left, 0});
  const std::int64_t x1 =
      std::min<std::int64_t>({static_cast<std::int64_t>(x) + line.right, clip.right,
                              buffer.width});
  const std::int64_t y0 =
      std::max<std::int64_t>({static_cast<std::int64_t>(y) + line.top, clip.top, 0});
  const std::int64_t y1 =
      std::min<std::int64_t>({static_cast<std::int64_t>(y) + line.bottom, clip.bottom,
                              buffer.height});
  for (std::int64_t py = y0; py < y1; ++py) {
    std::uint32_t* row = Row(buffer, py);
    for (std::int64_t px = x0; px < x1; ++px) row[px] = color & 0x00FFFFFFu;
  }
  return width;
}

}  // namespace wevo::text
