// Logical palettes, the halftone and default palettes, nearest-index lookup.
#include <cstdlib>
#include <memory>

#include "gdi_fixture.h"

namespace wevo::gdi::test {
namespace {

using PaletteTest = GdiTest;

// A LOGPALETTE with room for n entries, laid out as callers lay it out.
struct LogPalette {
  // LOGPALETTE already contains one entry, so the buffer has one to spare. A count below one still
  // gets room for an entry, which lets the test for an empty palette pass a well-formed block.
  explicit LogPalette(int n, WORD version = 0x300)
      : bytes(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(n > 0 ? n : 1)) {
    get()->palVersion = version;
    get()->palNumEntries = static_cast<WORD>(n);
  }
  LOGPALETTE* get() { return reinterpret_cast<LOGPALETTE*>(bytes.data()); }
  // LOGPALETTE declares its entry array with a single element, so the entries are reached from the
  // start of the buffer by offset and can run on past that one.
  PALETTEENTRY* entries() {
    return reinterpret_cast<PALETTEENTRY*>(bytes.data() + offsetof(LOGPALETTE, palPalEntry));
  }
  std::vector<BYTE> bytes;
};

// The entries keep the order of the list, so a position in it is the palette index to expect. The
// caller must delete the palette.
HPALETTE Make(std::initializer_list<COLORREF> colors) {
  LogPalette lp(static_cast<int>(colors.size()));
  int i = 0;
  for (COLORREF c : colors)
    lp.entries()[i++] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
  return CreatePalette(lp.get());
}

TEST_F(PaletteTest, CreatePaletteTakesOneTo256Entries) {
  for (int n : {1, 2, 256}) {
    LogPalette lp(n);
    for (int i = 0; i < n; ++i) lp.entries()[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, 0, 0};
    HPALETTE p = CreatePalette(lp.get());
    ASSERT_NE(p, nullptr) << n;
    // A count of zero with no buffer asks for the total number of entries.
    EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), static_cast<UINT>(n));
    PALETTEENTRY last{};
    // Five entries are requested but only one is left from n - 1 on. The count must be cut to what
    // exists, since the buffer has room for just one entry.
    EXPECT_EQ(GetPaletteEntries(p, static_cast<UINT>(n - 1), 5, &last), 1u);
    EXPECT_EQ(last.peRed, static_cast<BYTE>(n - 1));
    EXPECT_EQ(GetPaletteEntries(p, static_cast<UINT>(n), 1, &last), 0u);
    EXPECT_TRUE(DeleteObject(p));
  }
  // The limits are tested just outside both ends, 0 and 257 entries. The last palette has a valid
  // count and is refused for its version alone.
  LogPalette empty(0), too_many(257), old_version(4, 0x100);
  EXPECT_EQ(CreatePalette(empty.get()), nullptr);
  EXPECT_EQ(CreatePalette(too_many.get()), nullptr);
  EXPECT_EQ(CreatePalette(old_version.get()), nullptr);
  EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

TEST_F(PaletteTest, NearestIndexPrefersExactThenClosestThenLowest) {
  HPALETTE p = Make({RGB(0, 0, 0), RGB(10, 10, 10), RGB(0, 255, 255), RGB(20, 20, 20),
                     RGB(0, 255, 255), RGB(255, 255, 255)});
  struct Case {
    COLORREF color;
    UINT index;
  };
  const Case cases[] = {
      {RGB(0, 255, 255), 2},  // exact, first of two
      {RGB(0, 250, 250), 2},  // closest, tie between 2 and 4 → lowest
      {RGB(15, 15, 15), 1},   // equidistant from 1 and 3 → lowest
      {RGB(16, 16, 16), 3},
      {RGB(255, 255, 254), 5},
      {0x02000000u | RGB(20, 20, 20), 3},  // the top byte is ignored
  };
  // Closeness adds up the squared differences of the channels. For 15 the entries 10 and 20 both
  // score 3 * 25 = 75, so the lower index wins; for 16 they score 108 and 48, so index 3 does.
  for (const Case& c : cases)
    EXPECT_EQ(GetNearestPaletteIndex(p, c.color), c.index) << std::hex << c.color;
  EXPECT_TRUE(DeleteObject(p));
}

TEST_F(PaletteTest, HalftonePaletteIsGeneralPurpose) {
  HPALETTE p = CreateHalftonePalette(nullptr);
  ASSERT_NE(p, nullptr);
  std::array<PALETTEENTRY, 256> e{};
  ASSERT_EQ(GetPaletteEntries(p, 0, 256, e.data()), 256u);
  // The static colours at both ends.
  EXPECT_EQ(RGB(e[0].peRed, e[0].peGreen, e[0].peBlue), RGB(0, 0, 0));
  EXPECT_EQ(RGB(e[1].peRed, e[1].peGreen, e[1].peBlue), RGB(128, 0, 0));
  EXPECT_EQ(RGB(e[254].peRed, e[254].peGreen, e[254].peBlue), RGB(0, 255, 255));
  EXPECT_EQ(RGB(e[255].peRed, e[255].peGreen, e[255].peBlue), RGB(255, 255, 255));
  // Any colour is near some entry.
  std::srand(7);
  for (int i = 0; i < 200; ++i) {
    const COLORREF c = RGB(std::rand() % 256, std::rand() % 256, std::rand() % 256);
    const PALETTEENTRY& n = e[GetNearestPaletteIndex(p, c)];
    const int dr = n.peRed - GetRValue(c), dg = n.peGreen - GetGValue(c),
              db = n.peBlue - GetBValue(c);
    // Both sides are squared, so no root is needed: the limit is 2028, as if each of the three
    // channels were off by 26.
    EXPECT_LE(dr * dr + dg * dg + db * db, 3 * 26 * 26);  // within half a cube step
  }
  EXPECT_TRUE(DeleteObject(p));
}

TEST_F(PaletteTest, SelectPaletteReturnsThePreviousOneAndRealizeCountsEntries) {
  HDC screen = CreateScreenDC();
  auto stock = static_cast<HPALETTE>(GetCurrentObject(screen, OBJ_PAL));  // every DC's first
  EXPECT_EQ(GetPaletteEntries(stock, 0, 0, nullptr), 20u);
  EXPECT_EQ(RealizePalette(screen), 20u);
  HPALETTE p = Make({RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)});
  // SelectPalette returns the palette it replaces, which is what a caller needs to put the old one
  // back.
  EXPECT_EQ(SelectPalette(screen, p, FALSE), stock);
  EXPECT_EQ(RealizePalette(screen), 3u);
  EXPECT_EQ(GetCurrentObject(screen, OBJ_PAL), p);
  EXPECT_EQ(SelectPalette(screen, stock, TRUE), p);
  // A DC handle passed as a palette is refused with null, and the stock palette stays selected.
  EXPECT_EQ(SelectPalette(screen, reinterpret_cast<HPALETTE>(screen), TRUE), nullptr);
  EXPECT_EQ(GetCurrentObject(screen, OBJ_PAL), stock);
  // Palettes are not selected with SelectObject.
  EXPECT_EQ(SelectObject(screen, p), nullptr);
  EXPECT_TRUE(DeleteObject(p));
  EXPECT_TRUE(DeleteDC(screen));
}

TEST_F(PaletteTest, RealizingChangesNoPixels) {
  auto surface = WindowSurface::Create(2, 2);
  // Writing straight into the pixels bypasses the drawing calls and so records no damage. Any
  // damage found below would have to come from selecting or realizing the palette.
  surface->Pixels().pixels[0] = 0x00123456;
  HDC dc = surface->CreateDC(POINT{0, 0}, RECT{0, 0, 2, 2});
  HPALETTE p = CreateHalftonePalette(dc);
  HPALETTE stock = SelectPalette(dc, p, FALSE);
  EXPECT_EQ(RealizePalette(dc), 256u);
  EXPECT_EQ(surface->Pixels().pixels[0], 0x00123456u);
  EXPECT_FALSE(surface->HasDamage());
  // The stock palette goes back in first, so the DC no longer holds the halftone one when it is
  // deleted.
  SelectPalette(dc, stock, TRUE);
  DeleteDC(dc);
  DeleteObject(p);
}

}  // namespace
}  // namespace wevo::gdi::test
