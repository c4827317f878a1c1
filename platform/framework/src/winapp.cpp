/*
 * Runs the application: a message loop that does idle work when the queue is empty, the object
 * that stands for the application, and the global functions that reach it. Constructing a CWinApp
 * makes it the current one, and the globals look it up from there. Run pumps messages until a quit
 * message arrives, whose code ExitInstance returns. Window classes are registered on demand under
 * names built from their attributes.
 */
#include "framework/winapp.h"

#include <cstdio>
#include <cstring>

#include "framework/exception.h"
#include "framework/run.h"

namespace {

// A local static is ready on first use, so an application object defined at namespace scope can
// register itself whatever the order of static initialisation.
CWinApp*& current_app() {
  static CWinApp* app = nullptr;
  return app;
}

}  // namespace

IMPLEMENT_DYNAMIC_BASE(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

// clang-format off
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()
// clang-format on

// ---- CWinThread ----------------------------------------------------------------------------

BOOL CWinThread::InitInstance() { return FALSE; }

// With an empty queue OnIdle(0) asks for another pass and OnIdle(1) ends idling; PumpMessage then
// blocks until a message comes.
int CWinThread::Run() {
  BOOL idle = TRUE;
  LONG idle_count = 0;
  for (;;) {
    while (idle && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idle_count++)) idle = FALSE;
    }
    do {
      // The quit message is still in m_msgCur here, and ExitInstance reads the exit code from its
      // wParam.
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = TRUE;
        idle_count = 0;
      }
    } while (::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  // The window the message is for, then the main window, may take it first.
  CWnd* target = CWnd::FromHandlePermanent(pMsg->hwnd);
  if (target != nullptr && target->PreTranslateMessage(pMsg)) return TRUE;
  CWnd* main = m_pMainWnd;
  // When the target is the main window itself it has had its turn and is not asked again.
  return main != nullptr && main != target && main->PreTranslateMessage(pMsg);
}

BOOL CWinThread::PumpMessage() {
  if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
  // The first pass updates the command UI of a visible main window, the second frees the temporary
  // wrappers. A pointer from FromHandle must therefore not be kept across a return to the message
  // loop.
  if (lCount <= 0) {
    CWnd* main = m_pMainWnd;
    if (main != nullptr && main->m_hWnd != nullptr && main->IsWindowVisible()) {
      ::SendMessage(main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
    }
    return TRUE;
  }
  CMenu::DeleteTempMap();
  wevo::framework::DeleteGdiTempMaps();
  return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  // Paints and mouse moves that go nowhere do not restart idle processing.
  static thread_local POINT last_move{-1, -1};
  static thread_local UINT last_move_message = 0;
  if (pMsg->message == WM_PAINT) return FALSE;
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // A mouse move repeated at the same point is not activity: of two moves at (10, 20) in a row,
    // the first restarts idling and the second does not.
    bool same = pMsg->message == last_move_message && pMsg->pt.x == last_move.x &&
                pMsg->pt.y == last_move.y;
    last_move = pMsg->pt;
    last_move_message = pMsg->message;
    return same ? FALSE : TRUE;
  }
  return TRUE;
}

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

// ---- CWinApp -------------------------------------------------------------------------------

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName) { current_app() = this; }

CWinApp::~CWinApp() {
  // If another application object has been constructed since, that one stays current.
  if (current_app() == this) current_app() = nullptr;
}

int CWinApp::Run() {
  if (m_pMainWnd == nullptr) {
    // The quit is only posted; the loop below still runs and ends through ExitInstance.
    AfxPostQuitMessage(0);
  } else if (m_pMainWnd->m_hWnd == nullptr) {
    std::fprintf(stderr, "%s: cannot open a window: the main window could not be created\n",
                 m_pszAppName != nullptr ? m_pszAppName : "Wevo");
    // A frame belongs to its window; one that never got a window has no other owner.
    if (m_pMainWnd->IsFrameWnd()) delete m_pMainWnd;
    // Cleared before the loop starts, because idling and message translation both use this
    // pointer.
    m_pMainWnd = nullptr;
    AfxPostQuitMessage(1);
  }
  return CWinThread::Run();
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const {
  return ::LoadCursor(nullptr, lpszCursorName);
}

BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  CWnd* main = m_pMainWnd;
  ::WinHelp(main != nullptr ? main->m_hWnd : nullptr, m_pszHelpFilePath, nCmd, dwData);
}

void CWinApp::OnAppExit() {
  // Sent as a close request, so the window's own close handler decides what happens.
  if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnHelp() { WinHelp(0, HELP_INDEX); }

// ---- Globals -------------------------------------------------------------------------------

CWinApp* AfxGetApp() { return current_app(); }
// There is one current application for the whole process, so the result is the same on every
// thread.
CWinThread* AfxGetThread() { return current_app(); }

CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread != nullptr ? thread->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetResourceHandle() { return GetModuleHandle(nullptr); }
HINSTANCE AfxGetInstanceHandle() { return GetModuleHandle(nullptr); }

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  // The returned name lives in this buffer and is overwritten by the thread's next call.
  static thread_local char name[96];
  HINSTANCE instance = AfxGetInstanceHandle();
  // Equal attributes give equal names, so a class is registered once and then found again. For
  // instance 0x400000 and style 8 alone the name is "Afx:400000:8"; with a cursor, brush or icon
  // their handles are appended in hexadecimal.
  if (hCursor == nullptr && hbrBackground == nullptr && hIcon == nullptr) {
    std::snprintf(name, sizeof name, "Afx:%zx:%x",
                  static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(instance)),
                  nClassStyle);
  } else {
    std::snprintf(name, sizeof name, "Afx:%zx:%x:%zx:%zx:%zx",
                  static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(instance)), nClassStyle,
                  static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(hCursor)),
                  static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(hbrBackground)),
                  static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(hIcon)));
  }
  WNDCLASS wc{};
  if (::GetClassInfo(instance, name, &wc)) return name;
  wc.style = nClassStyle;
  // CWnd::CreateEx swaps in AfxWndProc for each window and keeps this procedure for default
  // handling.
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = instance;
  wc.hIcon = hIcon;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.lpszClassName = name;
  if (!::RegisterClass(&wc)) AfxThrowResourceException();
  return name;
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }
