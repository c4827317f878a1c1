// CDC and its per-thread handle maps.
#include "framework/dc.h"

#include <memory>
#include <new>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {

// Ties handles to their CDC objects for one thread. `permanent` points to attached objects that it
// does not own; `temporary` owns the wrappers that FromHandle makes, but not their handles.
struct DcMaps {
  std::unordered_map<HDC, CDC*> permanent;
  std::unordered_map<HDC, std::unique_ptr<CDC>> temporary;

  void FreeTemporaries() {
    // ~CDC deletes the DC it still holds, and these wrappers only borrow theirs, so the handle is
    // cleared before the wrapper goes.
    for (auto& [handle, wrapper] : temporary) wrapper->m_hDC = nullptr;
    temporary.clear();
  }
  ~DcMaps();
};

// A plain bool has no destructor, so it can still be read late in the thread's exit, after the
// maps are gone.
thread_local bool t_maps_gone = false;

DcMaps::~DcMaps() {
  FreeTemporaries();
  t_maps_gone = true;
}

DcMaps* Maps() {
  thread_local DcMaps maps;
  // A CDC destroyed after its thread's maps gets null here, so callers must cope with having no
  // map.
  return t_maps_gone ? nullptr : &maps;
}

bool IsDc(HDC h) {
  const DWORD type = ::GetObjectType(h);
  return type == OBJ_DC || type == OBJ_MEMDC;
}

}  // namespace

CDC::~CDC() {
  // Detach comes first, so the permanent entry is gone before the handle dies and its value can be
  // reused.
  if (m_hDC != nullptr) ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC) {
  if (hDC == nullptr || !IsDc(hDC)) return nullptr;
  DcMaps* maps = Maps();
  if (maps == nullptr) return nullptr;
  // The attached object comes first, so callers get the very CDC that holds the handle and not a
  // second wrapper.
  if (auto it = maps->permanent.find(hDC); it != maps->permanent.end()) return it->second;
  if (auto it = maps->temporary.find(hDC); it != maps->temporary.end()) return it->second.get();
  auto wrapper = std::make_unique<CDC>();
  wrapper->m_hDC = hDC;
  CDC* result = wrapper.get();
  // The map keeps the wrapper, so the returned pointer is good only until DeleteTempMap or the end
  // of the thread. Callers must not store it or delete it.
  maps->temporary.emplace(hDC, std::move(wrapper));
  return result;
}

void CDC::DeleteTempMap() {
  if (DcMaps* maps = Maps()) maps->FreeTemporaries();
}

BOOL CDC::Attach(HDC hDC) {
  if (hDC == nullptr || m_hDC != nullptr || !IsDc(hDC)) return FALSE;
  DcMaps* maps = Maps();
  if (maps == nullptr) return FALSE;
  // Without memory for the map's entry the handle stays unattached, as for any refusal.
  bool inserted = false;
  try {
    // try_emplace leaves an existing entry alone: a handle already attached to another CDC in this
    // thread is refused. m_hDC is set only once the entry exists.
    inserted = maps->permanent.try_emplace(hDC, this).second;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  if (!inserted) return FALSE;
  m_hDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h != nullptr) {
    if (DcMaps* maps = Maps()) {
      // Temporary wrappers hold handles too; comparing with `this` keeps one from removing the
      // entry of the CDC attached to the same handle.
      if (auto it = maps->permanent.find(h); it != maps->permanent.end() && it->second == this) {
        maps->permanent.erase(it);
      }
    }
  }
  m_hDC = nullptr;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  // A null pDC asks for a memory DC compatible with the screen.
  HDC h = ::CreateCompatibleDC(pDC == nullptr ? nullptr : pDC->m_hDC);
  if (h == nullptr) return FALSE;
  // Without an owner the new DC would leak, so a refused handle is deleted.
  if (!Attach(h)) {
    ::DeleteDC(h);
    return FALSE;
  }
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  return ::DeleteDC(Detach());
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  if (pBitmap == nullptr) return nullptr;
  // The previous object comes back as a CBitmap, so that the caller can select it again before
  // deleting its own.
  HGDIOBJ previous = ::SelectObject(m_hDC, pBitmap->m_hObject);
  return CBitmap::FromHandle(static_cast<HBITMAP>(previous));
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  if (pBrush == nullptr) return nullptr;
  HGDIOBJ previous = ::SelectObject(m_hDC, pBrush->m_hObject);
  return CBrush::FromHandle(static_cast<HBRUSH>(previous));
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  if (pObject == nullptr) return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
  HGDIOBJ stock = ::GetStockObject(nIndex);
  if (stock == nullptr) return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, stock));
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
  if (pPalette == nullptr) return nullptr;
  HPALETTE previous =
      ::SelectPalette(m_hDC, static_cast<HPALETTE>(pPalette->m_hObject), bForceBackground);
  return CPalette::FromHandle(previous);
}

UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }

CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CPalette* CDC::GetCurrentPalette() const {
  return CPalette::FromHandle(static_cast<HPALETTE>(::GetCurrentObject(m_hDC, OBJ_PAL)));
}

CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC == nullptr ? nullptr : pSrcDC->m_hDC, xSrc,
                  ySrc, dwRop);
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
  return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FillRect(m_hDC, lpRect, pBrush == nullptr ? nullptr : static_cast<HBRUSH>(pBrush->m_hObject));
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // The brush lives for this one fill; the brush selected into the DC is not touched.
  HBRUSH brush = ::CreateSolidBrush(clr);
  ::FillRect(m_hDC, lpRect, brush);
  ::DeleteObject(brush);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
  return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
}

int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

namespace wevo::framework {
int TemporaryDcCount() {
  DcMaps* maps = Maps();
  return maps == nullptr ? 0 : static_cast<int>(maps->temporary.size());
}
int PermanentDcCount() {
  DcMaps* maps = Maps();
  return maps == nullptr ? 0 : static_cast<int>(maps->permanent.size());
}
}  // namespace wevo::framework
