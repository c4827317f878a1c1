#include "SpriteApp.h"

#include "MainFrame.h"
#include "resource.h"

// clang-format off
BEGIN_MESSAGE_MAP(CSpriteApp, CWinApp)
  ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()
// clang-format on

CSpriteApp::CSpriteApp() : CWinApp(NULL) {}

BOOL CSpriteApp::InitInstance() {
  Enable3dControlsStatic();

  HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
  HCURSOR hCursor = LoadStandardCursor(IDC_ARROW);
  // The name lives in a buffer that the next registration overwrites: keep a copy.
  m_strWndClass = AfxRegisterWndClass(0, hCursor, (HBRUSH)(COLOR_WINDOW + 1), hIcon);

  CMainFrame* pFrame = new CMainFrame;
  m_pMainWnd = pFrame;
  pFrame->ShowWindow(m_nCmdShow);
  pFrame->LoadImages();
  pFrame->UpdateWindow();
  return TRUE;
}
