// Small DIBs and BMP files built in memory, and the test program's resource table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DibBitmap.h"
#include "gdi/surface.h"

namespace wevo::imaging::test {

// Resource identifiers of the test program's table.
enum : UINT {
  kBackground = 129,   // 320 × 320, 8 bits, biClrUsed 256
  kStrip = 131,        // 450 × 50, 8 bits, stride 452, biClrUsed 256
  kLattice = 132,      // 164 × 164, 8 bits, biClrUsed 0
  kTrueColour = 200,   // 3 × 2, 24 bits
  kSixteen = 201,      // 5 × 3, 8 bits, biClrUsed 16
  kTruncated = 202,    // 8 × 8, 8 bits, pixel rows cut short
  kManyColours = 203,  // 32 × 40, 8 bits, biClrUsed 300: rows right after the header
  kShortTable = 204,   // 4 × 1, 8 bits, biClrUsed 0, but only 16 table entries present
  kOneByteShort = 205, // 8 × 8, 8 bits, the last pixel byte missing
};

struct DibShape {
  int width = 1;
  int height = 1;
  int bits = 8;
  DWORD clr_used = 256;
  int table_entries = 256;  // entries actually written
  DWORD size_image = 0;
};

// The shared-table stand-in: grey ramp with black 0, dark red 1, cyan 254 and white 255.
RGBQUAD TableEntry(int i);

// A packed DIB: header, table_entries colour entries, pixel rows. Pixel (x, y) from the
// top holds PixelValue(x, y); padding bytes hold 0xEE so that copies of them show.
std::vector<BYTE> PackedDib(const DibShape& shape);
BYTE PixelValue(int x, int y);
// The pixel rows of a packed DIB as the image must hold them.
std::vector<BYTE> RowsOf(const std::vector<BYTE>& packed, std::size_t offset);

// A BMP file: the 14-byte file header in front of a packed DIB.
std::vector<BYTE> BmpFile(const std::vector<BYTE>& packed, DWORD off_bits, DWORD file_size);
std::vector<BYTE> BmpFile(const std::vector<BYTE>& packed);  // well-formed

// A scratch directory removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Write(const std::string& name, const std::vector<BYTE>& bytes) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ImagingTest : public ::testing::Test {
 protected:
  void TearDown() override;
};

}  // namespace wevo::imaging::test
