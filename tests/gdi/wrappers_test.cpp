// The class library's GDI wrappers and their handle maps.
#include <gtest/gtest.h>

#include <array>

#include "framework.h"
#include "gdi/surface.h"

namespace {

using wevo::gdi::LiveObjectCount;
using wevo::gdi::ObjectKind;

// Each test ends with a leak check. TearDown runs after the test body has returned, so the body's
// local wrappers have already deleted what they own, and a handle that a test detached or never
// attached must have been deleted by hand.
class WrappersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The temporary maps go first, because a test may leave temporaries behind and the two counts
    // below must then read 0.
    CGdiObject::DeleteTempMap();
    CDC::DeleteTempMap();
    EXPECT_EQ(wevo::framework::TemporaryGdiObjectCount(), 0);
    EXPECT_EQ(wevo::framework::TemporaryDcCount(), 0);
    EXPECT_EQ(LiveObjectCount(ObjectKind::kDc), 0);
    EXPECT_EQ(LiveObjectCount(ObjectKind::kBitmap), 0);
    EXPECT_EQ(LiveObjectCount(ObjectKind::kPalette), 0);
    EXPECT_EQ(LiveObjectCount(ObjectKind::kBrush), 0);
  }
};

// The caller owns the returned handle and has to attach or delete it, or the bitmap count in
// TearDown fails.
HBITMAP MakeBitmap(int w = 4, int h = 4) {
  struct {
    // BITMAPINFO declares room for one colour only. An 8-bit header with a zero colour count
    // implies 256 entries, so the full table has to follow the header in memory.
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 256> colors;
  } info{};
  info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                          nullptr, 0);
}

TEST_F(WrappersTest, AttachRegistersThePermanentOwner) {
  CBitmap bitmap;
  HBITMAP h = MakeBitmap();
  ASSERT_TRUE(bitmap.Attach(h));
  EXPECT_EQ(CGdiObject::FromHandle(h), &bitmap);
  EXPECT_EQ(CBitmap::FromHandle(h), &bitmap);
  EXPECT_EQ(static_cast<HBITMAP>(bitmap), h);
  EXPECT_EQ(bitmap.GetSafeHandle(), h);
  EXPECT_EQ(wevo::framework::TemporaryGdiObjectCount(), 0);

  // One owner per handle, one handle per owner.
  CBitmap other;
  // The refusal must leave h with its first owner, since Detach further down still expects to get
  // h back.
  EXPECT_FALSE(other.Attach(h));
  HBITMAP second = MakeBitmap();
  // bitmap already holds h. The refused handle stays unowned, which lets other take it below.
  EXPECT_FALSE(bitmap.Attach(second));
  EXPECT_FALSE(other.Attach(nullptr));
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(other.Attach(dc));  // not a GDI object of this kind
  DeleteDC(dc);
  // After three refused calls other is still empty and usable. It now owns second, and its
  // destructor deletes it.
  EXPECT_TRUE(other.Attach(second));

  BITMAP bm{};
  EXPECT_EQ(bitmap.GetObject(sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);

  // Detach hands the object back without deleting it, so the test deletes h itself.
  EXPECT_EQ(bitmap.Detach(), h);
  EXPECT_EQ(bitmap.m_hObject, nullptr);
  EXPECT_NE(CGdiObject::FromHandle(h), &bitmap);  // a temporary now
  EXPECT_TRUE(DeleteObject(h));
  // The lookup before the deletion made a temporary for h. Null here shows that a dead handle is
  // not answered with that leftover wrapper.
  EXPECT_EQ(CGdiObject::FromHandle(h), nullptr);
}

TEST_F(WrappersTest, DeleteObjectDeletesAndUnregisters) {
  CPalette palette;
  EXPECT_FALSE(palette.DeleteObject());  // nothing held
  ASSERT_TRUE(palette.CreateHalftonePalette(nullptr));
  // Copied now because DeleteObject clears m_hObject, and the type check below needs the old
  // value; GetObjectType gives 0 for a handle that no longer names an object.
  HGDIOBJ h = palette.m_hObject;
  EXPECT_EQ(palette.GetEntryCount(), 256);
  EXPECT_TRUE(palette.DeleteObject());
  EXPECT_EQ(palette.m_hObject, nullptr);
  EXPECT_EQ(GetObjectType(h), 0u);
  EXPECT_EQ(palette.GetEntryCount(), 0);
  EXPECT_FALSE(palette.DeleteObject());
  {
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Attach(MakeBitmap()));
    EXPECT_EQ(LiveObjectCount(ObjectKind::kBitmap), 1);
  }  // the destructor deletes
  EXPECT_EQ(LiveObjectCount(ObjectKind::kBitmap), 0);
}

