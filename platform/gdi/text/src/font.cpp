#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#if defined(__linux__)
#include <link.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/text.h"
#include "utf8.h"

namespace wevo::text {
namespace {

// One FreeType library for every font open at a time.
class Library {
 public:
  static std::shared_ptr<Library> Get(std::string* error) {
    static std::weak_ptr<Library> shared;
    if (auto library = shared.lock()) return library;
    FT_Library handle = nullptr;
    if (FT_Init_FreeType(&handle) != 0) {
      if (error) *error = "cannot start FreeType";
      return nullptr;
    }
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

#if defined(__linux__)
// True when a library loaded in the process links with Fontconfig (the program itself, which
// does, has no name here):
// Cairo and Pango under the title bar that libdecor draws on Wayland, for one. They keep
// Fontconfig's caches referenced to the end.
int NeedsFontconfig(dl_phdr_info* info, std::size_t, void* found) {
  const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  if (name.empty()) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_DYNAMIC) continue;
    const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + header.p_vaddr);
    const char* strings = nullptr;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
      // The loader has relocated the string table's address (the vDSO's is left as it is).
      if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
    }
    if (strings == nullptr || reinterpret_cast<ElfW(Addr)>(strings) < info->dlpi_addr) continue;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
      if (d->d_tag == DT_NEEDED &&
          std::string_view(strings + d->d_un.d_val).starts_with("libfontconfig.so")) {
        *static_cast<bool*>(found) = true;
        return 1;
      }
    }
  }
  return 0;
}
#endif

// Fontconfig keeps its configuration for the whole process; it is handed back at exit, when
// no font lookup can follow, so that leak checkers see it go. Not while another library still
// holds its caches: Fontconfig stops the process on that.
void StopFontconfig() {
  bool shared = false;
#if defined(__linux__)
  dl_iterate_phdr(NeedsFontconfig, &shared);
#endif
  if (!shared) FcFini();
}

bool StartFontconfig() {
  static const bool started = [] {
    if (!FcInit()) return false;
    std::atexit(StopFontconfig);
    return true;
  }();
  return started;
}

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

int RoundPixels(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

bool SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

struct Buffer32 {
  std::uint32_t* row0;
  int width;
  int height;
  std::ptrdiff_t stride;
  std::uint32_t* Row(int y) const {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(row0) +
                                            static_cast<std::ptrdiff_t>(y) * stride);
  }
};

