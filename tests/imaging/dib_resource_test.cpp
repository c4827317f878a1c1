// CDibBitmap from bitmap resources; palettes; Draw; lookup by handle; lifetime.
#include <cstring>

#include "dib_fixtures.h"

namespace wevo::imaging::test {
namespace {

using DibResourceTest = ImagingTest;

// Copies the resource whole, so offsets into the result count from the start of the header, as
// RowsOf expects. The id must name an entry of the table, because the lookup is not checked.
std::vector<BYTE> ResourceBytes(UINT id) {
  HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(id), RT_BITMAP);
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
  return std::vector<BYTE>(p, p + SizeofResource(nullptr, r));
}

// The caller works out n as stride × height. It must not exceed the section, and the image must be
// loaded, since nothing here checks either.
std::vector<BYTE> Pixels(const CDibBitmap& image, std::size_t n) {
  return std::vector<BYTE>(image.m_pBits, image.m_pBits + n);
}

// The entry starts zeroed, so an index the palette does not hold reads as black with flags 0
// rather than as stray memory.
PALETTEENTRY Entry(const CPalette& palette, UINT i) {
  PALETTEENTRY e{};
  GetPaletteEntries(palette, i, 1, &e);
  return e;
}

TEST_F(DibResourceTest, ANewImageIsEmpty) {
  CDibBitmap image;
  EXPECT_EQ(image.m_nColors, 0);
  EXPECT_EQ(image.m_pInfo, nullptr);
  EXPECT_EQ(image.m_pBits, nullptr);
  EXPECT_EQ(image.m_palette.m_hObject, nullptr);
  EXPECT_EQ(image.m_hObject, nullptr);
  EXPECT_EQ(image.m_nWidth, 0);
  EXPECT_EQ(image.m_nHeight, 0);
  EXPECT_TRUE(image.m_strPath.IsEmpty());
  // The class adds no runtime class of its own, so MFC's runtime type checks cannot tell it from a
  // plain CBitmap.
  EXPECT_EQ(image.GetRuntimeClass(), RUNTIME_CLASS(CBitmap));
}

TEST_F(DibResourceTest, BackgroundLoadsItsSizeColoursAndRows) {
  CDibBitmap image;
  ASSERT_TRUE(image.LoadFromResource(kBackground));
  EXPECT_EQ(image.m_nColors, 256);
  EXPECT_EQ(image.m_nWidth, 320);
  EXPECT_EQ(image.m_nHeight, 320);
  EXPECT_EQ(image.m_bm.bmWidthBytes, 320);
  EXPECT_TRUE(image.m_strPath.IsEmpty());
  const std::vector<BYTE> resource = ResourceBytes(kBackground);
  // The 1064 bytes are the 40-byte header and 256 table entries of 4 bytes. The rows take 320 ×
  // 320 = 102400, with no padding because 320 is a multiple of 4.
  ASSERT_EQ(resource.size(), 1064u + 102400u);
  EXPECT_EQ(Pixels(image, 102400), RowsOf(resource, 1064));
  // The palette comes from the table; cyan keeps its place with flags 0.
  EXPECT_EQ(image.m_palette.GetEntryCount(), 256);
  const PALETTEENTRY cyan = Entry(image.m_palette, 254);
  EXPECT_EQ(cyan.peRed, 0);
  EXPECT_EQ(cyan.peGreen, 255);
  EXPECT_EQ(cyan.peBlue, 255);
  EXPECT_EQ(cyan.peFlags, 0);
  EXPECT_EQ(image.m_palette.GetNearestPaletteIndex(RGB(0, 255, 255)), 254u);
}

TEST_F(DibResourceTest, HeaderStaysInTheResource) {
  CDibBitmap image;
  ASSERT_TRUE(image.LoadFromResource(kBackground));
  HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(kBackground), RT_BITMAP);
  // Equal addresses show that m_pInfo points into the module's resource data. It is not a copy
  // that the image could free.
  EXPECT_EQ(static_cast<void*>(image.m_pInfo), LockResource(LoadResource(nullptr, r)));
}

