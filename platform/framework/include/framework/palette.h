// CPalette, the class library's logical palette wrapper.
#pragma once

#include "framework/gdi_object.h"

class CDC;

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)

 public:
  CPalette() = default;

  static CPalette* FromHandle(HPALETTE h);
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }

  BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
  // pDC may be null (the screen).
  BOOL CreateHalftonePalette(CDC* pDC);
  UINT GetNearestPaletteIndex(COLORREF crColor) const;
  // 0 when nothing is held.
  int GetEntryCount() const;
};
