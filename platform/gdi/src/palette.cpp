// Logical palettes.
#include <cstring>
#include <new>

#include "objects.h"

using wevo::gdi::Palette;

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  try {
    if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0 ||
        plpal->palNumEntries > 256) {
      return nullptr;
    }
    if (wevo::gdi::testing::Fails(wevo::gdi::testing::Operation::kCreatePalette)) return nullptr;
    // The entries follow the header; read them as bytes, as the caller laid them out.
    std::vector<PALETTEENTRY> entries(plpal->palNumEntries);
    std::memcpy(entries.data(),
                reinterpret_cast<const BYTE*>(plpal) + offsetof(LOGPALETTE, palPalEntry),
                entries.size() * sizeof(PALETTEENTRY));
    auto palette = std::make_shared<Palette>(std::move(entries), false);
    return wevo::gdi::ToHandle<HPALETTE>(wevo::gdi::Register(std::move(palette)));
  } catch (const std::bad_alloc&) {
    return nullptr;  // no memory for the palette: no palette
  }
}

HPALETTE CreateHalftonePalette(HDC hdc) {
  try {
    if (hdc != nullptr && wevo::gdi::LookupDc(hdc) == nullptr) return nullptr;
    // The first and last ten static colours in their usual places, a 6 × 6 × 6 colour cube
    // between them, and twenty greys that the cube lacks.
    auto statics = wevo::gdi::StaticColors();
    std::vector<PALETTEENTRY> entries;
    entries.reserve(256);
    entries.insert(entries.end(), statics.begin(), statics.begin() + 10);
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        for (int b = 0; b < 6; ++b) {
          entries.push_back(PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                         static_cast<BYTE>(b * 51), 0});
        }
      }
    }
    for (int i = 1; i <= 20; ++i) {
      const auto v = static_cast<BYTE>(i * 255 / 21);
      entries.push_back(PALETTEENTRY{v, v, v, 0});
    }
    entries.insert(entries.end(), statics.begin() + 10, statics.end());
    auto palette = std::make_shared<Palette>(std::move(entries), false);
    return wevo::gdi::ToHandle<HPALETTE>(wevo::gdi::Register(std::move(palette)));
  } catch (const std::bad_alloc&) {
    return nullptr;  // no memory for the palette: no palette
  }
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL bForceBkgd) {
  auto dc = wevo::gdi::LookupDc(hdc);
  auto palette = wevo::gdi::LookupPalette(hpal);
  if (dc == nullptr || palette == nullptr) return nullptr;
  std::shared_ptr<Palette> previous = std::move(dc->palette);
  dc->palette = std::move(palette);
  dc->background_palette = bForceBkgd != FALSE;
  return previous == nullptr ? nullptr : reinterpret_cast<HPALETTE>(previous->handle());
}

UINT RealizePalette(HDC hdc) {
  auto dc = wevo::gdi::LookupDc(hdc);
  if (dc == nullptr || dc->palette == nullptr) return GDI_ERROR;
  // Every device of ours is true colour or carries its own colour table: all entries map,
  // and no pixel changes.
  return static_cast<UINT>(dc->palette->entries().size());
}

UINT GetNearestPaletteIndex(HPALETTE hpal, COLORREF crColor) {
  auto palette = wevo::gdi::LookupPalette(hpal);
  if (palette == nullptr) return CLR_INVALID;
  return wevo::gdi::NearestIndex(palette->entries(), crColor & 0x00FFFFFFu);
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pe) {
  auto palette = wevo::gdi::LookupPalette(hpal);
  if (palette == nullptr) return 0;
  auto entries = palette->entries();
  if (pe == nullptr) return static_cast<UINT>(entries.size());
  if (iStart >= entries.size()) return 0;
  const UINT count = std::min<UINT>(cEntries, static_cast<UINT>(entries.size()) - iStart);
  std::memcpy(pe, entries.data() + iStart, count * sizeof(PALETTEENTRY));
  return count;
}
