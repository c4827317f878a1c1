// CDibBitmap::LoadFromFile on good, broken and hostile files.
#include <climits>
#include <cstring>
#include <functional>

#include "dib_fixtures.h"

namespace wevo::imaging::test {
namespace {

using DibFileTest = ImagingTest;

// Edits the info header, which starts after the 14-byte file header. It is copied out and back
// because offset 14 is not aligned for its 4-byte fields. The file must hold at least 14 + 40 = 54
// bytes.
void SetHeader(std::vector<BYTE>& file, const std::function<void(BITMAPINFOHEADER&)>& change) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, file.data() + 14, sizeof h);
  change(h);
  std::memcpy(file.data() + 14, &h, sizeof h);
}

// Works like SetHeader but at offset 0, so cases can make the offset and size fields disagree with
// the real file.
void SetFileHeader(std::vector<BYTE>& file, const std::function<void(BITMAPFILEHEADER&)>& change) {
  BITMAPFILEHEADER f;
  std::memcpy(&f, file.data(), sizeof f);
  change(f);
  std::memcpy(file.data(), &f, sizeof f);
}

// After a load that did not return TRUE the image owns no block and holds nothing new.
void ExpectNothingHeld(const CDibBitmap& image) {
  EXPECT_EQ(image.m_pInfo, nullptr);
  EXPECT_TRUE(image.m_strPath.IsEmpty());
  EXPECT_EQ(image.m_hObject, nullptr);
  EXPECT_EQ(image.m_palette.m_hObject, nullptr);
}

TEST_F(DibFileTest, AnEightBitFileLoadsAndOwnsItsHeader) {
  TempDir dir;
  const auto packed = PackedDib({37, 5, 8, 256, 256, 0});
  const std::string path = dir.Write("image.bmp", BmpFile(packed));
  CDibBitmap image;
  ASSERT_TRUE(image.LoadFromFile(CString(path.c_str())));
  EXPECT_STREQ(image.m_strPath, path.c_str());
  EXPECT_EQ(image.m_nWidth, 37);
  EXPECT_EQ(image.m_nHeight, 5);
  EXPECT_EQ(image.m_nColors, 256);
  // 1064 bytes are the 40-byte header plus 256 table entries of 4 bytes.
  EXPECT_EQ(std::memcmp(image.m_pInfo, packed.data(), 1064), 0);
  // A row of 37 one-byte pixels is padded to a multiple of 4, so it takes 40 bytes and the five
  // rows take 200. The comparison includes the padding.
  EXPECT_EQ(std::vector<BYTE>(image.m_pBits, image.m_pBits + 40 * 5), RowsOf(packed, 1064));
  EXPECT_EQ(image.m_palette.GetEntryCount(), 256);

  // A second file load frees the first block; a failing one leaves no block at all.
  const std::string other = dir.Write("other.bmp", BmpFile(PackedDib({3, 3, 8, 16, 16, 0})));
  ASSERT_TRUE(image.LoadFromFile(CString(other.c_str())));
  EXPECT_STREQ(image.m_strPath, other.c_str());
  EXPECT_EQ(image.m_nColors, 16);
  EXPECT_EQ(image.m_palette.GetEntryCount(), 16);
  // The image still holds other.bmp at this point, so the checks below show that a failing load
  // drops the old block and path as well.
  EXPECT_FALSE(image.LoadFromFile(CString((dir.path() / "missing.bmp").c_str())));
  EXPECT_EQ(image.m_pInfo, nullptr);
  EXPECT_TRUE(image.m_strPath.IsEmpty());
}

TEST_F(DibFileTest, ATrueColourFileGetsAHalftonePalette) {
  TempDir dir;
  const auto packed = PackedDib({3, 2, 24, 0, 0, 0});
  CDibBitmap image;
  ASSERT_TRUE(image.LoadFromFile(CString(dir.Write("rgb.bmp", BmpFile(packed)).c_str())));
  // 2 to the power 24. There is no colour table to build a palette from, so the palette has the
  // 256 halftone entries instead.
  EXPECT_EQ(image.m_nColors, 16777216);
  EXPECT_EQ(image.m_palette.GetEntryCount(), 256);
  // 3 pixels of 3 bytes make 9, padded to 12, and two rows make 24. Without a table the rows start
  // right after the 40-byte header.
  EXPECT_EQ(std::vector<BYTE>(image.m_pBits, image.m_pBits + 24), RowsOf(packed, 40));
}

