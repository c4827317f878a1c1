#include "framework/wnd.h"

#include <algorithm>

#include "framework/dc.h"
#include "framework/winapp.h"
#include "user/class_library.h"
#include "wrapper_map.h"

namespace {

using WindowMap = wevo::framework::WrapperMap<HWND, CWnd, &CWnd::m_hWnd>;

// The message being handled by the innermost class-library window procedure, for Default().
thread_local MSG last_sent_message{};

// Reports a command as enabled unless its update handler disables it.
class CTestCmdUI : public CCmdUI {
 public:
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
};

}  // namespace

LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (pWnd == nullptr) return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
  MSG saved = last_sent_message;
  last_sent_message = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
  // The handler may destroy the window and delete pWnd: nothing below touches it.
  LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
  last_sent_message = saved;
  return result;
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

// clang-format off
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
// clang-format on

CWnd::~CWnd() {
  if (m_hWnd != nullptr) {
    if (FromHandlePermanent(m_hWnd) == this) {
      DestroyWindow();
    } else {
      m_hWnd = nullptr;
    }
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return WindowMap::LookupPermanent(hWnd); }

BOOL CWnd::Attach(HWND hWndNew) { return WindowMap::Attach(*this, hWndNew); }

HWND CWnd::Detach() { return WindowMap::Detach(*this); }

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
  if (m_hWnd != nullptr) return FALSE;
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) return FALSE;

  // Attach before the first message, and take over the class's procedure.
  CWnd* self = this;
  wevo::user::SetCreationHook([self](HWND hWnd) {
    self->Attach(hWnd);
    self->m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  });
  m_bInCreate = true;
  HWND hWnd = nullptr;
  try {
    hWnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style),
                            cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance,
                            cs.lpCreateParams);
  } catch (...) {
    // Memory ran out during the creation (a handler's or the window layer's): the hook must
    // not attach a later window to this object, and a window made by now must not outlive it
    // (the exception may end the object's construction). Detached, it is destroyed without
    // reaching this object.
    wevo::user::SetCreationHook(nullptr);
    m_bInCreate = false;
    if (m_hWnd != nullptr) {
      HWND made = Detach();
      m_pfnSuper = nullptr;
      ::DestroyWindow(made);
    }
    throw;
  }
  wevo::user::SetCreationHook(nullptr);
  m_bInCreate = false;
  if (hWnd == nullptr) {
    // A window that was destroyed during its own creation has been detached already.
    Detach();
    m_pfnSuper = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  // Destroying may delete this object (PostNcDestroy); the result is all that is kept.
  return ::DestroyWindow(m_hWnd);
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }

DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

BOOL CWnd::IsFrameWnd() const { return IsKindOf(RUNTIME_CLASS(CFrameWnd)); }

void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType) {
  DWORD ex_style = GetExStyle();
  if (nAdjustType == adjustBorder) ex_style &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, ex_style);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : nullptr, x,
                        y, cx, cy, nFlags);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // A CWnd without a window posts nothing (a null window would make it a thread message).
  if (m_hWnd == nullptr) return FALSE;
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}


LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 1;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message, 0, 0);
  if (entry == nullptr) return FALSE;
  *pResult = entry->pfn(this, wParam, lParam, nullptr);
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != nullptr) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  const MSG& msg = last_sent_message;
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);
  if (lParam == 0) {
    // A menu or accelerator command: ask its update handler first, and drop it if disabled.
    if (nID == 0) return FALSE;
    CTestCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
    if (!state.m_bEnabled) return TRUE;
    nCode = CN_COMMAND;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::OnNcDestroy() {
  CWinThread* thread = AfxGetThread();
  if (thread != nullptr && thread->m_pMainWnd == this) {
    AfxPostQuitMessage(0);
    thread->m_pMainWnd = nullptr;
  }
  Default();
  HWND h = m_hWnd;
  if (m_pfnSuper != nullptr) {
    ::SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  m_pfnSuper = nullptr;
  Detach();
  // A window destroyed while it is being created leaves its object to CreateEx's caller.
  if (!m_bInCreate) PostNcDestroy();
}

BOOL CWnd::OnHelpInfo(HELPINFO*) {
  if (!(GetStyle() & WS_CHILD)) {
    CWnd* main = AfxGetMainWnd();
    if (main != nullptr && ::GetKeyState(VK_SHIFT) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 &&
        ::GetKeyState(VK_MENU) >= 0) {
      main->SendMessage(WM_COMMAND, ID_HELP);
      return TRUE;
    }
  }
  return static_cast<BOOL>(Default());
}
