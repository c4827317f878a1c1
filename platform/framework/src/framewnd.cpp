#include <cstdint>

#include "framework/winapp.h"
#include "framework/wnd.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

// clang-format off
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CLOSE()
  ON_WM_INITMENUPOPUP()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()
// clang-format on

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle,
                       CCreateContext* pContext) {
  HMENU menu = nullptr;
  if (lpszMenuName != nullptr) {
    menu = ::LoadMenu(AfxGetResourceHandle(), lpszMenuName);
    if (menu == nullptr) return FALSE;
  }
  // The size wraps around as 32-bit arithmetic does, so that rectDefault's
  // 0 - CW_USEDEFAULT is CW_USEDEFAULT again: a default size.
  auto extent = [](LONG from, LONG to) {
    return static_cast<int>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
  };
  // The window owns its menu only once it exists: until then, and when the creation fails
  // or throws, the menu is ours to destroy.
  BOOL created = FALSE;
  try {
    created = CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                       extent(rect.left, rect.right), extent(rect.top, rect.bottom),
                       pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, menu, pContext);
  } catch (...) {
    if (menu != nullptr && ::IsMenu(menu)) ::DestroyMenu(menu);
    throw;
  }
  if (!created) {
    if (menu != nullptr && ::IsMenu(menu)) ::DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return TRUE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The frame has no view: the frame's own map, then the application's.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnClose() {
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pMainWnd == this) {
    // There are no documents to save: hide the application, then close.
    ShowWindow(SW_HIDE);
  }
  DestroyWindow();
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
  if (bSysMenu || pPopupMenu == nullptr) return;
  CCmdUI state;
  state.m_pMenu = pPopupMenu;
  HMENU bar = ::GetMenu(m_hWnd);
  int bar_count = ::GetMenuItemCount(bar);
  for (int i = 0; i < bar_count; ++i) {
    if (::GetSubMenu(bar, i) == pPopupMenu->m_hMenu) {
      state.m_pParentMenu = CMenu::FromHandle(bar);
      break;
    }
  }
  int count = ::GetMenuItemCount(pPopupMenu->m_hMenu);
  if (count < 0) return;
  state.m_nIndexMax = static_cast<UINT>(count);
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0) continue;  // a separator
    if (state.m_nID == 0xFFFFFFFFu) {
      // A nested pop-up is updated through its first item and never disabled automatically.
      state.m_pSubMenu = pPopupMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
      if (state.m_pSubMenu == nullptr) continue;
      state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
      if (state.m_nID == 0 || state.m_nID == 0xFFFFFFFFu) continue;
      state.DoUpdate(this, FALSE);
    } else {
      // System commands (0xF000 and up) are never disabled for want of a handler.
      state.m_pSubMenu = nullptr;
      state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
    // An update handler may have removed items: carry on from where this one now is.
    int now = ::GetMenuItemCount(pPopupMenu->m_hMenu);
    if (now < 0) return;
    if (static_cast<UINT>(now) < state.m_nIndexMax) {
      UINT removed = state.m_nIndexMax - static_cast<UINT>(now);
      state.m_nIndex = state.m_nIndex >= removed ? state.m_nIndex - removed : 0;
    }
    state.m_nIndexMax = static_cast<UINT>(now);
  }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  // A frame brings its control bars and its delayed title up to date here; this frame has
  // neither, so the pass ends with the frame itself.
  return 0;
}
