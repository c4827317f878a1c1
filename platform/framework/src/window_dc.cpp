// CWindowDC.
#include "framework/window_dc.h"

#include "framework/exception.h"
#include "framework/wnd.h"
#include "gdi/surface.h"
#include "user/user.h"

IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CWindowDC::CWindowDC(CWnd* pWnd) {
  // The DC of a real window comes from the window layer; without a window it is the
  // screen's reference DC.
  if (pWnd != nullptr) m_hWnd = pWnd->m_hWnd;
  HDC hdc = pWnd == nullptr ? wevo::gdi::CreateScreenDC()
                            : (m_hWnd != nullptr ? ::GetWindowDC(m_hWnd) : nullptr);
  if (hdc == nullptr || !Attach(hdc)) {
    if (hdc != nullptr && m_hWnd != nullptr) {
      ::ReleaseDC(m_hWnd, hdc);
    } else if (hdc != nullptr) {
      ::DeleteDC(hdc);
    }
    AfxThrowResourceException();
  }
}

CWindowDC::~CWindowDC() {
  HDC hdc = Detach();
  if (hdc == nullptr) return;
  if (m_hWnd != nullptr) {
    ::ReleaseDC(m_hWnd, hdc);  // harmless when the window is gone
  } else {
    ::DeleteDC(hdc);
  }
}
