// CGdiObject and its per-thread handle map; CBitmap and CPalette.
#include "framework/gdi_object.h"

#include <memory>

#include "framework/bitmap.h"
#include "framework/dc.h"
#include "framework/palette.h"
#include "wrapper_map.h"

// The Attach check and the FromHandle factory deal with these two derived classes alone, so a
// further kind of wrapper has to be added in both places.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {

using GdiMap = wevo::framework::WrapperMap<HGDIOBJ, CGdiObject, &CGdiObject::m_hObject>;

// A null or dead handle has object type 0 and is refused, as is a live brush, font or DC.
bool IsGdiObject(HGDIOBJ h) {
  const DWORD type = ::GetObjectType(h);
  return type == OBJ_BITMAP || type == OBJ_PAL;
}

}  // namespace

// The GDI object dies with its wrapper; a caller that needs the handle longer must Detach first.
CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
  if (!IsGdiObject(h)) return nullptr;
  // The factory picks the class from the handle's type. IsGdiObject has already passed, so
  // whatever is not a bitmap is a palette.
  return GdiMap::FromHandle(h, [h]() -> std::unique_ptr<CGdiObject> {
    if (::GetObjectType(h) == OBJ_BITMAP) return std::make_unique<CBitmap>();
    return std::make_unique<CPalette>();
  });
}

void CGdiObject::DeleteTempMap() { GdiMap::DeleteTempMap(); }

BOOL CGdiObject::Attach(HGDIOBJ h) { return IsGdiObject(h) && GdiMap::Attach(*this, h); }

HGDIOBJ CGdiObject::Detach() { return GdiMap::Detach(*this); }

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  // Detach comes first, so that the wrapper has let go of the handle before GDI frees it and may
  // reuse its value.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
  return ::GetObject(m_hObject, nCount, lpObject);
}


// Takes over h whatever happens: if it cannot be attached it is deleted here, so the Create
// methods can pass a fresh handle straight in. Null, from a failed creation, gives FALSE.
BOOL CGdiObject::AttachNew(HGDIOBJ h) {
  if (h == nullptr) return FALSE;
  if (!Attach(h)) {
    ::DeleteObject(h);
    return FALSE;
  }
  return TRUE;
}


// ---- CBitmap ------------------------------------------------------------------------------

CBitmap* CBitmap::FromHandle(HBITMAP h) {
  if (::GetObjectType(h) != OBJ_BITMAP) return nullptr;
  CGdiObject* wrapper = CGdiObject::FromHandle(h);
  // Attach accepts a bitmap or a palette on either class, so the handle's type does not prove the
  // wrapper's class; the cast needs this check.
  return wrapper != nullptr && wrapper->IsKindOf(RUNTIME_CLASS(CBitmap))
             ? static_cast<CBitmap*>(wrapper)
             : nullptr;
}

// ---- CPalette -----------------------------------------------------------------------------

CPalette* CPalette::FromHandle(HPALETTE h) {
  if (::GetObjectType(h) != OBJ_PAL) return nullptr;
  CGdiObject* wrapper = CGdiObject::FromHandle(h);
  return wrapper != nullptr && wrapper->IsKindOf(RUNTIME_CLASS(CPalette))
             ? static_cast<CPalette*>(wrapper)
             : nullptr;
}

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) {
  return AttachNew(::CreatePalette(lpLogPalette));
}

BOOL CPalette::CreateHalftonePalette(CDC* pDC) {
  return AttachNew(::CreateHalftonePalette(pDC == nullptr ? nullptr : pDC->m_hDC));
}

UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const {
  return ::GetNearestPaletteIndex(static_cast<HPALETTE>(m_hObject), crColor);
}

int CPalette::GetEntryCount() const {
  // For a palette GDI writes just the entry count, as a 16-bit WORD: a palette of 256 entries
  // yields 256. No handle or a failed query yields 0.
  WORD count = 0;
  if (m_hObject == nullptr || ::GetObject(m_hObject, sizeof count, &count) == 0) return 0;
  return count;
}

int wevo::framework::TemporaryGdiObjectCount() { return GdiMap::TemporaryCount(); }
int wevo::framework::PermanentGdiObjectCount() { return GdiMap::PermanentCount(); }
