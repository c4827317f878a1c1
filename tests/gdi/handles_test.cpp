// Handles, selection, deferred deletion and live counts.
#include "gdi_fixture.h"

namespace wevo::gdi::test {
namespace {

using HandlesTest = GdiTest;

TEST_F(HandlesTest, DeadForeignAndMistypedHandlesGiveNullOrFalse) {
  HBITMAP bitmap = MakeDib(GreyInfo(4, 4)).bitmap;
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(dc, nullptr);
  // These two handles were valid once, which tests stale values as well as ones that never named
  // an object.
  HBITMAP dead_bitmap = MakeDib(GreyInfo(4, 4)).bitmap;
  ASSERT_TRUE(DeleteObject(dead_bitmap));
  HDC dead_dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(dead_dc));

  // The value 6 is what FillRect accepts as COLOR_WINDOW + 1. Everywhere else in this list of
  // calls it must count as no object at all.
  const std::vector<void*> bad = {nullptr,
                                  dead_bitmap,
                                  dead_dc,
                                  reinterpret_cast<void*>(std::uintptr_t{6}),
                                  reinterpret_cast<void*>(~std::uintptr_t{0}),
                                  reinterpret_cast<void*>(std::uintptr_t{0x12345678})};
  for (void* h : bad) {
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(h));
    EXPECT_EQ(GetObjectType(h), 0u);
    EXPECT_FALSE(DeleteObject(h));
    EXPECT_FALSE(DeleteDC(static_cast<HDC>(h)));
    EXPECT_EQ(SelectObject(static_cast<HDC>(h), bitmap), nullptr);
    EXPECT_EQ(SelectObject(dc, h), nullptr);
    EXPECT_EQ(GetCurrentObject(static_cast<HDC>(h), OBJ_BITMAP), nullptr);
    BITMAP bm{};
    EXPECT_EQ(GetObject(h, sizeof bm, &bm), 0);
    // The bad handle is tried as the destination and then as the source, with a live DC on the
    // other side each time.
    EXPECT_FALSE(BitBlt(static_cast<HDC>(h), 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, static_cast<HDC>(h), 0, 0, SRCCOPY));
    // A null argument is legal here and asks for a DC compatible with the screen, so for that
    // round the dead DC is passed instead.
    EXPECT_EQ(CreateCompatibleDC(static_cast<HDC>(h) == nullptr ? dead_dc : static_cast<HDC>(h)),
              nullptr);
    EXPECT_EQ(SelectPalette(dc, static_cast<HPALETTE>(h), FALSE), nullptr);
    EXPECT_EQ(GetNearestPaletteIndex(static_cast<HPALETTE>(h), 0), CLR_INVALID);
    EXPECT_EQ(RealizePalette(static_cast<HDC>(h)), GDI_ERROR);
  }
  // A handle of the wrong kind is refused too.
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(bitmap)));
  EXPECT_FALSE(DeleteObject(dc));
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(bitmap), bitmap), nullptr);

  // Both deletions succeed, so none of the refused calls above destroyed or changed the live DC
  // and bitmap.
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(HandlesTest, AReusedSlotDoesNotReviveOldHandles) {
  HPALETTE first = CreateHalftonePalette(nullptr);
  ASSERT_TRUE(DeleteObject(first));
  // Creating right after deleting gives the handle table the chance to use the same slot again.
  // The new handle must still differ in value, or an old copy of the first one would act on the
  // second palette.
  HPALETTE second = CreateHalftonePalette(nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(GetObjectType(first), 0u);
  EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_PAL));
  EXPECT_TRUE(DeleteObject(second));
}

TEST_F(HandlesTest, MemoryDcStartsWithStockDefaults) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  HGDIOBJ default_bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  BITMAP bm{};
  ASSERT_EQ(GetObject(default_bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  HGDIOBJ default_palette = GetCurrentObject(dc, OBJ_PAL);
  EXPECT_EQ(GetObjectType(default_palette), static_cast<DWORD>(OBJ_PAL));
  // The default bitmap and palette are shared by every memory DC and survive deletion attempts.
  HDC other = CreateCompatibleDC(dc);
  EXPECT_EQ(GetCurrentObject(other, OBJ_BITMAP), default_bitmap);
  EXPECT_EQ(GetCurrentObject(other, OBJ_PAL), default_palette);
  // Deleting a stock object returns TRUE without doing anything, so callers may clean up whatever
  // SelectObject handed back. The type checks below show that both objects live on.
  EXPECT_TRUE(DeleteObject(default_bitmap));
  EXPECT_TRUE(DeleteObject(default_palette));
  EXPECT_EQ(GetObjectType(default_palette), static_cast<DWORD>(OBJ_PAL));
  EXPECT_EQ(GetObjectType(default_bitmap), static_cast<DWORD>(OBJ_BITMAP));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(HandlesTest, ABitmapIsHeldByOneDcAtATime) {
  Dib dib = MakeDib(GreyInfo(8, 8));
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HGDIOBJ default_bitmap = GetCurrentObject(a, OBJ_BITMAP);

  EXPECT_EQ(SelectObject(a, dib.bitmap), default_bitmap);
  // The refusal changes nothing: the second DC keeps its default bitmap, and the first one keeps
  // the section.
  EXPECT_EQ(SelectObject(b, dib.bitmap), nullptr);
  EXPECT_EQ(GetCurrentObject(b, OBJ_BITMAP), default_bitmap);
  EXPECT_EQ(SelectObject(a, dib.bitmap), dib.bitmap);  // again into its own DC: no change
  EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), dib.bitmap);

  // Selecting the default bitmap again is how a DC releases its section; only then can the other
  // DC take it.
  EXPECT_EQ(SelectObject(a, default_bitmap), dib.bitmap);
  EXPECT_EQ(SelectObject(b, dib.bitmap), default_bitmap);
  // Deleting a DC releases its bitmap without deleting it, so the first DC can select it again.
  EXPECT_TRUE(DeleteDC(b));  // lets go of the bitmap
  EXPECT_EQ(SelectObject(a, dib.bitmap), default_bitmap);

  EXPECT_TRUE(DeleteDC(a));
  EXPECT_TRUE(DeleteObject(dib.bitmap));
}

