// CBrush, the class library's brush wrapper (solid brushes).
#pragma once

#include "framework/gdi_object.h"

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)

 public:
  CBrush() = default;
  // Creates a solid brush; throws the class library's resource exception on failure.
  explicit CBrush(COLORREF crColor);

  static CBrush* FromHandle(HBRUSH h);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }

  BOOL CreateSolidBrush(COLORREF crColor);
};
