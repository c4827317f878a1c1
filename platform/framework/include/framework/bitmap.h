// CBitmap, the class library's bitmap wrapper.
#pragma once

#include "framework/gdi_object.h"

class CDC;

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)

 public:
  CBitmap() = default;

  // The permanent CBitmap wrapper of h, else a temporary CBitmap; null when h is not a
  // live bitmap or its permanent wrapper is not a CBitmap.
  static CBitmap* FromHandle(HBITMAP h);

  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};
