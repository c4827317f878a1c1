// DIB sections and compatible bitmaps.
#include <cstring>
#include <new>

#include "objects.h"

using wevo::gdi::Bitmap;

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         void* hSection, DWORD offset) {
  try {
    (void)offset;
    if (ppvBits != nullptr) *ppvBits = nullptr;
    if (pbmi == nullptr || usage != DIB_RGB_COLORS || hSection != nullptr) return nullptr;
    if (hdc != nullptr && wevo::gdi::LookupDc(hdc) == nullptr) return nullptr;
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    // Only the 40-byte header: with a longer one the colour table would lie beyond what the
    // caller is known to have provided. Top-down (negative) heights are not supported.
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        h.biWidth <= 0 || h.biHeight <= 0) {
      return nullptr;
    }
    if (wevo::gdi::testing::Fails(wevo::gdi::testing::Operation::kCreateDibSection)) {
      return nullptr;
    }
    // The colour table of an 8-bit section: biClrUsed entries, or 256 when it is 0, never more.
    std::vector<RGBQUAD> colors;
    if (h.biBitCount == 8) {
      const std::uint32_t full = 256;
      const std::uint32_t count = h.biClrUsed == 0 || h.biClrUsed > full ? full : h.biClrUsed;
      colors.resize(count);
      std::memcpy(colors.data(), reinterpret_cast<const BYTE*>(pbmi) + sizeof(BITMAPINFOHEADER),
                  count * sizeof(RGBQUAD));
    }
    auto bitmap = Bitmap::Create(h.biWidth, h.biHeight, h.biBitCount, colors, true);
    if (bitmap == nullptr) return nullptr;
    BYTE* bits = bitmap->bits();
    const std::uintptr_t handle = wevo::gdi::Register(std::move(bitmap));
    if (handle == 0) return nullptr;
    if (ppvBits != nullptr) *ppvBits = bits;
    return wevo::gdi::ToHandle<HBITMAP>(handle);
  } catch (const std::bad_alloc&) {
    return nullptr;  // no memory for the bitmap: no bitmap
  }
}
