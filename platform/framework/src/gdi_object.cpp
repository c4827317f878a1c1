// CGdiObject and its per-thread handle maps; CBitmap, CPalette and CBrush.
#include "framework/gdi_object.h"

#include <memory>
#include <new>
#include <unordered_map>

#include "framework/bitmap.h"
#include "framework/brush.h"
#include "framework/dc.h"
#include "framework/palette.h"
#include "gdi_error.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)

namespace {

// The permanent map points to wrappers that others own and that were given their handle by Attach.
// The temporary map owns its wrappers, which FromHandle makes for handles without one, but those
// do not own the handle.
struct GdiMaps {
  std::unordered_map<HGDIOBJ, CGdiObject*> permanent;
  std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> temporary;

  void FreeTemporaries() {
    // Temporaries never own their objects: let go of the handles before freeing them.
    for (auto& [handle, wrapper] : temporary) wrapper->m_hObject = nullptr;
    // Destroying a wrapper runs DeleteObject, which does nothing for a null handle. Without the
    // loop above, this would delete GDI objects that belong to someone else.
    temporary.clear();
  }
  ~GdiMaps();
};

// Wrappers may outlive the thread's maps (static objects at exit); after the maps are gone
// they are simply not looked up any more.
thread_local bool t_maps_gone = false;

GdiMaps::~GdiMaps() {
  FreeTemporaries();
  t_maps_gone = true;
}

GdiMaps* Maps() {
  thread_local GdiMaps maps;
  // The flag is a plain bool without a destructor, so it can still be read after the maps have
  // been destroyed. Callers must expect null.
  return t_maps_gone ? nullptr : &maps;
}

// Handles of other kinds, such as pens and fonts, are turned away, because there is no wrapper
// class for them here.
bool IsGdiObject(HGDIOBJ h) {
  const DWORD type = ::GetObjectType(h);
  return type == OBJ_BITMAP || type == OBJ_PAL || type == OBJ_BRUSH;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
  if (h == nullptr || !IsGdiObject(h)) return nullptr;
  GdiMaps* maps = Maps();
  if (maps == nullptr) return nullptr;
  // The permanent wrapper wins, even if a temporary one was made for the same handle before
  // Attach. Otherwise repeated calls return the same temporary, which stays valid until
  // DeleteTempMap or the end of the thread and must not be kept longer.
  if (auto it = maps->permanent.find(h); it != maps->permanent.end()) return it->second;
  if (auto it = maps->temporary.find(h); it != maps->temporary.end()) return it->second.get();
  std::unique_ptr<CGdiObject> wrapper;
  switch (::GetObjectType(h)) {
    case OBJ_BITMAP:
      wrapper = std::make_unique<CBitmap>();
      break;
    case OBJ_PAL:
      wrapper = std::make_unique<CPalette>();
      break;
    // IsGdiObject has let through three types, so what remains is a brush.
    default:
      wrapper = std::make_unique<CBrush>();
      break;
  }
  // Set directly and not through Attach, which would enter the wrapper as permanent and so as the
  // handle's owner.
  wrapper->m_hObject = h;
  CGdiObject* result = wrapper.get();
  maps->temporary.emplace(h, std::move(wrapper));
  return result;
}

void CGdiObject::DeleteTempMap() {
  if (GdiMaps* maps = Maps()) maps->FreeTemporaries();
}

BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (h == nullptr || m_hObject != nullptr || !IsGdiObject(h)) return FALSE;
  GdiMaps* maps = Maps();
  if (maps == nullptr) return FALSE;
  // Without memory for the map's entry the handle stays unattached, as for any refusal.
  bool inserted = false;
  try {
    // try_emplace leaves an existing entry alone, so a handle never gets a second permanent
    // wrapper on this thread.
    inserted = maps->permanent.try_emplace(h, this).second;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  if (!inserted) return FALSE;  // another wrapper owns it
  // Set only after the map has accepted the entry: a refused wrapper stays empty, and its
  // destructor will not delete the handle.
  m_hObject = h;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h != nullptr) {
    if (GdiMaps* maps = Maps()) {
      // A temporary wrapper has a handle but no permanent entry, and the entry found may belong to
      // another wrapper, so it is erased only if it is this one.
      if (auto it = maps->permanent.find(h); it != maps->permanent.end() && it->second == this) {
        maps->permanent.erase(it);
      }
    }
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  // Detach runs first, so the map entry is gone before GDI frees the handle. A new object that
  // gets the same handle value can then be attached.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
  return ::GetObject(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

BOOL CGdiObject::AttachNew(HGDIOBJ h) {
  if (h == nullptr) return FALSE;
  // This takes over a handle that was just created. If it cannot be attached, nobody else knows
  // it, so it is deleted here to avoid a leak. A null handle means that the creation itself
  // failed.
  if (!Attach(h)) {
    ::DeleteObject(h);
    return FALSE;
  }
  return TRUE;
}

namespace wevo::framework {
int TemporaryGdiObjectCount() {
  GdiMaps* maps = Maps();
  return maps == nullptr ? 0 : static_cast<int>(maps->temporary.size());
}
int PermanentGdiObjectCount() {
  GdiMaps* maps = Maps();
  return maps == nullptr ? 0 : static_cast<int>(maps->permanent.size());
}
}  // namespace wevo::framework

// ---- CBitmap ------------------------------------------------------------------------------

CBitmap* CBitmap::FromHandle(HBITMAP h) {
  // Checked before the base lookup, which would otherwise make a temporary wrapper for a handle of
  // the wrong type.
  if (::GetObjectType(h) != OBJ_BITMAP) return nullptr;
  CGdiObject* wrapper = CGdiObject::FromHandle(h);
  // The handle's type alone does not settle the wrapper's class: a temporary may have been cached
  // when the same handle value stood for another kind of object. The cast is made only if the
  // class matches.
  return wrapper != nullptr && wrapper->IsKindOf(RUNTIME_CLASS(CBitmap))
             ? static_cast<CBitmap*>(wrapper)
             : nullptr;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  if (pDC == nullptr) return FALSE;
  return AttachNew(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const {
  return ::GetObject(m_hObject, sizeof(BITMAP), pBitMap);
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
  // For a palette, GetObject delivers just the number of entries as a WORD, so no larger structure
  // is needed. An empty wrapper and a failed query both give 0.
  if (m_hObject == nullptr || ::GetObject(m_hObject, sizeof count, &count) == 0) return 0;
  return count;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries,
                                 LPPALETTEENTRY lpPaletteColors) const {
  return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries,
                             lpPaletteColors);
}

// ---- CBrush -------------------------------------------------------------------------------

CBrush::CBrush(COLORREF crColor) {
  // A constructor has no return value, so failure is thrown; use CreateSolidBrush on an empty
  // CBrush to get FALSE instead.
  if (!CreateSolidBrush(crColor)) wevo::framework::ThrowGdiResourceError();
}

CBrush* CBrush::FromHandle(HBRUSH h) {
  if (::GetObjectType(h) != OBJ_BRUSH) return nullptr;
  CGdiObject* wrapper = CGdiObject::FromHandle(h);
  return wrapper != nullptr && wrapper->IsKindOf(RUNTIME_CLASS(CBrush))
             ? static_cast<CBrush*>(wrapper)
             : nullptr;
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return AttachNew(::CreateSolidBrush(crColor)); }
