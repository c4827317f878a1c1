// CDC, the class library's device-context wrapper, and its handle maps.
#pragma once

#include "framework/bitmap.h"
#include "framework/gdi_object.h"
#include "framework/palette.h"

// A CDC owns the DC it holds: its destructor deletes it (DeleteDC). Derived classes for
// DCs that are released instead (CWindowDC, CClientDC, CPaintDC) release and detach theirs
// in their own destructors.
//
// Like CGdiObject it keeps a permanent and a temporary map per thread; FromHandle of a DC
// that no CDC holds makes a temporary CDC, freed by DeleteTempMap at idle time.
class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)

 public:
  CDC() = default;
  ~CDC() override;

  HDC m_hDC = nullptr;

  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }

  static CDC* FromHandle(HDC hDC);
  static void DeleteTempMap();

  // Holds hDC and registers this CDC as its owner; FALSE as for CGdiObject::Attach.
  BOOL Attach(HDC hDC);
  HDC Detach();

  // A memory DC compatible with pDC (null: the screen).
  BOOL CreateCompatibleDC(CDC* pDC);
  // Deletes the held DC; FALSE when nothing is held.
  BOOL DeleteDC();

  // Each returns the wrapper of the object replaced (a temporary when no wrapper of ours
  // holds it), or null when the selection failed.
  CBitmap* SelectObject(CBitmap* pBitmap);
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
  UINT RealizePalette();

  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
};

namespace wevo::framework {
// Temporary CDC wrappers of this thread (for tests of the handle maps).
int TemporaryDcCount();
// Device contexts attached to a wrapper of their own (permanent map) on this thread.
int PermanentDcCount();
}  // namespace wevo::framework
