/*
 * Window DCs held for the lifetime of an object: the constructors obtain and attach the handle or
 * throw a resource exception, the destructors detach it and give it back.
 */
#include "framework/dcwnd.h"

#include "framework.h"

IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)

CClientDC::CClientDC(CWnd* pWnd) {
  m_hWnd = pWnd != nullptr ? pWnd->m_hWnd : nullptr;
  HDC dc = m_hWnd != nullptr ? ::GetDC(m_hWnd) : nullptr;
  if (dc == nullptr || !Attach(dc)) {
    if (dc != nullptr) ::ReleaseDC(m_hWnd, dc);
    AfxThrowResourceException();
  }
}

CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CPaintDC::CPaintDC(CWnd* pWnd) {
  m_hWnd = pWnd != nullptr ? pWnd->m_hWnd : nullptr;
  HDC dc = m_hWnd != nullptr ? ::BeginPaint(m_hWnd, &m_ps) : nullptr;
  if (dc == nullptr || !Attach(dc)) {
    if (dc != nullptr) ::EndPaint(m_hWnd, &m_ps);
    AfxThrowResourceException();
  }
}

CPaintDC::~CPaintDC() {
  // Detached first, or ~CDC would call DeleteDC on a handle that EndPaint releases.
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}