TEST_F(DibResourceTest, RowsAreCopiedWithTheirPadding) {
  CDibBitmap strip;
  ASSERT_TRUE(strip.LoadFromResource(kStrip));
  EXPECT_EQ(strip.m_nWidth, 450);
  // Rows are padded to a multiple of 4 bytes, so 450 becomes 452 and the 50 rows take 22600 bytes.
  EXPECT_EQ(strip.m_bm.bmWidthBytes, 452);
  EXPECT_EQ(Pixels(strip, 22600), RowsOf(ResourceBytes(kStrip), 1064));
  EXPECT_EQ(strip.m_pBits[450], 0xEE);  // the padding arrives as stored
}

TEST_F(DibResourceTest, ColourCountFollowsTheDepthWhenClrUsedIsZero) {
  CDibBitmap lattice;
  ASSERT_TRUE(lattice.LoadFromResource(kLattice));
  // With biClrUsed 0 the count is 2 to the power of the depth, here 256, so the rows still begin
  // at 40 + 1024 = 1064.
  EXPECT_EQ(lattice.m_nColors, 256);
  EXPECT_EQ(lattice.m_palette.GetEntryCount(), 256);
  EXPECT_EQ(Pixels(lattice, 26896), RowsOf(ResourceBytes(kLattice), 1064));

  CDibBitmap sixteen;
  ASSERT_TRUE(sixteen.LoadFromResource(kSixteen));
  EXPECT_EQ(sixteen.m_nColors, 16);
  EXPECT_EQ(sixteen.m_palette.GetEntryCount(), 16);
  // Five pixels pad to 8 bytes, times 3 rows gives 24. The table is only 16 × 4 = 64 bytes long,
  // so the rows begin at 104.
  EXPECT_EQ(Pixels(sixteen, 24), RowsOf(ResourceBytes(kSixteen), 40 + 64));
}

TEST_F(DibResourceTest, MoreThan256ColoursMeanRowsAfterTheHeaderAndAHalftonePalette) {
  CDibBitmap rgb;
  ASSERT_TRUE(rgb.LoadFromResource(kTrueColour));
  EXPECT_EQ(rgb.m_nColors, 16777216);
  // Three pixels of 3 bytes make 9, padded to 12, and two rows give 24.
  EXPECT_EQ(Pixels(rgb, 24), RowsOf(ResourceBytes(kTrueColour), 40));
  EXPECT_EQ(rgb.m_palette.GetEntryCount(), 256);
  const PALETTEENTRY dark_red = Entry(rgb.m_palette, 1);  // a halftone palette's static colour
  EXPECT_EQ(dark_red.peRed, 128);

  CDibBitmap many;
  ASSERT_TRUE(many.LoadFromResource(kManyColours));
  // The depth is still 8 here, so it is the count of 300 that puts the rows at offset 40 and
  // selects the halftone palette.
  EXPECT_EQ(many.m_nColors, 300);
  EXPECT_EQ(Pixels(many, 32 * 40), RowsOf(ResourceBytes(kManyColours), 40));
  EXPECT_EQ(many.m_palette.GetEntryCount(), 256);
}

TEST_F(DibResourceTest, MissingOrShortResourcesFail) {
  // No resource has the number 999; the others exist but hold less than their headers promise. One
  // missing byte out of 64 is enough to fail, which pins the size check exactly.
  for (UINT id : {UINT{999}, UINT{kTruncated}, UINT{kOneByteShort}, UINT{kShortTable}}) {
    SCOPED_TRACE(id);
    CDibBitmap image;
    EXPECT_FALSE(image.LoadFromResource(id));
    EXPECT_EQ(image.m_hObject, nullptr);
    EXPECT_EQ(image.m_palette.m_hObject, nullptr);
    EXPECT_EQ(image.m_nWidth, 0);
    EXPECT_EQ(image.m_nHeight, 0);
  }
}