TEST_F(HandlesTest, WindowAndScreenDcsTakeNoBitmap) {
  Dib dib = MakeDib(GreyInfo(2, 2));
  HDC screen = CreateScreenDC();
  auto surface = WindowSurface::Create(4, 4);
  HDC window = surface->CreateDC(POINT{0, 0}, RECT{0, 0, 4, 4});
  EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
  EXPECT_EQ(SelectObject(screen, dib.bitmap), nullptr);
  EXPECT_EQ(SelectObject(window, dib.bitmap), nullptr);
  // A window DC draws on its surface and has no bitmap of its own to report.
  EXPECT_EQ(GetCurrentObject(window, OBJ_BITMAP), nullptr);
  // The bitmap is still free for a memory DC.
  HDC mem = CreateCompatibleDC(screen);
  EXPECT_NE(SelectObject(mem, dib.bitmap), nullptr);
  EXPECT_TRUE(DeleteDC(mem));
  // The window DC is deleted explicitly, because tear-down expects no live DCs.
  EXPECT_TRUE(DeleteDC(window));
  EXPECT_TRUE(DeleteDC(screen));
  EXPECT_TRUE(DeleteObject(dib.bitmap));
}

// The scenes delete their images while memory DCs still hold them.
TEST_F(HandlesTest, DeletingASelectedBitmapDefersItsMemoryUntilTheDcLetsGo) {
  Dib dib = MakeDib(GreyInfo(8, 8));
  HDC dc = CreateCompatibleDC(nullptr);
  // The returned default bitmap is kept because selecting it later is what makes the DC let go of
  // the section.
  HGDIOBJ default_bitmap = SelectObject(dc, dib.bitmap);

  ASSERT_TRUE(DeleteObject(dib.bitmap));
  EXPECT_EQ(GetObjectType(dib.bitmap), 0u);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), nullptr);  // the handle is dead
  EXPECT_FALSE(DeleteObject(dib.bitmap));
  // The handle is already dead, but the object still counts as live while the DC holds it.
  EXPECT_EQ(LiveObjectCount(ObjectKind::kBitmap), 1);

  // The memory is still there and the DC still draws on it.
  dib.bits[0] = 7;
  const RECT all{0, 0, 8, 8};
  // Black is entry 0 of the grey ramp, so the fill turns the 7 into 0. Seeing that through the old
  // pointer shows that the DC draws into the same memory.
  EXPECT_NE(FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOWTEXT)), 0);  // black
  EXPECT_EQ(dib.bits[0], 0);

  // Null does not mean failure here: the selection took place, and the count of 0 shows that the
  // last hold on the deleted bitmap is gone.
  EXPECT_EQ(SelectObject(dc, default_bitmap), nullptr);  // the previous one has no handle
  EXPECT_EQ(LiveObjectCount(ObjectKind::kBitmap), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(HandlesTest, DeletingTheDcFreesObjectsDeletedWhileSelected) {
  Dib dib = MakeDib(GreyInfo(8, 8));
  HPALETTE palette = CreateHalftonePalette(nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, dib.bitmap);
  SelectPalette(dc, palette, FALSE);
  EXPECT_TRUE(DeleteObject(dib.bitmap));
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(RealizePalette(dc), 256u);  // still selected, still usable through the DC
  const RECT all{0, 0, 8, 8};
  EXPECT_NE(FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOWTEXT)), 0);
  EXPECT_EQ(LiveObjectCount(ObjectKind::kBitmap), 1);
  EXPECT_EQ(LiveObjectCount(ObjectKind::kPalette), 1);
  // No count is checked afterwards; the fixture's tear-down does that and fails if the bitmap or
  // palette outlives the DC.
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(HandlesTest, GetObjectDescribesEachKind) {
  Dib dib = MakeDib(GreyInfo(5, 3));
  BITMAP bm{};
  // Without a buffer the call returns the size needed. With one that is a byte too short it
  // returns 0 and does not fill in a part.
  EXPECT_EQ(GetObject(dib.bitmap, 0, nullptr), static_cast<int>(sizeof bm));
  EXPECT_EQ(GetObject(dib.bitmap, sizeof bm - 1, &bm), 0);
  ASSERT_EQ(GetObject(dib.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 3);
  // A row of 5 bytes is padded to 8.
  EXPECT_EQ(bm.bmWidthBytes, 8);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(bm.bmBits, dib.bits);

  HPALETTE palette = CreateHalftonePalette(nullptr);
  WORD count = 0;
  // For a palette, GetObject gives only the number of entries, as a two-byte WORD, and not the
  // colours.
  EXPECT_EQ(GetObject(palette, sizeof count, &count), 2);
  EXPECT_EQ(count, 256);

  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_TRUE(DeleteObject(dib.bitmap));
}

}  // namespace
}  // namespace wevo::gdi::test
