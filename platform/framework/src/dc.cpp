// CDC and its per-thread handle map.
#include "framework/dc.h"

#include <memory>

#include "wrapper_map.h"

IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {

void ReleaseDc(CDC& dc) { dc.m_hDC = nullptr; }
using DcMap = wevo::framework::WrapperMap<HDC, CDC, ReleaseDc>;

bool IsDc(HDC h) {
  const DWORD type = ::GetObjectType(h);
  return type == OBJ_DC || type == OBJ_MEMDC;
}

}  // namespace

CDC::~CDC() {
  if (m_hDC != nullptr) ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC) {
  DcMap* map = DcMap::OfThread();
  if (hDC == nullptr || !IsDc(hDC) || map == nullptr) return nullptr;
  return map->FromHandle(hDC, [hDC] {
    auto wrapper = std::make_unique<CDC>();
    wrapper->m_hDC = hDC;
    return wrapper;
  });
}

void CDC::DeleteTempMap() {
  if (DcMap* map = DcMap::OfThread()) map->DeleteTemp();
}

BOOL CDC::Attach(HDC hDC) {
  if (hDC == nullptr || m_hDC != nullptr || !IsDc(hDC)) return FALSE;
  DcMap* map = DcMap::OfThread();
  if (map == nullptr || !map->Attach(hDC, this)) return FALSE;
  m_hDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h != nullptr) {
    if (DcMap* map = DcMap::OfThread()) map->Detach(h, this);
  }
  m_hDC = nullptr;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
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
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC == nullptr ? nullptr : pSrcDC->m_hDC, xSrc,
                  ySrc, dwRop);
}

int wevo::framework::TemporaryDcCount() {
  DcMap* map = DcMap::OfThread();
  return map == nullptr ? 0 : static_cast<int>(map->temporary_count());
}
int wevo::framework::PermanentDcCount() {
  DcMap* map = DcMap::OfThread();
  return map == nullptr ? 0 : static_cast<int>(map->permanent_count());
}
