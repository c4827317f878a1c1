/*
 * Builds the bitmaps that the imaging tests load, as bytes in memory, as files in a temporary
 * directory and as resources of the test program. PackedDib makes a header, table and rows from a
 * shape, with colours and pixels computed by TableEntry and PixelValue, so that tests can work out
 * what they expect. BmpFile puts a file header in front, and TempDir writes the result to disk.
 * ModuleResourceTable serves packed bitmaps straight from memory.
 */
#include "dib_fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <span>

#include "kernel/kernel.h"
#include "packed_dib.h"

namespace wevo::imaging::test {

RGBQUAD TableEntry(int i) {
  switch (i) {
    case 0:
      return RGBQUAD{0, 0, 0, 0};
    case 1:
      return RGBQUAD{0, 0, 128, 0};
    case 254:
      return RGBQUAD{255, 255, 0, 0};
    case 255:
      return RGBQUAD{255, 255, 255, 0};
    default:
      // RGBQUAD lists blue, green, red. Entry 100, for example, has blue 100, green 50 and red
      // 155.
      return RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i / 2), static_cast<BYTE>(255 - i), 0};
  }
}

// The remainder keeps values in 0 to 253 for coordinates that are not negative, so indices 254 and
// 255 do not occur. Pixel (40, 0) gives 280 % 254 = 26.
BYTE PixelValue(int x, int y) { return static_cast<BYTE>((x * 7 + y * 13) % 254); }

std::vector<BYTE> PackedDib(const DibShape& shape) {
  const std::size_t bytes_per_row =
      static_cast<std::size_t>(shape.bits) * static_cast<std::size_t>(shape.width) / 8;
  return wevo::testing::BuildPackedDib(
      {.width = shape.width,
       .height = shape.height,
       .bits = shape.bits,
       .clr_used = shape.clr_used,
       .size_image = shape.size_image,
       .table_entries = shape.table_entries},
      TableEntry, [&](std::size_t i, int y) {
        // Bytes behind the last pixel get a fixed filler. A 24-bit row 3 pixels wide has 9 pixel
        // bytes, so index 9 onwards is 0xEE.
        return i < bytes_per_row ? PixelValue(static_cast<int>(i), y) : BYTE{0xEE};
      });
}

std::vector<BYTE> RowsOf(const std::vector<BYTE>& packed, std::size_t offset) {
  return std::vector<BYTE>(packed.begin() + static_cast<std::ptrdiff_t>(offset), packed.end());
}

// Both header values are written as given, without a check against the real size.
std::vector<BYTE> BmpFile(const std::vector<BYTE>& packed, DWORD off_bits, DWORD file_size) {
  BITMAPFILEHEADER f{};
  f.bfType = 0x4D42;
  f.bfSize = file_size;
  f.bfOffBits = off_bits;
  // Sized once and filled: GCC 12 at -O3 takes an insert at the end of a 14-byte vector for
  // an access out of bounds (-Warray-bounds), which it is not.
  std::vector<BYTE> out(sizeof f + packed.size());
  std::memcpy(out.data(), &f, sizeof f);
  std::copy(packed.begin(), packed.end(), out.begin() + sizeof f);
  return out;
}

std::vector<BYTE> BmpFile(const std::vector<BYTE>& packed) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, packed.data(), sizeof h);
  const DWORD colors =
      h.biClrUsed != 0 ? h.biClrUsed : (h.biBitCount <= 8 ? 1u << h.biBitCount : 0u);
  // 256 colours give offset 1078 and 16 give 118. A count above 256 is treated as no table, so the
  // offset is then 54.
  const DWORD off = 14 + 40 + 4 * (colors <= 256 ? colors : 0);
  return BmpFile(packed, off, static_cast<DWORD>(14 + packed.size()));
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wevo-imaging-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the path is taken from pattern only after the
  // call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::vector<BYTE>& bytes) const {
  const auto file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

void ImagingTest::TearDown() {
  // Temporaries are released before the counts are read, as the tests themselves need not do it.
  CGdiObject::DeleteTempMap();
  CDC::DeleteTempMap();
  using wevo::gdi::LiveObjectCount;
  using wevo::gdi::ObjectKind;
  EXPECT_EQ(LiveObjectCount(ObjectKind::kDc), 0);
  EXPECT_EQ(LiveObjectCount(ObjectKind::kBitmap), 0);
  EXPECT_EQ(LiveObjectCount(ObjectKind::kPalette), 0);
  EXPECT_EQ(LiveObjectCount(ObjectKind::kBrush), 0);
}

}  // namespace wevo::imaging::test

// ---- The test program's resources -----------------------------------------------------------

namespace wevo::kernel {

std::span<const ResourceEntry> ModuleResourceTable() {
  using namespace wevo::imaging::test;
  struct Store {
    std::vector<std::vector<BYTE>> blobs;
    std::vector<ResourceEntry> entries;
    void Add(UINT id, std::vector<BYTE> bytes) {
      // Resource data is aligned as the resource compiler aligns it.
      auto& blob = blobs.emplace_back(std::move(bytes));
      // The entry points into the blob's own buffer, so the bytes must not be reallocated after
      // this.
      entries.push_back(ResourceEntry{2, nullptr, static_cast<WORD>(id), nullptr, 0x0411,
                                      blob.data(), static_cast<DWORD>(blob.size())});
    }
  };
  // Built on the first call and kept until the program ends, which keeps the returned span and its
  // data pointers valid.
  static const Store store = [] {
    Store s;
    s.blobs.reserve(16);
    s.Add(kBackground, PackedDib({320, 320, 8, 256, 256, 0}));
    s.Add(kStrip, PackedDib({450, 50, 8, 256, 256, 0}));
    s.Add(kLattice, PackedDib({164, 164, 8, 0, 256, 26896}));
    s.Add(kTrueColour, PackedDib({3, 2, 24, 0, 0, 0}));
    s.Add(kSixteen, PackedDib({5, 3, 8, 16, 16, 0}));
    auto truncated = PackedDib({8, 8, 8, 256, 256, 0});
    // The 64 pixel bytes lose 9, which leaves six whole rows and 7 bytes of the seventh.
    truncated.resize(truncated.size() - 9);
    s.Add(kTruncated, std::move(truncated));
    auto one_short = PackedDib({8, 8, 8, 256, 256, 0});
    one_short.pop_back();
    s.Add(kOneByteShort, std::move(one_short));
    s.Add(kManyColours, PackedDib({32, 40, 8, 300, 0, 0}));
    s.Add(kShortTable, PackedDib({4, 1, 8, 0, 16, 0}));
    // The short table's pixels would be read from inside the table: only its size matters.
    s.blobs.back().resize(40 + 64);
    // Add recorded the size before the cut, so it is set again. Shrinking a vector does not
    // reallocate it, and the data pointer stays good.
    s.entries.back().size = 40 + 64;
    return s;
  }();
  return store.entries;
}

}  // namespace wevo::kernel