TEST_F(DibResourceTest, AReloadReplacesTheSectionAndThePalette) {
  CDibBitmap image;
  ASSERT_TRUE(image.LoadFromResource(kSixteen));
  // The reload overwrites both members, so the old handles are kept here to ask afterwards whether
  // they still name objects. GetObjectType gives 0 for one that does not.
  HGDIOBJ first_section = image.m_hObject;
  HGDIOBJ first_palette = image.m_palette.m_hObject;
  ASSERT_TRUE(image.LoadFromResource(kStrip));
  EXPECT_NE(image.m_hObject, first_section);
  EXPECT_EQ(GetObjectType(first_section), 0u);
  EXPECT_EQ(GetObjectType(first_palette), 0u);
  EXPECT_EQ(image.m_palette.GetEntryCount(), 256);
  EXPECT_EQ(image.m_nWidth, 450);
  EXPECT_TRUE(image.m_strPath.IsEmpty());
  EXPECT_EQ(wevo::gdi::LiveObjectCount(wevo::gdi::ObjectKind::kBitmap), 1);
  EXPECT_EQ(wevo::gdi::LiveObjectCount(wevo::gdi::ObjectKind::kPalette), 1);
}

TEST_F(DibResourceTest, TheImageIsFoundFromTheBitmapSelectedIntoADc) {
  CDibBitmap canvas;
  ASSERT_TRUE(canvas.LoadFromResource(kBackground));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  // The former bitmap is kept so that it can be selected back before canvas is deleted.
  CBitmap* previous = dc.SelectObject(&canvas);
  ASSERT_NE(previous, nullptr);
  CGdiObject* found = CGdiObject::FromHandle(GetCurrentObject(dc.GetSafeHdc(), OBJ_BITMAP));
  // The cast on the next line is valid only because the lookup returns this very object and not a
  // temporary wrapper.
  EXPECT_EQ(found, &canvas);
  EXPECT_EQ(static_cast<CDibBitmap*>(found)->m_pBits, canvas.m_pBits);
  // Writes through the pixel pointer are what the next copy from the DC reads.
  canvas.m_pBits[(320 - 1 - 5) * 320 + 7] = 254;
  BITMAPINFO one{{sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
  void* shown = nullptr;
  HBITMAP pixel = CreateDIBSection(nullptr, &one, DIB_RGB_COLORS, &shown, nullptr, 0);
  HDC mem = CreateCompatibleDC(nullptr);
  SelectObject(mem, pixel);
  // Rows are stored bottom-up, so the byte written in stored row 320 - 1 - 5 = 314 is the pixel at
  // x 7, y 5 from the top. Index 254 is cyan, which reads as 0x0000FFFF in 32 bits.
  BitBlt(mem, 0, 0, 1, 1, dc.GetSafeHdc(), 7, 5, SRCCOPY);
  EXPECT_EQ(*static_cast<std::uint32_t*>(shown), 0x0000FFFFu);  // cyan
  DeleteDC(mem);
  DeleteObject(pixel);
  dc.SelectObject(previous);
  // Deleting the section removes the registration.
  HGDIOBJ h = canvas.m_hObject;
  canvas.DeleteObject();
  EXPECT_EQ(CGdiObject::FromHandle(h), nullptr);
}

TEST_F(DibResourceTest, DrawCopiesTheWholeImageAndRestoresThePalette) {
  CDibBitmap image;
  ASSERT_TRUE(image.LoadFromResource(kSixteen));
  auto surface = wevo::gdi::WindowSurface::Create(8, 8);
  CDC window;
  // The DC's origin is (1, 1), so the image's top left pixel lands at surface index 1 × 8 + 1 = 9
  // and a border stays free to show stray writes.
  ASSERT_TRUE(window.Attach(surface->CreateDC(POINT{1, 1}, RECT{0, 0, 8, 8})));
  HGDIOBJ palette_before = GetCurrentObject(window.m_hDC, OBJ_PAL);

  image.Draw(&window);
  const wevo::PixelView v = surface->Pixels();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      // Indices past the 16 entries of the table show black.
      const int index = PixelValue(x, y);
      const RGBQUAD q = index < 16 ? TableEntry(index) : RGBQUAD{};
      const std::uint32_t expected =
          (std::uint32_t{q.rgbRed} << 16) | (q.rgbGreen << 8) | q.rgbBlue;
      EXPECT_EQ(v.pixels[(y + 1) * 8 + (x + 1)], expected) << x << "," << y;
    }
  }
  EXPECT_EQ(v.pixels[0], 0u);
  // The image covers columns 1 to 5 of the surface, so column 6 is the first one past it.
  EXPECT_EQ(v.pixels[1 * 8 + 6], 0u);  // nothing beyond the width
  EXPECT_EQ(GetCurrentObject(window.m_hDC, OBJ_PAL), palette_before);
  EXPECT_EQ(wevo::gdi::LiveObjectCount(wevo::gdi::ObjectKind::kDc), 1);  // the memory DC went

  // An empty image draws nothing and selects no palette.
  CDibBitmap empty;
  // The damage left by the first Draw has to be taken away here, or HasDamage would report it for
  // the empty image.
  surface->TakeDamage();
  empty.Draw(&window);
  EXPECT_FALSE(surface->HasDamage());
  EXPECT_EQ(GetCurrentObject(window.m_hDC, OBJ_PAL), palette_before);
}

