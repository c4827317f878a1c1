// The desktop's text backend: FreeType renders the glyphs of a font held in memory; the menu's
// font is built into the program (ui_font_data.cpp, made at build time).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "face.h"
#include "utf8.h"

namespace wevo::text {

// The subset of DejaVu Sans that the build makes (platform/gdi/text/CMakeLists.txt).
extern const std::uint8_t kUiFontData[];
extern const std::size_t kUiFontDataSize;

namespace {

// One FreeType library for every font open at a time.
class Library {
 public:
  // Only a weak reference is kept here; each face holds a shared one. FreeType therefore shuts
  // down with the last open face, and the next open starts it again.
  static std::shared_ptr<Library> Get(std::string* error) {
    static std::weak_ptr<Library> shared;
    if (auto library = shared.lock()) return library;
    FT_Library handle = nullptr;
    if (FT_Init_FreeType(&handle) != 0) {
      if (error) *error = "cannot start FreeType";
      return nullptr;
    }
    // make_shared cannot reach the private constructor.
    auto library = std::shared_ptr<Library>(new Library(handle));
    shared = library;
    return library;
  }
  ~Library() { FT_Done_FreeType(handle_); }
  FT_Library handle() const { return handle_; }

 private:
  explicit Library(FT_Library handle) : handle_(handle) {}
  FT_Library handle_;
};

// A glyph with empty coverage, such as a space, draws nothing but still moves the pen by its
// advance.
struct Glyph {
  int left = 0;     // from the pen to the bitmap's left column
  int top = 0;      // from the baseline up to the bitmap's top row
  int width = 0;
  int rows = 0;
  int advance = 0;  // whole pixels
  std::vector<std::uint8_t> coverage;  // width * rows, 0..255
};

// Far more than a menu ever shows; a flood of distinct characters only costs re-rendering.
constexpr std::size_t kMaxCachedGlyphs = 4096;

// FreeType measures in 64ths of a pixel. Adding 32 before the shift rounds to nearest, with halves
// going up: 96 (1.5 px) gives 2, and -96 gives -1.
int RoundPixels(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

// Takes the rendered bitmap if it is one we can blend (grey levels or one bit per pixel).
void CopyBitmap(FT_GlyphSlot slot, Glyph* g) {
  const FT_Bitmap& bm = slot->bitmap;
  const bool gray = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
  const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
  // Leaves the size at zero and the coverage empty, so Cover skips the glyph while its advance
  // still counts.
  if ((!gray && !mono) || bm.buffer == nullptr || bm.width == 0 || bm.rows == 0) return;
  g->left = slot->bitmap_left;
  g->top = slot->bitmap_top;
  g->width = static_cast<int>(bm.width);
  g->rows = static_cast<int>(bm.rows);
  g->coverage.resize(static_cast<std::size_t>(g->width) * static_cast<std::size_t>(g->rows));
  // A negative pitch means the rows are stored bottom-up from `buffer`.
  const std::ptrdiff_t pitch = bm.pitch;
  // Finds the top row, from which adding pitch always steps down. With pitch -4 and 3 rows, the
  // rows are read at offsets 8, 4 and 0.
  const std::uint8_t* top =
      pitch < 0 ? bm.buffer + (-pitch) * static_cast<std::ptrdiff_t>(bm.rows - 1) : bm.buffer;
  // The value that means full coverage, used to scale to 255. With 17 greys it is 16, so a level
  // of 8 becomes 127; a single bit becomes 0 or 255.
  const unsigned levels = gray ? (bm.num_grays > 1 ? bm.num_grays - 1 : 255) : 1;
  for (int y = 0; y < g->rows; ++y) {
    const std::uint8_t* src = top + static_cast<std::ptrdiff_t>(y) * pitch;
    std::uint8_t* dst = g->coverage.data() + static_cast<std::size_t>(y) * g->width;
    for (int x = 0; x < g->width; ++x) {
      // In one-bit rows the leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
      const unsigned v = gray ? src[x] : (src[x >> 3] >> (7 - (x & 7))) & 1u;
      dst[x] = static_cast<std::uint8_t>(std::min(255u, v * 255u / levels));
    }
  }
}

class FreeTypeFace final : public Face {
 public:
  FreeTypeFace(std::shared_ptr<Library> library, FT_Face face, int ascent)
      : library_(std::move(library)), face_(face), ascent_(ascent) {}
  // This body runs before library_ is released, so the face is closed while its library still
  // exists. Copying is deleted because two owners would close the face twice.
  ~FreeTypeFace() override { FT_Done_Face(face_); }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  std::int64_t Advance(std::string_view utf8) const override {
    return Layout(utf8, [](auto&&...) {});
  }

  PenSpan Extent(std::string_view utf8, std::size_t begin, std::size_t end) const override {
    std::int64_t left = -1;
    std::int64_t right = 0;
    const std::int64_t total =
        Layout(utf8, [&](std::size_t at, const Glyph& g, std::int64_t pen) {
          // The first character starting at or after begin fixes left, kerning included. When
          // begin equals end, right stays there and the span is empty. With three ASCII characters
          // 7 px wide and no kerning, bytes [1, 2) give {7, 14}.
          if (at >= begin && left < 0) left = right = pen;
          if (at >= begin && at < end) right = pen + g.advance;
        });
    if (left < 0) return {total, total};
    return {left, right};
  }

  std::int64_t Cover(std::string_view utf8,
                     const std::function<void(const Coverage&)>& blend) const override {
    return Layout(utf8, [&](std::size_t, const Glyph& g, std::int64_t pen) {
      if (g.coverage.empty()) return;
      // g.top counts up from the baseline, which lies ascent_ rows below the line's top: ascent 12
      // and top 9 start the bitmap at row 3.
      blend({pen + g.left, ascent_ - g.top, g.width, g.rows, g.coverage.data()});
    });
  }

 private:
  // The returned reference lasts until the cache is next cleared, which a later call may do, so
  // Layout finishes with one glyph before asking for another. A glyph that fails to load is cached
  // too, with no advance, and is not tried again.
  const Glyph& GlyphFor(FT_UInt index) const {
    if (auto it = cache_.find(index); it != cache_.end()) return it->second;
    if (cache_.size() >= kMaxCachedGlyphs) cache_.clear();
    Glyph g;
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
      // The face has one slot, which the next load overwrites; hence the pixels are copied out.
      FT_GlyphSlot slot = face_->glyph;
      g.advance = RoundPixels(slot->advance.x);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) == 0) CopyBitmap(slot, &g);
    }
    return cache_.emplace(index, std::move(g)).first->second;
  }

