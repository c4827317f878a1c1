// The DCs of a window's client area: CClientDC for drawing at any time, CPaintDC for a paint.
#pragma once

#include "framework/dc.h"
#include "user/user.h"

class CWnd;

class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)

 public:
  // The window's client DC (GetDC). Throws the class library's resource exception when no DC
  // can be had (no window, or a window that is gone).
  explicit CClientDC(CWnd* pWnd);
  // Releases the DC; harmless when the window is gone by then.
  ~CClientDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)

 public:
  // BeginPaint on the window: validates its update region (erasing it first when asked) and
  // holds a DC clipped to it. Throws the resource exception when no DC can be had.
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;  // EndPaint

  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd = nullptr;
};
