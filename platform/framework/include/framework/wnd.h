// Windows in the class library: CMenu, CWnd and CFrameWnd.
//
// A CWnd is attached to its window from the moment the window exists (before WM_NCCREATE) to
// WM_NCDESTROY, when it is detached and PostNcDestroy runs; a frame deletes itself there. All
// messages of an attached window go through WindowProc, which looks them up in the message
// maps and passes the rest to DefWindowProc.
#pragma once

#include "framework/cmdtarget.h"
#include "user/user.h"

class CCreateContext;

// ---- CMenu ---------------------------------------------------------------------------------
class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)

 public:
  CMenu() = default;
  ~CMenu() override;  // destroys a menu it still holds

  HMENU m_hMenu = nullptr;

  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  operator HMENU() const { return m_hMenu; }
  // The permanent wrapper of hMenu, or a temporary one that idle processing frees.
  static CMenu* FromHandle(HMENU hMenu);
  static void DeleteTempMap();

  BOOL DestroyMenu();
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  UINT GetMenuItemID(int nPos) const;
  CMenu* GetSubMenu(int nPos) const;
};

// ---- CWnd ----------------------------------------------------------------------------------
class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

 public:
  CWnd() = default;
  // Destroys a window that is still attached (its WM_NCDESTROY then reaches this CWnd's own
  // handlers only, as the derived parts are gone).
  ~CWnd() override;

  HWND m_hWnd = nullptr;

  operator HWND() const { return m_hWnd; }

  // The window object attached to hWnd, or null.
  static CWnd* FromHandlePermanent(HWND hWnd);
  BOOL Attach(HWND hWndNew);
  HWND Detach();

  // Creation. lpszClassName must be registered. nIDorHMenu is the window's menu handle.
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                LPVOID lpParam = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL DestroyWindow();

  // The window's current state.
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL IsWindowVisible() const;
  BOOL IsFrameWnd() const;

  enum AdjustType { adjustBorder = 0, adjustOutside = 1 };
  // Client rectangle to window rectangle: AdjustWindowRectEx with the current style, no menu,
  // and the current extended style (without WS_EX_CLIENTEDGE for adjustBorder).
  virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = adjustBorder);

  BOOL ShowWindow(int nCmdShow);
  void UpdateWindow();
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // The window procedure of the class library: the message map, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // A WM_COMMAND: a menu command runs only when its update handler leaves it enabled; a
  // disabled one is dropped silently (and counts as handled).
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual void PostNcDestroy();
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  afx_msg void OnNcDestroy();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);

  LRESULT Default();  // DefWindowProc with the message being handled

 protected:
  WNDPROC m_pfnSuper = nullptr;  // the class's procedure, which DefWindowProc calls

  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);

  bool m_bInCreate = false;  // inside CreateEx: a failed creation deletes nothing

  DECLARE_MESSAGE_MAP()
};

// The class library's window procedure, installed on every window it creates.
LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// ---- CFrameWnd -----------------------------------------------------------------------------
class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  static const RECT rectDefault;  // {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0}

  CFrameWnd() = default;
  ~CFrameWnd() override = default;

  // Creates the frame window: position rect.left/top, size rect.right − left by
  // rect.bottom − top; lpszMenuName is a menu resource of the resource module. The menu is
  // loaded and destroyed with the window.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                      DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                      CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                      DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;  // adds WS_EX_CLIENTEDGE
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void PostNcDestroy() override;  // delete this

  // Commands with neither an update handler nor a command handler are shown disabled.
  BOOL m_bAutoMenuEnable = TRUE;

  afx_msg void OnClose();
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

 protected:
  DECLARE_MESSAGE_MAP()
};

// ---- Thunks for handlers that take unpacked parameters ------------------------------------
namespace wevo::framework {

template <auto pmf>
LRESULT CallInitMenuPopup(CCmdTarget* target, WPARAM wParam, LPARAM lParam, void*) {
  using C = HandlerClass<pmf>;
  static_assert(std::is_same_v<decltype(pmf), void (C::*)(CMenu*, UINT, BOOL)>,
                "ON_WM_INITMENUPOPUP binds void OnInitMenuPopup(CMenu*, UINT, BOOL)");
  (static_cast<C*>(target)->*pmf)(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)),
                                  LOWORD(static_cast<std::uintptr_t>(lParam)),
                                  HIWORD(static_cast<std::uintptr_t>(lParam)) != 0);
  return 0;
}

template <auto pmf>
LRESULT CallHelpInfo(CCmdTarget* target, WPARAM, LPARAM lParam, void*) {
  using C = HandlerClass<pmf>;
  static_assert(std::is_same_v<decltype(pmf), BOOL (C::*)(HELPINFO*)>,
                "ON_WM_HELPINFO binds BOOL OnHelpInfo(HELPINFO*)");
  return (static_cast<C*>(target)->*pmf)(reinterpret_cast<HELPINFO*>(lParam));
}

}  // namespace wevo::framework
