/*
 * Assembles a packed DIB in a byte vector from a layout and two callbacks.
 */
#include "packed_dib.h"

#include <cstring>

namespace wevo::testing {

// Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
// = 3 words, 12 bytes.
std::size_t DibStride(int bits, int width) {
  return (static_cast<std::size_t>(bits) * static_cast<std::size_t>(width) + 31) / 32 * 4;
}

std::vector<BYTE> BuildPackedDib(const PackedDibLayout& layout,
                                 const std::function<RGBQUAD(int)>& table,
                                 const std::function<BYTE(std::size_t, int)>& row_byte) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = layout.width;
  h.biHeight = layout.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(layout.bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = layout.size_image;
  h.biClrUsed = layout.clr_used;
  std::vector<BYTE> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  // Goes by table_entries, not clr_used, so a test can make the header and the table disagree.
  for (int i = 0; i < layout.table_entries; ++i) {
    const RGBQUAD q = table(i);
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
  }
  const std::size_t stride = DibStride(layout.bits, layout.width);
  for (int row = 0; row < layout.height; ++row) {
    const int y = layout.height - 1 - row;  // bottom-up
    for (std::size_t i = 0; i < stride; ++i) out.push_back(row_byte(i, y));
  }
  return out;
}

}  // namespace wevo::testing
