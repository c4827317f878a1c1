// Builds packed DIBs (header, colour table, bottom-up rows) in memory for the image tests.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "gdi/gdi.h"

namespace wevo::testing {

struct PackedDibLayout {
  int width = 1;
  int height = 1;
  int bits = 8;
  DWORD clr_used = 256;
  DWORD size_image = 0;
  int table_entries = 256;  // colour entries actually written
};

// Bytes in a row of pixels, padding included.
std::size_t DibStride(int bits, int width);

// The 40-byte header, `table(i)` for each colour entry, then the rows bottom-up: byte `i` of
// the row that shows `y` (counted from the top) is `row_byte(i, y)`, padding bytes included.
std::vector<BYTE> BuildPackedDib(const PackedDibLayout& layout,
                                 const std::function<RGBQUAD(int)>& table,
                                 const std::function<BYTE(std::size_t, int)>& row_byte);

}  // namespace wevo::testing
