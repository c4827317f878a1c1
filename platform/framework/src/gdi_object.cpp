// CGdiObject and its per-thread handle map; CBitmap and CPalette.
#include "framework/gdi_object.h"

#include <memory>

#include "framework/bitmap.h"
#include "framework/dc.h"
#include "framework/palette.h"
#include "wrapper_map.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {

void ReleaseGdiObject(CGdiObject& o) { o.m_hObject = nullptr; }
using GdiMap = wevo::framework::WrapperMap<HGDIOBJ, CGdiObject, ReleaseGdiObject>;

bool IsGdiObject(HGDIOBJ h) {
  const DWORD type = ::GetObjectType(h);
  return type == OBJ_BITMAP || type == OBJ_PAL;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
  GdiMap* map = GdiMap::OfThread();
  if (h == nullptr || !IsGdiObject(h) || map == nullptr) return nullptr;
  return map->FromHandle(h, [h]() -> std::unique_ptr<CGdiObject> {
    std::unique_ptr<CGdiObject> wrapper;
    if (::GetObjectType(h) == OBJ_BITMAP) {
      wrapper = std::make_unique<CBitmap>();
    } else {
      wrapper = std::make_unique<CPalette>();
    }
    wrapper->m_hObject = h;
    return wrapper;
  });
}

void CGdiObject::DeleteTempMap() {
  if (GdiMap* map = GdiMap::OfThread()) map->DeleteTemp();
}

BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (h == nullptr || m_hObject != nullptr || !IsGdiObject(h)) return FALSE;
  GdiMap* map = GdiMap::OfThread();
  if (map == nullptr || !map->Attach(h, this)) return FALSE;
  m_hObject = h;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h != nullptr) {
    if (GdiMap* map = GdiMap::OfThread()) map->Detach(h, this);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
  return ::GetObject(m_hObject, nCount, lpObject);
}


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
  WORD count = 0;
  if (m_hObject == nullptr || ::GetObject(m_hObject, sizeof count, &count) == 0) return 0;
  return count;
}

int wevo::framework::TemporaryGdiObjectCount() {
  GdiMap* map = GdiMap::OfThread();
  return map == nullptr ? 0 : static_cast<int>(map->temporary_count());
}
int wevo::framework::PermanentGdiObjectCount() {
  GdiMap* map = GdiMap::OfThread();
  return map == nullptr ? 0 : static_cast<int>(map->permanent_count());
}