bool ValidBuffer(const PixelBuffer& b) {
  if (b.pixels == nullptr || b.width <= 0 || b.height <= 0) return false;
  if (b.stride_bytes % 4 != 0) return false;
  return std::abs(b.stride_bytes) >= static_cast<std::ptrdiff_t>(b.width) * 4;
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
  std::shared_ptr<Library> library;
  FT_Face face = nullptr;
  Metrics metrics;
  int pixel_size = 0;
  std::string file;
  std::string family;
  mutable std::unordered_map<FT_UInt, Glyph> cache;

  ~Impl() {
    if (face) FT_Done_Face(face);
  }

  const Glyph& GlyphFor(FT_UInt index) const {
    if (auto it = cache.find(index); it != cache.end()) return it->second;
    if (cache.size() >= kMaxCachedGlyphs) cache.clear();
    Glyph g;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
      FT_GlyphSlot slot = face->glyph;
      g.advance = RoundPixels(slot->advance.x);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) == 0) Copy(slot, &g);
    }
    return cache.emplace(index, std::move(g)).first->second;
  }

  // Takes the rendered bitmap if it is one we can blend (grey levels or one bit per pixel).
  static void Copy(FT_GlyphSlot slot, Glyph* g) {
    const FT_Bitmap& bm = slot->bitmap;
    const bool gray = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    if ((!gray && !mono) || bm.buffer == nullptr || bm.width == 0 || bm.rows == 0) return;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = static_cast<int>(bm.width);
    g->rows = static_cast<int>(bm.rows);
    g->coverage.resize(static_cast<std::size_t>(g->width) * static_cast<std::size_t>(g->rows));
    // A negative pitch means the rows are stored bottom-up from `buffer`.
    const std::ptrdiff_t pitch = bm.pitch;
    const std::uint8_t* top =
        pitch < 0 ? bm.buffer + (-pitch) * static_cast<std::ptrdiff_t>(bm.rows - 1) : bm.buffer;
    const unsigned levels = gray ? (bm.num_grays > 1 ? bm.num_grays - 1 : 255) : 1;
    for (int y = 0; y < g->rows; ++y) {
      const std::uint8_t* src = top + static_cast<std::ptrdiff_t>(y) * pitch;
      std::uint8_t* dst = g->coverage.data() + static_cast<std::size_t>(y) * g->width;
      for (int x = 0; x < g->width; ++x) {
        const unsigned v = gray ? src[x] : (src[x >> 3] >> (7 - (x & 7))) & 1u;
        dst[x] = static_cast<std::uint8_t>(std::min(255u, v * 255u / levels));
      }
    }
  }

  // Walks the string: calls visit(byte offset, byte length, glyph, pen x) for every character,
  // with kerning applied; returns the final pen position.
  template <typename Visit>
  std::int64_t Layout(std::string_view utf8, Visit visit) const {
    std::int64_t pen = 0;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face);
    for (std::size_t at = 0; at < utf8.size();) {
      std::size_t length = 1;
      const char32_t c = DecodeUtf8(utf8, at, &length);
      const FT_UInt index = FT_Get_Char_Index(face, c);
      if (kerning && previous != 0 && index != 0) {
        FT_Vector delta{};
        if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0) {
          pen += RoundPixels(delta.x);
        }
      }
      const Glyph& g = GlyphFor(index);
      visit(at, length, g, pen);
      pen += g.advance;
      previous = index;
      at += length;
    }
    return pen;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::OpenFile(const std::string& path, int pixel_size,
                                     std::string* error) {
  if (pixel_size < kMinPixelSize || pixel_size > kMaxPixelSize) {
    SetError(error, "font size " + std::to_string(pixel_size) + " px is out of range");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->library = Library::Get(error);
  if (!impl->library) return nullptr;
  if (FT_New_Face(impl->library->handle(), path.c_str(), 0, &impl->face) != 0) {
    impl->face = nullptr;
    SetError(error, "cannot load the font file \"" + path + "\"");
    return nullptr;
  }
  FT_Face face = impl->face;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    SetError(error, "the font \"" + path + "\" has no " + std::to_string(pixel_size) +
                        " px size");
    return nullptr;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  impl->pixel_size = pixel_size;
  impl->file = path;
  impl->family = face->family_name ? face->family_name : "";

  Metrics& m = impl->metrics;
  const FT_Size_Metrics& sm = face->size->metrics;
  m.ascent = static_cast<int>((sm.ascender + 63) >> 6);
  m.descent = static_cast<int>((-sm.descender + 63) >> 6);
  m.line_height = std::max(static_cast<int>((sm.height + 63) >> 6), m.ascent + m.descent);
  if (FT_IS_SCALABLE(face)) {
    const FT_Pos position = FT_MulFix(face->underline_position, sm.y_scale);
    const FT_Pos thickness = FT_MulFix(face->underline_thickness, sm.y_scale);
    m.underline_thickness = std::max(1, RoundPixels(thickness));
    m.underline_offset = std::max(1, RoundPixels(-position));
  } else {
    m.underline_thickness = 1;
    m.underline_offset = 1;
  }
  // Keep the underline inside the line.
  m.underline_offset =
      std::clamp(m.underline_offset, 0, std::max(0, m.descent - m.underline_thickness));
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

std::string Font::Find(std::string_view family, int pixel_size, std::string* error) {
  if (family.empty()) {
    SetError(error, "no font family given");
    return {};
  }
  if (pixel_size < kMinPixelSize || pixel_size > kMaxPixelSize) {
    SetError(error, "font size " + std::to_string(pixel_size) + " px is out of range");
    return {};
  }
  if (!StartFontconfig()) {
    SetError(error, "cannot start Fontconfig");
    return {};
  }
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) {
    SetError(error, "out of memory looking for a font");
    return {};
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  std::string path;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      file != nullptr) {
    path = reinterpret_cast<const char*>(file);
  }
  if (match != nullptr) FcPatternDestroy(match);
  if (path.empty()) SetError(error, "no font found for \"" + name + "\"");
  return path;
}

std::unique_ptr<Font> Font::Open(std::string_view family, int pixel_size, std::string* error) {
  const std::string path = Find(family, pixel_size, error);
  if (path.empty()) return nullptr;
  return OpenFile(path, pixel_size, error);
}

std::unique_ptr<Font> Font::OpenUi(std::string* error) {
  return Open(kUiFamily, kUiPixelSize, error);
}

const Metrics& Font::metrics() const { return impl_->metrics; }
int Font::pixel_size() const { return impl_->pixel_size; }
const std::string& Font::file() const { return impl_->file; }
const std::string& Font::family() const { return impl_->family; }

int Font::Measure(std::string_view utf8) const {
  const std::int64_t width = impl_->Layout(utf8, [](auto&&...) {});
  return static_cast<int>(std::min<std::int64_t>(width, INT32_MAX));
}

Span Font::Extent(std::string_view utf8, std::size_t begin, std::size_t length) const {
  const std::size_t end = begin + std::min(length, utf8.size() - std::min(begin, utf8.size()));
  std::int64_t left = -1;
  std::int64_t right = 0;
  const std::int64_t total = impl_->Layout(utf8, [&](std::size_t at, std::size_t, const Glyph& g,
                                                     std::int64_t pen) {
    if (at >= begin && at < end) {
      if (left < 0) left = pen;
      right = pen + g.advance;
    }
  });
  if (left < 0) {  // nothing in range: an empty span where it would start
    const std::int64_t at = begin >= utf8.size() ? total : 0;
    return {static_cast<int>(std::min<std::int64_t>(at, INT32_MAX)),
            static_cast<int>(std::min<std::int64_t>(at, INT32_MAX))};
  }
  return {static_cast<int>(std::min<std::int64_t>(left, INT32_MAX)),
          static_cast<int>(std::min<std::int64_t>(right, INT32_MAX))};
}

int Font::Draw(const PixelBuffer& buffer, int x, int y, std::string_view utf8,
               std::uint32_t color, const Rect& clip) const {
  if (!ValidBuffer(buffer)) return 0;
  const Buffer32 dst{buffer.pixels, buffer.width, buffer.height, buffer.stride_bytes};
  const std::int64_t clip_left = std::max(clip.left, 0);
  const std::int64_t clip_top = std::max(clip.top, 0);
  const std::int64_t clip_right = std::min(clip.right, buffer.width);
  const std::int64_t clip_bottom = std::min(clip.bottom, buffer.height);
  const std::int64_t baseline = static_cast<std::int64_t>(y) + impl_->metrics.ascent;
  color &= 0x00FFFFFFu;
  const std::int64_t width = impl_->Layout(utf8, [&](std::size_t, std::size_t, const Glyph& g,
                                                     std::int64_t pen) {
    if (g.coverage.empty() || clip_left >= clip_right || clip_top >= clip_bottom) return;
    const std::int64_t gx = x + pen + g.left;
    const std::int64_t gy = baseline - g.top;
    const std::int64_t x0 = std::max(gx, clip_left);
    const std::int64_t x1 = std::min(gx + g.width, clip_right);
    const std::int64_t y0 = std::max(gy, clip_top);
    const std::int64_t y1 = std::min(gy + g.rows, clip_bottom);
    for (std::int64_t py = y0; py < y1; ++py) {
      const std::uint8_t* cov = g.coverage.data() + (py - gy) * g.width;
      std::uint32_t* row = dst.Row(static_cast<int>(py));
      for (std::int64_t px = x0; px < x1; ++px) {
        const unsigned a = cov[px - gx];
        if (a == 0) continue;
        row[px] = a == 255 ? color : Blend(row[px] & 0x00FFFFFFu, color, a);
      }
    }
  });
  return static_cast<int>(std::min<std::int64_t>(width, INT32_MAX));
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
  const Span span = Extent(m.text, m.index, m.length);
  const Buffer32 dst{buffer.pixels, buffer.width, buffer.height, buffer.stride_bytes};
  const std::int64_t top = static_cast<std::int64_t>(y) + impl_->metrics.ascent +
                           impl_->metrics.underline_offset;
  const std::int64_t x0 = std::max<std::int64_t>({static_cast<std::int64_t>(x) + span.left,
                                                  clip.left, 0});
  const std::int64_t x1 = std::min<std::int64_t>({static_cast<std::int64_t>(x) + span.right,
                                                  clip.right, buffer.width});
  const std::int64_t y0 = std::max<std::int64_t>({top, clip.top, 0});
  const std::int64_t y1 = std::min<std::int64_t>(
      {top + impl_->metrics.underline_thickness, clip.bottom, buffer.height});
  for (std::int64_t py = y0; py < y1; ++py) {
    std::uint32_t* row = dst.Row(static_cast<int>(py));
    for (std::int64_t px = x0; px < x1; ++px) row[px] = color & 0x00FFFFFFu;
  }
  return width;
}

}  // namespace wevo::text