TEST_F(WrappersTest, ForeignHandlesGetTemporariesOfTheirOwnClass) {
  HBITMAP bitmap = MakeBitmap();
  HPALETTE palette = CreateHalftonePalette(nullptr);
  HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);

  CGdiObject* b = CGdiObject::FromHandle(bitmap);
  ASSERT_NE(b, nullptr);
  // The lookup went through the base class, so the wrapper's class must come from the kind of the
  // object and not from the class asked.
  EXPECT_TRUE(b->IsKindOf(RUNTIME_CLASS(CBitmap)));
  EXPECT_EQ(CBitmap::FromHandle(bitmap), b);  // the same temporary again
  CPalette* p = CPalette::FromHandle(palette);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetEntryCount(), 256);
  EXPECT_EQ(CGdiObject::FromHandle(brush), nullptr);  // no wrapper class for brushes
  // A handle of another kind is no CBitmap.
  EXPECT_EQ(CBitmap::FromHandle(reinterpret_cast<HBITMAP>(palette)), nullptr);
  EXPECT_EQ(CGdiObject::FromHandle(nullptr), nullptr);
  // One for the bitmap and one for the palette: the repeated, brush, mismatched and null lookups
  // added none.
  EXPECT_EQ(wevo::framework::TemporaryGdiObjectCount(), 2);

  // Freeing the temporaries leaves their objects alone.
  CGdiObject::DeleteTempMap();
  EXPECT_EQ(wevo::framework::TemporaryGdiObjectCount(), 0);
  EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
  EXPECT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));

  // A handle attached after a temporary was made is found through its owner.
  CGdiObject::FromHandle(bitmap);
  CBitmap owner;
  ASSERT_TRUE(owner.Attach(bitmap));
  // The permanent owner wins over the temporary made just before for the same handle.
  EXPECT_EQ(CBitmap::FromHandle(bitmap), &owner);
  CGdiObject::DeleteTempMap();
  EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));

  // The bitmap is missing here because owner deletes it when the test returns.
  DeleteObject(palette);
  DeleteObject(brush);
}

TEST_F(WrappersTest, SelectionsAnswerWrappersOfTheReplacedObjects) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  EXPECT_EQ(CDC::FromHandle(dc.m_hDC), &dc);
  CBitmap image;
  ASSERT_TRUE(image.Attach(MakeBitmap()));

  CBitmap* previous = dc.SelectObject(&image);
  ASSERT_NE(previous, nullptr);  // the default bitmap: a temporary
  // The raw handle is kept, as previous is a temporary that does not survive DeleteTempMap below.
  HBITMAP default_bitmap = static_cast<HBITMAP>(previous->m_hObject);
  EXPECT_EQ(CBitmap::FromHandle(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP))), &image);

  // Held by one DC at a time.
  CDC second;
  ASSERT_TRUE(second.CreateCompatibleDC(&dc));
  // The refusal leaves image selected in dc, where a later call finds it as the replaced bitmap.
  EXPECT_EQ(second.SelectObject(&image), nullptr);

  CPalette palette;
  palette.CreateHalftonePalette(&dc);
  // Read before the selection, to compare with the wrapper that SelectPalette returns.
  HGDIOBJ first = GetCurrentObject(dc, OBJ_PAL);
  CPalette* old_palette = dc.SelectPalette(&palette, FALSE);
  ASSERT_NE(old_palette, nullptr);
  EXPECT_EQ(old_palette->m_hObject, first);
  EXPECT_EQ(dc.RealizePalette(), 256u);
  EXPECT_EQ(CPalette::FromHandle(static_cast<HPALETTE>(GetCurrentObject(dc, OBJ_PAL))), &palette);

  // The scene keeps handles across the idle processing that frees temporaries.
  HPALETTE kept_palette = static_cast<HPALETTE>(old_palette->m_hObject);
  CGdiObject::DeleteTempMap();
  // Putting the first palette back releases the halftone one. Locals are destroyed in reverse
  // order, so palette is deleted while dc still exists and must not be selected in it by then.
  dc.SelectPalette(CPalette::FromHandle(kept_palette), TRUE);
  // The same holds for image, which is also destroyed before dc. The answer is its owner, not a
  // temporary.
  EXPECT_EQ(dc.SelectObject(CBitmap::FromHandle(default_bitmap)), &image);

  EXPECT_EQ(dc.SelectObject(nullptr), nullptr);
  EXPECT_TRUE(second.DeleteDC());
  EXPECT_FALSE(second.DeleteDC());
}

TEST_F(WrappersTest, CdcDestructorDeletesItsDcAndTemporariesDoNot) {
  HDC kept = CreateCompatibleDC(nullptr);
  {
    CDC owner;
    ASSERT_TRUE(owner.CreateCompatibleDC(nullptr));
    // The two are kept and the DC of owner.
    EXPECT_EQ(LiveObjectCount(ObjectKind::kDc), 2);
    CDC* temp = CDC::FromHandle(kept);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CDC::FromHandle(kept), temp);
    EXPECT_EQ(wevo::framework::TemporaryDcCount(), 1);
    CDC::DeleteTempMap();
    EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_MEMDC));
    CDC other;
    // The DC already has a permanent owner. other stays empty, so only owner deletes the DC at the
    // end of the block.
    EXPECT_FALSE(other.Attach(owner.m_hDC));
  }
  EXPECT_EQ(LiveObjectCount(ObjectKind::kDc), 1);
  EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);
  CDC wrapper;
  ASSERT_TRUE(wrapper.Attach(kept));
  // Without Detach the wrapper's destructor would also try to delete kept, which the next line
  // deletes by hand.
  EXPECT_EQ(wrapper.Detach(), kept);
  EXPECT_TRUE(DeleteDC(kept));
  EXPECT_EQ(CDC::FromHandle(kept), nullptr);
}

TEST_F(WrappersTest, CWindowDcOfNoWindowIsTheScreen) {
  {
    CWindowDC screen(nullptr);
    ASSERT_NE(screen.m_hDC, nullptr);
    // Declared after screen and therefore destroyed before it, so the DC it was made from outlives
    // it.
    CDC mem;
    EXPECT_TRUE(mem.CreateCompatibleDC(&screen));
    CPalette halftone;
    EXPECT_TRUE(halftone.CreateHalftonePalette(&screen));
  }
  EXPECT_EQ(LiveObjectCount(ObjectKind::kDc), 0);
}

}  // namespace
