// Block transfers and fills.
//
// Every operation clips once at the top (to the destination surface and its DC's clip, and
// for a source to the source surface), then runs plain loops over rows.
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "gdi/convert.h"
#include "objects.h"

namespace wevo::gdi {
namespace {

// SRCCOPY, SRCAND or SRCPAINT, by the byte of its truth table.
struct Rop {
  BYTE index;
};

// The raster operation on whole words: bit m of the index (m < 4) is the result for the
// source and destination bits ((m >> 1) & 1, m & 1).
std::uint32_t Rop3(BYTE index, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r = 0;
  for (int m = 0; m < 4; ++m) {
    if ((index >> m) & 1) r |= ((m & 2) ? s : ~s) & ((m & 1) ? d : ~d);
  }
  return r;
}

std::uint32_t ValueMask(int bpp) { return bpp == 8 ? 0xFFu : 0x00FFFFFFu; }

std::uint32_t ReadPixel(const PixelRef& px, int x, int y) {
  const BYTE* row = px.Row(y);
  switch (px.bpp) {
    case 8:
      return row[x];
    case 24: {
      const BYTE* p = row + 3 * x;
      return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    default: {
      std::uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v & 0x00FFFFFFu;
    }
  }
}

void WritePixel(const PixelRef& px, int x, int y, std::uint32_t v) {
  BYTE* row = px.Row(y);
  switch (px.bpp) {
    case 8:
      row[x] = static_cast<BYTE>(v);
      break;
    case 24: {
      BYTE* p = row + 3 * x;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
      break;
    }
    default: {
      const std::uint32_t w = v & 0x00FFFFFFu;
      std::memcpy(row + 4 * x, &w, 4);
      break;
    }
  }
}

// A block in device coordinates of the destination, and where it comes from in the source.
struct Block {
  int dx, dy, sx, sy, w, h;
};

// Clips the w × h block at (dx, dy) to `clip`, and, with a source at (sx, sy), to the
// source's bounds. All arithmetic in 64 bits; the result lies inside both rectangles.
std::optional<Block> ClipBlock(std::int64_t dx, std::int64_t dy, std::int64_t w, std::int64_t h,
                               const RECT& clip, const RECT* src_bounds, std::int64_t sx,
                               std::int64_t sy) {
  std::int64_t l = std::max<std::int64_t>(dx, clip.left);
  std::int64_t t = std::max<std::int64_t>(dy, clip.top);
  std::int64_t r = std::min<std::int64_t>(dx + w, clip.right);
  std::int64_t b = std::min<std::int64_t>(dy + h, clip.bottom);
  const std::int64_t shift_x = sx - dx, shift_y = sy - dy;
  if (src_bounds != nullptr) {
    l = std::max<std::int64_t>(l, src_bounds->left - shift_x);
    t = std::max<std::int64_t>(t, src_bounds->top - shift_y);
    r = std::min<std::int64_t>(r, src_bounds->right - shift_x);
    b = std::min<std::int64_t>(b, src_bounds->bottom - shift_y);
  }
  if (r <= l || b <= t) return std::nullopt;
  return Block{static_cast<int>(l),           static_cast<int>(t),
               static_cast<int>(l + shift_x), static_cast<int>(t + shift_y),
               static_cast<int>(r - l),       static_cast<int>(b - t)};
}

template <typename T>
T* RowAt(const PixelRef& px, int x, int y) {
  return reinterpret_cast<T*>(px.Row(y)) + x;
}

// Between a scene's frames the caches go to other work, and a blit finds both blocks in
// memory. Bitmaps' rows run bottom-up, which the processor's own prefetching does not
// follow: the rows this many ahead are asked for while a row is copied.
constexpr int kAhead = 8;

void PrefetchRow(const void* row, std::size_t bytes) {
  const auto* p = static_cast<const char*>(row);
  for (std::size_t i = 0; i < bytes; i += 64) __builtin_prefetch(p + i);
  __builtin_prefetch(p + bytes - 1);
}
void PrefetchRowForWrite(void* row, std::size_t bytes) {
  const auto* p = static_cast<const char*>(row);
  for (std::size_t i = 0; i < bytes; i += 64) __builtin_prefetch(p + i, 1);
  __builtin_prefetch(p + bytes - 1, 1);
}

// Same pixel format on both sides: values are combined as they are.
template <typename T>
void BlitRaw(const PixelRef& dst, const PixelRef& src, const Block& k, Rop rop) {
  const std::size_t bytes = static_cast<std::size_t>(k.w) * sizeof(T);
  for (int j = 0; j < k.h; ++j) {
    T* d = RowAt<T>(dst, k.dx, k.dy + j);
    const T* s = RowAt<T>(src, k.sx, k.sy + j);
    if (j + kAhead < k.h) {
      PrefetchRow(RowAt<T>(src, k.sx, k.sy + j + kAhead), bytes);
      PrefetchRowForWrite(RowAt<T>(dst, k.dx, k.dy + j + kAhead), bytes);
    }
    switch (rop.index) {
      case 0xCC:  // SRCCOPY
        std::memmove(d, s, bytes);
        break;
      case 0x88:  // SRCAND
        for (int i = 0; i < k.w; ++i) d[i] = static_cast<T>(d[i] & s[i]);
        break;
      default:  // SRCPAINT
        for (int i = 0; i < k.w; ++i) d[i] = static_cast<T>(d[i] | s[i]);
        break;
    }
  }
}

// An 8-bit source's colour table as 32-bit pixels; entries it lacks are black.
std::array<std::uint32_t, 256> PixelTable(std::span<const RGBQUAD> colors) {
  std::array<std::uint32_t, 256> lut{};
  for (std::size_t i = 0; i < colors.size() && i < 256; ++i) {
    const RGBQUAD& q = colors[i];
    lut[i] = (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
  }
  return lut;
}

// 8-bit palette indices onto 32-bit pixels, through the source's colour table.
void Blit8To32(const PixelRef& dst, const PixelRef& src, const Block& k, Rop rop) {
  const std::array<std::uint32_t, 256> lut = PixelTable(src.colors);
  if (rop.index == 0xCC) {  // the whole block at once, on the fastest path the processor has
    Convert8To32(lut, RowAt<std::uint8_t>(src, k.sx, k.sy), src.row_step,
                 RowAt<std::uint32_t>(dst, k.dx, k.dy), dst.row_step, k.w, k.h);
    return;
  }
  for (int j = 0; j < k.h; ++j) {
    std::uint32_t* d = RowAt<std::uint32_t>(dst, k.dx, k.dy + j);
    const std::uint8_t* s = RowAt<std::uint8_t>(src, k.sx, k.sy + j);
    for (int i = 0; i < k.w; ++i) d[i] = Rop3(rop.index, lut[s[i]], d[i]) & 0x00FFFFFFu;
  }
}

// Any other pair: each source pixel becomes a colour and then a destination value.
void BlitConvert(const PixelRef& dst, const PixelRef& src, const Block& k, Rop rop,
                 const Target& dst_target) {
  const std::uint32_t mask = ValueMask(dst.bpp);
  std::unordered_map<COLORREF, std::uint32_t> nearest;  // for palette destinations
  for (int j = 0; j < k.h; ++j) {
    for (int i = 0; i < k.w; ++i) {
      const COLORREF color = PixelToColor(src, ReadPixel(src, k.sx + i, k.sy + j));
      std::uint32_t value;
      if (dst.bpp <= 8) {
        auto [it, inserted] = nearest.try_emplace(color, 0);
        if (inserted) it->second = ColorToPixel(dst_target, color);
        value = it->second;
      } else {
        value = ColorToPixel(dst_target, color);
      }
      const std::uint32_t d = ReadPixel(dst, k.dx + i, k.dy + j);
      WritePixel(dst, k.dx + i, k.dy + j, Rop3(rop.index, value, d) & mask);
    }
  }
}

// A block filled with one value.
void FillBlock(const PixelRef& dst, const Block& k, std::uint32_t value) {
  for (int j = 0; j < k.h; ++j) {
    if (dst.bpp == 8) {
      std::memset(RowAt<BYTE>(dst, k.dx, k.dy + j), static_cast<int>(value),
                  static_cast<std::size_t>(k.w));
    } else if (dst.bpp == 32) {
      std::fill_n(RowAt<std::uint32_t>(dst, k.dx, k.dy + j), k.w, value);
    } else {
      for (int i = 0; i < k.w; ++i) WritePixel(dst, k.dx + i, k.dy + j, value);
    }
  }
}

// A copy of a block of pixels, for blits whose source and destination overlap.
struct BlockCopy {
  std::vector<BYTE> bytes;
  PixelRef ref;
};

BlockCopy CopyBlock(const PixelRef& src, const Block& k) {
  BlockCopy copy;
  const std::size_t stride = static_cast<std::size_t>(
      DibStride(static_cast<std::uint64_t>(src.bpp), static_cast<std::uint64_t>(k.w)));
  copy.bytes.assign(stride * static_cast<std::size_t>(k.h), 0);
  copy.ref = PixelRef{copy.bytes.data(), static_cast<std::ptrdiff_t>(stride), k.w, k.h, src.bpp,
                      src.colors};
  for (int j = 0; j < k.h; ++j) {
    for (int i = 0; i < k.w; ++i) WritePixel(copy.ref, i, j, ReadPixel(src, k.sx + i, k.sy + j));
  }
  return copy;
}

bool Overlap(const PixelRef& a, const PixelRef& b, const Block& k) {
  if (a.top_row != b.top_row) return false;
  return k.sx < k.dx + k.w && k.dx < k.sx + k.w && k.sy < k.dy + k.h && k.dy < k.sy + k.h;
}

void Damage(const Target& target, const Block& k) {
  if (target.surface != nullptr) target.surface->Damage(RECT{k.dx, k.dy, k.dx + k.w, k.dy + k.h});
}

// Fills a rectangle (logical coordinates) with a colour.
BOOL FillWithColor(HDC hdc, const RECT& rect, COLORREF color) {
  auto dc = LookupDc(hdc);
  if (dc == nullptr) return FALSE;
  auto target = ResolveTarget(*dc);
  if (!target) return FALSE;
  const auto k =
      ClipBlock(std::int64_t{rect.left} + target->origin.x,
                std::int64_t{rect.top} + target->origin.y, std::int64_t{rect.right} - rect.left,
                std::int64_t{rect.bottom} - rect.top, target->clip, nullptr, 0, 0);
  if (!k) return TRUE;
  FillBlock(target->pixels, *k, ColorToPixel(*target, color));
  Damage(*target, *k);
  return TRUE;
}

}  // namespace
}  // namespace wevo::gdi

using namespace wevo::gdi;  // NOLINT: the C interface below is defined in the global scope

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT) return FALSE;
  const Rop r{static_cast<BYTE>(rop >> 16)};
  auto dc = LookupDc(hdc);
  auto src_dc = LookupDc(hdcSrc);
  if (dc == nullptr || src_dc == nullptr) return FALSE;
  auto target = ResolveTarget(*dc);
  if (!target) return FALSE;
  std::optional<Target> source = ResolveTarget(*src_dc);
  if (!source) return FALSE;
  if (cx <= 0 || cy <= 0) return TRUE;
  const std::int64_t dx = std::int64_t{x} + target->origin.x;
  const std::int64_t dy = std::int64_t{y} + target->origin.y;
  // The source is limited to its surface and, for a window DC, to the DC's own area.
  const RECT src_bounds = src_dc->dc_kind() == DcKind::kWindow
                              ? source->clip
                              : RECT{0, 0, source->pixels.width, source->pixels.height};
  const auto k =
      ClipBlock(dx, dy, cx, cy, target->clip, &src_bounds, std::int64_t{x1} + source->origin.x,
                std::int64_t{y1} + source->origin.y);
  if (!k) return TRUE;
  const PixelRef& dst = target->pixels;
  PixelRef src = source->pixels;
  Block block = *k;
  BlockCopy copy;
  if (Overlap(dst, src, block) &&
      !(r.index == 0xCC && block.sy == block.dy && (dst.bpp == 8 || dst.bpp == 32))) {
    copy = CopyBlock(src, block);
    src = copy.ref;
    block.sx = 0;
    block.sy = 0;
  }
  if (src.bpp == dst.bpp && src.bpp == 8) {
    BlitRaw<std::uint8_t>(dst, src, block, r);
  } else if (src.bpp == dst.bpp && src.bpp == 32) {
    BlitRaw<std::uint32_t>(dst, src, block, r);
  } else if (src.bpp == 8 && dst.bpp == 32) {
    if (r.index == 0xCC && target->surface != nullptr && src.top_row != nullptr) {
      // Onto a window: only the indices that differ from the last copy's change its pixels.
      SurfaceData& s = *target->surface;
      s.indices.Copy(PixelTable(src.colors), RowAt<std::uint8_t>(src, block.sx, block.sy),
                     src.row_step, s.pixels.data(), std::ptrdiff_t{s.width} * 4, block.dx,
                     block.dy, block.w, block.h, s.damage);
      s.Drawn(RECT{block.dx, block.dy, block.dx + block.w, block.dy + block.h});
      return TRUE;
    }
    Blit8To32(dst, src, block, r);
  } else {
    BlitConvert(dst, src, block, r, *target);
  }
  Damage(*target, *k);
  return TRUE;
}

int FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
  if (lprc == nullptr) return 0;
  const auto value = reinterpret_cast<std::uintptr_t>(hbr);
  COLORREF color;
  if (value >= 1 && value <= COLOR_INFOBK + 1) {
    color = GetSysColor(static_cast<int>(value - 1));
  } else {
    auto brush = LookupBrush(hbr);
    if (brush == nullptr) return 0;
    color = brush->color();
  }
  return FillWithColor(hdc, *lprc, color);
}