  // Walks the string: calls visit(byte offset, glyph, pen x) for every character, with kerning
  // applied; returns the final pen position.
  template <typename Visit>
  std::int64_t Layout(std::string_view utf8, Visit visit) const {
    std::int64_t pen = 0;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face_);
    for (std::size_t at = 0; at < utf8.size();) {
      std::size_t length = 1;
      const char32_t c = DecodeUtf8(utf8, at, &length);
      const FT_UInt index = FT_Get_Char_Index(face_, c);
      // Index 0 is the font's missing-character glyph, so no kerning is applied on either side of
      // it.
      if (kerning && previous != 0 && index != 0) {
        FT_Vector delta{};
        if (FT_Get_Kerning(face_, previous, index, FT_KERNING_DEFAULT, &delta) == 0) {
          pen += RoundPixels(delta.x);
        }
      }
      const Glyph& g = GlyphFor(index);
      visit(at, g, pen);
      pen += g.advance;
      previous = index;
      at += length;
    }
    return pen;
  }

  std::shared_ptr<Library> library_;  // outlives the face
  FT_Face face_;
  int ascent_;
  mutable std::unordered_map<FT_UInt, Glyph> cache_;
};

}  // namespace

FontSource UiFontSource() {
  return {{kUiFontData, kUiFontDataSize}, kUiFamily, kUiPixelSize};
}

// FreeType does not copy the bytes given to FT_New_Memory_Face, so they must outlive the returned
// face. A source with only a family fails here, because this backend does not search for fonts.
OpenedFace OpenFace(const FontSource& source, std::string* error) {
  std::shared_ptr<Library> library = Library::Get(error);
  if (!library) return {};
  const std::string name = source.family.empty() ? "the font" : "\"" + source.family + "\"";
  FT_Face face = nullptr;
  if (source.data.empty() ||
      FT_New_Memory_Face(library->handle(), source.data.data(),
                         static_cast<FT_Long>(source.data.size()), 0, &face) != 0) {
    if (error) *error = "cannot load " + name + ": its " + std::to_string(source.data.size()) +
                        " bytes are no font";
    return {};
  }
  const int pixel_size = source.pixel_size;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    // No FreeTypeFace owns the handle yet, so this path must close it itself.
    FT_Done_Face(face);
    if (error) *error = name + " has no " + std::to_string(pixel_size) + " px size";
    return {};
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  OpenedFace opened;
  opened.family = face->family_name ? face->family_name : "";
  Metrics& m = opened.metrics;
  const FT_Size_Metrics& sm = face->size->metrics;
  // Both round up so that no part of a row is lost: 705 (just over 11 px) gives 12. The descender
  // is negative below the baseline, hence the sign change.
  m.ascent = static_cast<int>((sm.ascender + 63) >> 6);
  m.descent = static_cast<int>((-sm.descender + 63) >> 6);
  m.line_height = std::max(static_cast<int>((sm.height + 63) >> 6), m.ascent + m.descent);
  if (FT_IS_SCALABLE(face)) {
    // The font gives these in its own units, and y_scale turns them into 64ths of a pixel. A
    // position below the baseline is negative, so it is negated to count downwards; the minimum of
    // 1 keeps the line visible and off the baseline.
    const FT_Pos position = FT_MulFix(face->underline_position, sm.y_scale);
    const FT_Pos thickness = FT_MulFix(face->underline_thickness, sm.y_scale);
    m.underline_thickness = std::max(1, RoundPixels(thickness));
    m.underline_offset = std::max(1, RoundPixels(-position));
  } else {
    m.underline_thickness = 1;
    m.underline_offset = 1;
  }
  opened.face = std::make_unique<FreeTypeFace>(std::move(library), face, m.ascent);
  return opened;
}

}  // namespace wevo::text
