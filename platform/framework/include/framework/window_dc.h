// CWindowDC: the DC of a whole window, or of the screen for no window.
#pragma once

#include "framework/dc.h"

class CWnd;

class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)

 public:
  // pWnd null: a reference DC of the whole screen. Throws the class library's resource
  // exception when no DC can be had.
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;  // releases the DC

 protected:
  HWND m_hWnd = nullptr;
};
