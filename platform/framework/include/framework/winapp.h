// The application: CWinThread with the message loop and idle processing, CWinApp, and the
// global helpers of the class library.
#pragma once

#include "framework/cmdtarget.h"
#include "framework/wnd.h"
#include "user/user.h"

// The one thread's message loop; the application (CWinApp) is the thread.
class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC_BASE(CWinThread)

 public:
  CWinThread() = default;
  ~CWinThread() override = default;

  CWnd* m_pMainWnd = nullptr;  // the main window; its destruction ends the program
  MSG m_msgCur{};              // the message PumpMessage took last

  virtual BOOL InitInstance();
  // The message loop: idle processing while the queue is empty, then messages until the quit
  // message; returns ExitInstance's result.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Takes exactly one message (GetMessage). The quit message: FALSE, and it is gone from the
  // queue. Otherwise PreTranslateMessage, then translation and dispatch, and TRUE.
  virtual BOOL PumpMessage();
  // Count 0: the command-UI pass over the main window (WM_IDLEUPDATECMDUI), then TRUE. Count 1
  // and more: the temporary wrapper objects are freed, FALSE.
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual int ExitInstance();
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }
};

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // Becomes the application object (AfxGetApp) until destroyed; there is one at a time.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCTSTR m_pszAppName = nullptr;  // the application's name ("Wevo" unless given)
  LPCTSTR m_pszExeName = nullptr;  // the program's name without extension
  LPCTSTR m_pszHelpFilePath = nullptr;
  HINSTANCE m_hInstance = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;  // how the program was asked to show its window

  // The message loop. A main frame whose window could not be created ends the program at once
  // with exit code 1 (the frame, which nothing else owns, is deleted); no main window at all
  // ends it with 0.
  int Run() override;

  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;

  // Turns on three-dimensional controls; there is nothing to turn on. Returns TRUE.
  BOOL Enable3dControlsStatic();

  // Opens help for dwData with command nCmd. There is no help viewer: nothing is shown.
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = 0x0001 /* HELP_CONTEXT */);

  afx_msg void OnAppExit();  // WM_CLOSE to the main window
  afx_msg void OnHelp();     // help on the program: WinHelp with the index

 protected:
  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();
// The name of a window class with these attributes, registering it first when needed. The
// name lives in a buffer that the next call overwrites. Same attributes, same name.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                            HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
void AfxPostQuitMessage(int nExitCode);

#define HELP_CONTEXT 0x0001
#define HELP_INDEX 0x0003
