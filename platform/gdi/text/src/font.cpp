// The text front: every argument checked, the clip taken within the buffer, coverage blended,
// labels underlined, for whichever backend the build has (face.h).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "face.h"
#include "text/text.h"

namespace wevo::text {
namespace {

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// Backends count pen positions in 64 bits; a width that does not fit an int saturates at the
// nearest limit instead of wrapping.
int ClampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Blends `color` over `dst` by coverage a (0..255), rounding to nearest.
std::uint32_t Blend(std::uint32_t dst, std::uint32_t color, unsigned a) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((dst >> shift) & 0xFF);
    const int c = static_cast<int>((color >> shift) & 0xFF);
    // Integer division truncates toward zero, so the 127 that rounds to nearest takes the sign of
    // c - d. From 0 to 255 at a = 128: (32640 + 127) / 255 = 128; from 255 to 0 it is -128, giving
    // 127. The result stays between d and c, so no channel spills into the next.
    const int v = d + ((c - d) * static_cast<int>(a) + (c >= d ? 127 : -127)) / 255;
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

// The pixels of a valid buffer that a drawing call may touch: its clip within the buffer.
struct Area {
  std::int64_t left;
  std::int64_t top;
  std::int64_t right;
  std::int64_t bottom;
};

// A clip that misses the buffer gives right <= left or bottom <= top. Callers need no separate
// test, since their loops then run zero times.
Area Within(const PixelView& b, const Rect& clip) {
  return {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, b.width),
          std::min(clip.bottom, b.height)};
}

}  // namespace

struct Font::Impl {
  std::unique_ptr<Face> face;
  Metrics metrics;
  int pixel_size = 0;
  std::string family;
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because the unique_ptr must be able to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::Open(const FontSource& source, std::string* error) {
  if (source.pixel_size < kMinPixelSize || source.pixel_size > kMaxPixelSize) {
    SetError(error, "font size " + std::to_string(source.pixel_size) + " px is out of range");
    return nullptr;
  }
  if (source.data.empty() && source.family.empty()) {
    SetError(error, "no font data or family given");
    return nullptr;
  }
  OpenedFace opened = OpenFace(source, error);
  if (opened.face == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->face = std::move(opened.face);
  impl->metrics = opened.metrics;
  impl->pixel_size = source.pixel_size;
  impl->family = std::move(opened.family);
  // The underline stays inside the line.
  Metrics& m = impl->metrics;
  // With descent 3 and thickness 1, an offset of 5 becomes 2. The inner max keeps the upper bound
  // from falling below 0 when the underline is thicker than the descent, as std::clamp requires
  // ordered bounds.
  m.underline_offset =
      std::clamp(m.underline_offset, 0, std::max(0, m.descent - m.underline_thickness));
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

std::unique_ptr<Font> Font::OpenUi(std::string* error) { return Open(UiFontSource(), error); }

const Metrics& Font::metrics() const { return impl_->metrics; }
int Font::pixel_size() const { return impl_->pixel_size; }
const std::string& Font::family() const { return impl_->family; }

int Font::Measure(std::string_view utf8) const { return ClampToInt(impl_->face->Advance(utf8)); }

Span Font::Extent(std::string_view utf8, std::size_t begin, std::size_t length) const {
  // Clamping begin first keeps the subtraction below from wrapping, and limiting length before
  // adding it keeps end from overflowing. In a 5-byte text, begin 3 with a huge length ends at 5.
  begin = std::min(begin, utf8.size());
  const std::size_t end = begin + std::min(length, utf8.size() - begin);
  const PenSpan span = impl_->face->Extent(utf8, begin, end);
  return {ClampToInt(span.left), ClampToInt(span.right)};
}

// Returns the full advance however much the clip cuts away, but 0 when the buffer is invalid or
// empty.
int Font::Draw(const PixelView& buffer, int x, int y, std::string_view utf8, std::uint32_t color,
               const Rect& clip) const {
  if (!buffer.Valid() || buffer.Empty()) return 0;
  const Area area = Within(buffer, clip);
  color &= 0x00FFFFFFu;
  const auto blend = [&](const Coverage& c) {
    const std::int64_t cx = x + c.left;
    const std::int64_t cy = y + c.top;
    const std::int64_t x0 = std::max(cx, area.left);
    const std::int64_t x1 = std::min(cx + c.width, area.right);
    const std::int64_t y0 = std::max(cy, area.top);
    const std::int64_t y1 = std::min(cy + c.rows, area.bottom);
    for (std::int64_t py = y0; py < y1; ++py) {
      // Levels are packed at c.width bytes a row, so rows above the area are skipped by offset:
      // with cy = -3 and py = 0, reading starts at row 3.
      const std::uint8_t* levels = c.levels + (py - cy) * c.width;
      std::uint32_t* row = buffer.Row(py);
      for (std::int64_t px = x0; px < x1; ++px) {
        const unsigned a = levels[px - cx];
        if (a == 0) continue;
        row[px] = a == 255 ? color : Blend(row[px] & 0x00FFFFFFu, color, a);
      }
    }
  };
  return ClampToInt(impl_->face->Cover(utf8, blend));
}

// The result is relative to the label's start and the top of its line; DrawLabel adds x and y. The
// mnemonic's index counts bytes of the stripped text, so the extent is measured on m.text, not on
// label.
Rect Font::UnderlineRect(std::string_view label) const {
  const Mnemonic m = StripMnemonic(label);
  if (m.index == Mnemonic::npos) return {};
  const Span span = Extent(m.text, m.index, m.length);
  const int top = impl_->metrics.ascent + impl_->metrics.underline_offset;
  return {span.left, top, span.right, top + impl_->metrics.underline_thickness};
}

int Font::DrawLabel(const PixelView& buffer, int x, int y, std::string_view label,
                    std::uint32_t color, const Rect& clip) const {
  if (!buffer.Valid() || buffer.Empty()) return 0;
  const Mnemonic m = StripMnemonic(label);
  const int width = Draw(buffer, x, y, m.text, color, clip);
  const Rect line = UnderlineRect(label);
  const Area area = Within(buffer, clip);
  // Widened before the sums below, so a position near the int limits cannot overflow when the
  // underline's offsets are added.
  const std::int64_t at_x = x;
  const std::int64_t at_y = y;
  const std::int64_t x0 = std::max(at_x + line.left, area.left);
  const std::int64_t x1 = std::min(at_x + line.right, area.right);
  const std::int64_t y0 = std::max(at_y + line.top, area.top);
  const std::int64_t y1 = std::min(at_y + line.bottom, area.bottom);
  // Drawn after the text and without blending, so the underline covers any descender it crosses.
  for (std::int64_t py = y0; py < y1; ++py) {
    std::uint32_t* row = buffer.Row(py);
    for (std::int64_t px = x0; px < x1; ++px) row[px] = color & 0x00FFFFFFu;
  }
  return width;
}

}  // namespace wevo::text