TEST_F(DibResourceTest, DrawWhileAnotherDcHoldsTheImageIsHarmless) {
  CDibBitmap canvas;
  ASSERT_TRUE(canvas.LoadFromResource(kSixteen));
  CDC scene;
  scene.CreateCompatibleDC(nullptr);
  CBitmap* previous = scene.SelectObject(&canvas);
  auto surface = wevo::gdi::WindowSurface::Create(8, 8);
  CDC window;
  window.Attach(surface->CreateDC(POINT{0, 0}, RECT{0, 0, 8, 8}));
  // GDI lets a bitmap be selected into only one memory DC at a time, and the scene's DC already
  // has this one.
  canvas.Draw(&window);  // the selection fails; the scene's next frame repairs the window
  EXPECT_EQ(CGdiObject::FromHandle(GetCurrentObject(scene, OBJ_BITMAP)), &canvas);
  scene.SelectObject(previous);
}

// Closing the window during a scene deletes the images while the scene's DCs hold them.
TEST_F(DibResourceTest, ImagesDestroyedWhileSelectedAreFreedWithTheirDc) {
  // Allocated on the heap so that the DC can outlive the image's scope and be destroyed at a
  // chosen point.
  CDC* background_dc = new CDC;
  background_dc->CreateCompatibleDC(nullptr);
  {
    CDibBitmap background;
    ASSERT_TRUE(background.LoadFromResource(kBackground));
    background_dc->SelectObject(&background);
  }
  // The DC still holds the bitmap, so its storage stays counted although the image is gone. The
  // palette was not selected anywhere and goes at once.
  EXPECT_EQ(wevo::gdi::LiveObjectCount(wevo::gdi::ObjectKind::kBitmap), 1);
  EXPECT_EQ(wevo::gdi::LiveObjectCount(wevo::gdi::ObjectKind::kPalette), 0);
  EXPECT_EQ(GetCurrentObject(*background_dc, OBJ_BITMAP), nullptr);
  delete background_dc;
  EXPECT_EQ(wevo::gdi::LiveObjectCount(wevo::gdi::ObjectKind::kBitmap), 0);
}

}  // namespace
}  // namespace wevo::imaging::test