TEST_F(DibFileTest, FilesThatAreNoBitmapFail) {
  TempDir dir;
  // Only the two signature bytes are changed, so nothing else in this file can be the reason for
  // the failure.
  auto not_bm = BmpFile(PackedDib({2, 2, 8, 256, 256, 0}));
  not_bm[0] = 'M';
  not_bm[1] = 'B';
  const std::vector<std::string> paths = {
      dir.Write("not-bm.bmp", not_bm),
      dir.Write("empty.bmp", {}),
      dir.Write("short.bmp", {'B', 'M', 1, 2, 3}),
      dir.path().string(),  // a directory
      (dir.path() / "missing.bmp").string(),
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CDibBitmap image;
    EXPECT_FALSE(image.LoadFromFile(CString(path.c_str())));
    ExpectNothingHeld(image);
  }
}

// Headers and file headers that must neither crash, read or write out of bounds, nor leak.
TEST_F(DibFileTest, HostileFilesGiveAClearResult) {
  enum class Result { kTrue, kFalse, kFileError };
  // One altered file and its outcome. The bytes come from a function, so each file is built only
  // when its turn comes. An empty expected_start skips the pixel check.
  struct Case {
    const char* name;
    std::function<std::vector<BYTE>()> make;
    Result result;
    int colors;                        // m_nColors on TRUE
    std::vector<BYTE> expected_start;  // first pixel bytes on TRUE
  };
  // The starting point is 14 + 40 + 1024 = 1078 bytes of headers and table, then two rows of 4
  // bytes, 1086 in all.
  const auto base = [] { return BmpFile(PackedDib({4, 2, 8, 256, 256, 0})); };
  const auto header = [&](std::function<void(BITMAPINFOHEADER&)> f) {
    // The inner lambda captures by copy because it runs in the loop below, long after the
    // parameter f is gone.
    return [=] {
      auto file = base();
      SetHeader(file, f);
      return file;
    };
  };
  const auto file_header = [&](std::function<void(BITMAPFILEHEADER&)> f) {
    return [=] {
      auto file = base();
      SetFileHeader(file, f);
      return file;
    };
  };
  // Rows are stored bottom-up, so the first row in the file is y = 1, the lower of the two. Its
  // values are 13, 20, 27 and 34.
  const std::vector<BYTE> first_row = {PixelValue(0, 1), PixelValue(1, 1), PixelValue(2, 1),
                                       PixelValue(3, 1)};
  // Eight bytes cover both rows, so a case using this expects that no pixel byte was filled from
  // the file.
  const std::vector<BYTE> zeros(8, 0);
  const std::vector<Case> cases = {
      {"well formed", base, Result::kTrue, 256, first_row},
      {"31 bits", header([](auto& h) {
         h.biBitCount = 31;
         // With the base file's 256 left in place the colour count would not depend on the bit
         // depth; 0 makes it do so.
         h.biClrUsed = 0;
       }),
       Result::kFalse},
      {"32 bits", header([](auto& h) {
         // 2 to the power 32 colours do not fit an int, so m_nColors is expected to stop at
         // INT_MAX. The pixels are not compared.
         h.biBitCount = 32;
         h.biClrUsed = 0;
       }),
       Result::kTrue, INT_MAX},
      {"33 bits", header([](auto& h) {
         h.biBitCount = 33;
         h.biClrUsed = 0;
       }),
       Result::kFalse},
      {"65535 bits", header([](auto& h) {
         h.biBitCount = 65535;
         h.biClrUsed = 0;
       }),
       Result::kFalse},
      {"0 bits", header([](auto& h) {
         h.biBitCount = 0;
         h.biClrUsed = 0;
       }),
       Result::kFalse},
      {"2^31 colours", header([](auto& h) { h.biClrUsed = 0x80000000u; }), Result::kTrue, INT_MAX,
       first_row},
      {"2^32-1 colours", header([](auto& h) { h.biClrUsed = 0xFFFFFFFFu; }), Result::kTrue, INT_MAX,
       first_row},
      {"negative height", header([](auto& h) { h.biHeight = -2; }), Result::kFalse},
      {"most negative height", header([](auto& h) { h.biHeight = INT_MIN; }), Result::kFalse},
      {"most negative width", header([](auto& h) { h.biWidth = INT_MIN; }), Result::kFalse},
      {"huge width", header([](auto& h) { h.biWidth = INT_MAX; }), Result::kFalse},
      {"huge height", header([](auto& h) { h.biHeight = INT_MAX; }), Result::kFalse},
      {"over 256 MiB", header([](auto& h) {
         // 65536 bytes times 4096 rows is exactly 256 MiB, so 4097 rows are one row over.
         h.biWidth = 65536;
         h.biHeight = 4097;
       }),
       Result::kFalse},
      {"RLE8", header([](auto& h) { h.biCompression = BI_RLE8; }), Result::kFalse},
      {"longer header", header([](auto& h) { h.biSize = 124; }), Result::kFalse},
      {"zero header", header([](auto& h) { h = BITMAPINFOHEADER{}; }), Result::kFalse},
      {"bfSize below bfOffBits", file_header([](auto& f) { f.bfSize = f.bfOffBits - 1; }),
       Result::kTrue, 256, zeros},
      {"bfSize far beyond the block", file_header([](auto& f) { f.bfSize = 0xFFFFFFFFu; }),
       Result::kTrue, 256, first_row},
      {"rows past the end", file_header([](auto& f) {
         // The file ends at 1086, far before this offset, so there is nothing to read and the rows
         // stay zero.
         f.bfOffBits = 100000;
         // Raised along with the offset, so that this does not turn into the case of bfSize below
         // bfOffBits.
         f.bfSize = 0xFFFFFFFFu;
       }),
       Result::kTrue, 256, zeros},
      {"rows at 2^31", file_header([](auto& f) {
         // One more than a signed 32-bit offset can hold. This case expects the CFileException
         // path and not a plain FALSE.
         f.bfOffBits = 0x80000000u;
         f.bfSize = 0xFFFFFFFFu;
       }),
       Result::kFileError},
      {"rows before the start", file_header([](auto& f) { f.bfOffBits = 0xFFFFFFF0u; }),
       Result::kFileError},
      {"rows cut short",
       [&] {
         auto file = base();
         file.resize(file.size() - 2);  // the second row has 2 of its 4 bytes
         return file;
       },
       Result::kTrue, 256, first_row},
      {"file header only",
       [&] {
         auto f = base();
         f.resize(14);
         return f;
       },
       Result::kFalse},
      {"header cut short",
       [&] {
         auto f = base();
         // Leaves 12 of the info header's 40 bytes.
         f.resize(14 + 12);
         return f;
       },
       Result::kFalse},
      {"table cut short",
       [&] {
         auto f = base();
         // Leaves 3 of the 256 table entries. The load still succeeds, and as the rows would start
         // at 1078, past the end at 66, they are zero.
         f.resize(14 + 40 + 12);
         return f;
       },
       Result::kTrue, 256, zeros},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name is used for every case; writing truncates the previous file, so no old bytes
    // remain behind a shorter one.
    const std::string path = dir.Write("hostile.bmp", c.make());
    CDibBitmap image;
    Result result;
    try {
      result = image.LoadFromFile(CString(path.c_str())) ? Result::kTrue : Result::kFalse;
    } catch (CFileException* e) {
      // The exception is caught by pointer, and Delete is how the class library has a handler free
      // it.
      e->Delete();
      result = Result::kFileError;
    }
    EXPECT_EQ(result, c.result);
    // FALSE and an exception share this check: either way the image has to end up empty.
    if (result != Result::kTrue) {
      ExpectNothingHeld(image);
      continue;
    }
    EXPECT_EQ(image.m_nColors, c.colors);
    EXPECT_STREQ(image.m_strPath, path.c_str());
    EXPECT_NE(image.m_palette.m_hObject, nullptr);
    if (!c.expected_start.empty()) {
      EXPECT_EQ(std::vector<BYTE>(image.m_pBits, image.m_pBits + c.expected_start.size()),
                c.expected_start);
    }
  }
}

TEST_F(DibFileTest, AShortReadFillsOnlyWhatTheFileHolds) {
  TempDir dir;
  auto file = BmpFile(PackedDib({4, 2, 8, 256, 256, 0}));
  file.resize(file.size() - 2);
  CDibBitmap image;
  ASSERT_TRUE(image.LoadFromFile(CString(dir.Write("short.bmp", file).c_str())));
  // Index 5 is the second byte of the second stored row, which is y = 0, and its value is 7. It is
  // the last byte left in the file.
  EXPECT_EQ(image.m_pBits[5], PixelValue(1, 0));
  // The uncut file holds 14 and 21 in these two places, so zeros show that the missing bytes were
  // neither read nor made up.
  EXPECT_EQ(image.m_pBits[6], 0);
  EXPECT_EQ(image.m_pBits[7], 0);
}

}  // namespace
}  // namespace wevo::imaging::test
