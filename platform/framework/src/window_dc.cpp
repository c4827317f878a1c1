// CWindowDC.
#include "framework/window_dc.h"

#include "gdi/surface.h"
#include "gdi_error.h"

IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CWindowDC::CWindowDC(CWnd* pWnd) {
  // The DC of a real window comes from the window layer; without a window it is the
  // screen's reference DC.
  HDC hdc = pWnd == nullptr ? wevo::gdi::CreateScreenDC() : nullptr;
  if (hdc == nullptr || !Attach(hdc)) {
    if (hdc != nullptr) ::DeleteDC(hdc);
    wevo::framework::ThrowGdiResourceError();
  }
}

CWindowDC::~CWindowDC() {
  HDC hdc = Detach();
  if (hdc != nullptr && m_hWnd == nullptr) ::DeleteDC(hdc);
}
