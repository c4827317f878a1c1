// CDC and its per-thread handle map.
#include "framework/dc.h"

#include <memory>

#include "wrapper_map.h"

IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {

using DcMap = wevo::framework::WrapperMap<HDC, CDC, &CDC::m_hDC>;

// GetObjectType gives 0 for null or a handle that is no GDI object, so both fail here, and
// FromHandle and Attach turn them away.
bool IsDc(HDC h) {
  const DWORD type = ::GetObjectType(h);
  return type == OBJ_DC || type == OBJ_MEMDC;
}

}  // namespace

CDC::~CDC() {
  // A derived class whose DC must be given back another way detaches it first, as CClientDC does
  // for ReleaseDC; m_hDC is then null and nothing is deleted here.
  if (m_hDC != nullptr) ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC) { return IsDc(hDC) ? DcMap::FromHandle(hDC) : nullptr; }

void CDC::DeleteTempMap() { DcMap::DeleteTempMap(); }

BOOL CDC::Attach(HDC hDC) { return IsDc(hDC) && DcMap::Attach(*this, hDC); }

HDC CDC::Detach() { return DcMap::Detach(*this); }

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  // A null pDC asks for a memory DC that matches the screen.
  HDC h = ::CreateCompatibleDC(pDC == nullptr ? nullptr : pDC->m_hDC);
  if (h == nullptr) return FALSE;
  if (!Attach(h)) {
    ::DeleteDC(h);
    return FALSE;
  }
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  // Detach runs first, as the argument, so the map no longer holds the handle when it is
  // destroyed.
  return ::DeleteDC(Detach());
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  if (pBitmap == nullptr) return nullptr;
  HGDIOBJ previous = ::SelectObject(m_hDC, pBitmap->m_hObject);
  return CBitmap::FromHandle(static_cast<HBITMAP>(previous));
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
  if (pPalette == nullptr) return nullptr;
  HPALETTE previous =
      ::SelectPalette(m_hDC, static_cast<HPALETTE>(pPalette->m_hObject), bForceBackground);
  return CPalette::FromHandle(previous);
}

UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) {
  // A null source suits raster operations that read none, such as PATCOPY.
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC == nullptr ? nullptr : pSrcDC->m_hDC, xSrc,
                  ySrc, dwRop);
}

int wevo::framework::TemporaryDcCount() { return DcMap::TemporaryCount(); }
int wevo::framework::PermanentDcCount() { return DcMap::PermanentCount(); }
