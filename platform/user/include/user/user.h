// The windowing layer's C interface: window classes, windows, the message queue, painting,
// system metrics, menus, icons and cursors, under the names the program expects.
//
// One thread, one queue. Handles are table slots with a generation: a handle of a window,
// menu or icon that is gone is recognised and refused (a null, zero or FALSE result), never
// followed.
#pragma once

#include <cstdint>

#include "gdi/gdi.h"
#include "kernel/kernel.h"
#include "kernel/types.h"


using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;

// ---- Messages --------------------------------------------------------------------------
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_KEYF1 0x004D  // F1 pressed: DefWindowProc turns it into WM_HELP
#define WM_HELP 0x0053
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0108
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MOUSELAST 0x0209
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_USER 0x0400

// ---- Window styles -----------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_NOCLOSE 0x0200

#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// ---- ShowWindow, SetWindowPos -------------------------------------------------------------
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004

// ---- Window data --------------------------------------------------------------------------
#define GWLP_WNDPROC (-4)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// ---- Queue ----------------------------------------------------------------------------------
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ---- System metrics ------------------------------------------------------------------------
// The heights the window rectangle is made of; the frames and edges are the window layer's own.
#define SM_CYCAPTION 4
#define SM_CYMENU 15
#define SM_CYMENUSIZE 55

// ---- Hit testing, system commands -----------------------------------------------------------
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTMENU 5
#define HTBORDER 18
#define HTCLOSE 20

#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_CLOSE 0xF060

// ---- Keys and mouse ------------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// lParam bit 29 of a key message: Alt was held.
#define KF_ALTDOWN 0x2000
// lParam bit 31 of a key message: the key is being released.
#define KF_UP 0x8000

// ---- Menus ------------------------------------------------------------------------------------
#define MF_STRING 0x0000
#define MF_ENABLED 0x0000
#define MF_BYCOMMAND 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_END 0x0080
#define MF_HILITE 0x0080
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800

// ---- Icons and cursors -------------------------------------------------------------------------
#define IDC_ARROW MAKEINTRESOURCE(32512)

// ---- Structures --------------------------------------------------------------------------------
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCTSTR lpszMenuName;
  LPCTSTR lpszClassName;
};
using LPWNDCLASS = WNDCLASS*;

struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCTSTR lpszName;
  LPCTSTR lpszClass;
  DWORD dwExStyle;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  void* hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
#define HELPINFO_WINDOW 0x0001

// ---- Window classes ----------------------------------------------------------------------------
// Registers a class under its name (compared without case). Zero when the name is taken, the
// structure or its name is missing, or the procedure is null.
ATOM RegisterClass(const WNDCLASS* lpWndClass);
// FALSE when no class of that name is registered.
BOOL GetClassInfo(HINSTANCE hInstance, LPCTSTR lpClassName, LPWNDCLASS lpWndClass);

// ---- Windows -----------------------------------------------------------------------------------
// Creates a top-level window. Overlapped windows (neither WS_POPUP nor WS_CHILD) get a caption
// and border (WS_CAPTION | WS_CLIPSIBLINGS) and the extended style WS_EX_WINDOWEDGE.
// CW_USEDEFAULT for x chooses the position (and, for cx, a default size). Child windows are not
// supported: null. The window's native surface is made here, hidden; with no display open,
// creation fails (null).
HWND CreateWindowEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                    HINSTANCE hInstance, LPVOID lpParam);
// Sends WM_DESTROY then WM_NCDESTROY; afterwards the handle is invalid. FALSE for a handle
// that is not a live window (a second destroy included).
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);  // the previous visibility
BOOL UpdateWindow(HWND hWnd);              // sends WM_PAINT at once if anything is invalid
// Moves and sizes, less what SWP_NOMOVE and SWP_NOSIZE keep; the z-order is not ours to change,
// and visibility changes through ShowWindow only.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
int GetSystemMetrics(int nIndex);  // 0 for any other index
LONG GetWindowLong(HWND hWnd, int nIndex);
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex);
// GWLP_WNDPROC only (a non-null procedure): the previous one. Styles are fixed at creation:
// any other index gives 0 and changes nothing.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

// ---- Painting ----------------------------------------------------------------------------------
// A DC on the window's client area: origin at the client's top-left, clipped to it. Null for a
// window that does not exist. Releasing a DC after its window is gone succeeds and does nothing
// more.
HDC GetDC(HWND hWnd);
// A DC on the whole window: origin at the window rectangle's top-left (the caption and frame
// drawn by the window system are not ours, so drawing there is clipped away).
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
// Validates the update region and returns a DC clipped to it; erases it first (WM_ERASEBKGND)
// when an invalidation asked for that.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// A null rectangle means the whole client area.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);

// ---- Messages ----------------------------------------------------------------------------------
// Retrieval order: posted messages, then the quit message once no posted message is left, then
// input, then WM_PAINT for a window with an invalid region. With nothing waiting, PeekMessage
// waits up to one millisecond for input on the display before it reports none; GetMessage waits
// until something arrives. Both present what was drawn into windows since the last look. There
// is no filtering: hWnd must be null and the range 0, 0 (else FALSE, or -1 from GetMessage).
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// FALSE for the quit message, -1 for a bad argument, TRUE otherwise.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Waits without spinning until a message waits or the display delivers something (which may
// be no message, such as a change of focus: look again). FALSE with no display.
BOOL WaitMessage();
// FALSE when hWnd is neither null (a thread message) nor a live window.
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// A direct call of the window procedure; 0 for a window that does not exist.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT DispatchMessage(const MSG* lpMsg);
// Posts WM_CHAR / WM_SYSCHAR for a key message that produced text.
BOOL TranslateMessage(const MSG* lpMsg);
void PostQuitMessage(int nExitCode);
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
SHORT GetKeyState(int nVirtKey);  // high bit set while the key is down

// ---- Menus -------------------------------------------------------------------------------------
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and, recursively, its pop-ups. FALSE for a handle that is not a menu.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
// uIDNewItem is the pop-up's handle when uFlags holds MF_POPUP.
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem);
// The previous state (MF_GRAYED / MF_DISABLED bits), or -1 when there is no such item.
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// The item's flags; for a pop-up the item count in the high byte. 0xFFFFFFFF for no such item.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
HMENU GetSubMenu(HMENU hMenu, int nPos);
int GetMenuItemCount(HMENU hMenu);  // -1 for a bad handle
// The command of the item at nPos; 0xFFFFFFFF for a pop-up or no such item; 0 for a separator.
UINT GetMenuItemID(HMENU hMenu, int nPos);
int GetMenuString(HMENU hMenu, UINT uIDItem, LPTSTR lpString, int nMaxCount, UINT uFlag);
// From a menu template resource (type RT_MENU). Null when it is missing or malformed.
HMENU LoadMenu(HINSTANCE hInstance, LPCTSTR lpMenuName);
HMENU GetMenu(HWND hWnd);

// ---- Help ---------------------------------------------------------------------------------------
// There is no help viewer on this platform: the request is noted (for the help's tests) and
// FALSE is returned.
BOOL WinHelp(HWND hWndMain, LPCTSTR lpszHelp, UINT uCommand, DWORD_PTR dwData);

// ---- Icons and cursors -------------------------------------------------------------------------
// An icon group resource of the module: per size, its image of the most colours, of those of 16
// colours. There are no stock icons: a null instance gives null. Icons loaded this way are
// shared: loading the same one twice gives the same handle.
HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName);
HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName);
