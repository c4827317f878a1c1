#include "MainFrame.h"

#include "SpriteApp.h"
#include "resource.h"

#define KEY_COLOR RGB(0, 255, 255)

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

// clang-format off
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_PAINT()
  ON_COMMAND(ID_GO_FREEMOVE, OnFreeMove)
  ON_COMMAND(ID_GO_AGAINSTMOVE, OnAgainstMove)
  ON_UPDATE_COMMAND_UI(ID_GO_FREEMOVE, OnUpdateMove)
  ON_UPDATE_COMMAND_UI(ID_GO_AGAINSTMOVE, OnUpdateMove)
END_MESSAGE_MAP()
// clang-format on

CMainFrame::CMainFrame() {
  // Created at a position the system chooses, 320 x 200 until LoadImages sizes it.
  RECT rect = rectDefault;
  rect.right = rect.left + 320;
  rect.bottom = rect.top + 200;

  CSpriteApp* pApp = (CSpriteApp*)AfxGetApp();
  Create(pApp->m_strWndClass, _T("Wevo"), WS_SYSMENU, rect, NULL, _T("MAINMENU"));
}

CMainFrame::~CMainFrame() {}

// A picture that cannot be loaded (the system has no room for its bitmap or palette) raises
// the resource exception once the window is sized and idle: the program cannot run without
// its pictures, and the framework ends it with one line on standard error.
void CMainFrame::LoadImages() {
  BOOL bLoaded = m_background.LoadFromResource(IDB_BACKGROUND);
  bLoaded = m_canvas.LoadFromResource(IDB_BACKGROUND) && bLoaded;
  bLoaded = m_sprite1.LoadSprite(IDB_SPRITE1, 9, KEY_COLOR) && bLoaded;
  bLoaded = m_sprite2.LoadSprite(IDB_SPRITE2, 9, KEY_COLOR) && bLoaded;
  bLoaded = m_sprite3.LoadSprite(IDB_SPRITE3, 1, KEY_COLOR) && bLoaded;

  // The client area takes the background's size; the menu bar comes on top of the frame.
  RECT rect = {0, 0, m_background.m_nWidth, m_background.m_nHeight};
  CalcWindowRect(&rect, CWnd::adjustOutside);
  rect.bottom += ::GetSystemMetrics(SM_CYMENUSIZE) + 1;
  SetWindowPos(NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOMOVE);

  m_bBusy = FALSE;
  if (!bLoaded) AfxThrowResourceException();
}

void CMainFrame::OnPaint() {
  CPaintDC dc(this);
  m_canvas.Draw(&dc);
}

void CMainFrame::OnUpdateMove(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy); }
