// Command targets and message maps.
//
// A message map is a table of entries, each binding a message (or a command identifier and
// notification code) to a member function of the class that declares the map. The entries are
// written with the usual macros:
//
//   BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
//     ON_WM_PAINT()
//     ON_COMMAND(ID_GO_FREEMOVE, OnFreeMove)
//     ON_UPDATE_COMMAND_UI(ID_GO_FREEMOVE, OnUpdateMove)
//   END_MESSAGE_MAP()
//
// Each entry stores a small function, instantiated per handler, that casts the target back to
// the handler's class and calls the handler with its exact signature: a handler of the wrong
// signature does not compile. Maps chain to their base class's map.
#pragma once

#include <type_traits>

#include "framework/afxres.h"
#include "framework/object.h"
#include "user/user.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

// What a command handler lookup reports when it is asked only whether a handler exists.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

// Calls one handler: the target, the message's parameters, and for commands the CCmdUI (or
// null). Returns the message result.
using AFX_PMSG = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam, void* pExtra);

enum AfxSig : UINT {
  AfxSig_end = 0,
  AfxSig_vv,     // void (void)
  AfxSig_cmdui,  // void (CCmdUI*)
  AfxSig_lwl,    // LRESULT (WPARAM, LPARAM)
  AfxSig_other,  // anything whose thunk unpacks the parameters itself
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // the window message, WM_COMMAND for commands
  UINT nCode;     // CN_COMMAND or CN_UPDATE_COMMAND_UI for commands
  UINT nID;       // first command identifier
  UINT nLastID;   // last command identifier
  UINT nSig;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // Routes a command: runs the handler of (nID, nCode) in this target's map and returns TRUE,
  // or returns FALSE when there is none. With pHandlerInfo it only reports whether a handler
  // exists and runs nothing.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  virtual const AFX_MSGMAP* GetMessageMap() const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();

  // The first entry of this map chain that matches, or null.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode,
                                                  UINT nID);
};

// ---- Handler thunks ------------------------------------------------------------------------
namespace wevo::framework {

template <typename>
struct MemberOf;
template <typename C, typename R, typename... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};

template <auto pmf>
using HandlerClass = typename MemberOf<decltype(pmf)>::Class;

template <auto pmf>
LRESULT CallVoid(CCmdTarget* target, WPARAM, LPARAM, void*) {
  using C = HandlerClass<pmf>;
  static_assert(std::is_same_v<decltype(pmf), void (C::*)()>,
                "this entry binds a handler of the form void OnSomething()");
  (static_cast<C*>(target)->*pmf)();
  return 0;
}

template <auto pmf>
LRESULT CallCmdUI(CCmdTarget* target, WPARAM, LPARAM, void* extra) {
  using C = HandlerClass<pmf>;
  static_assert(std::is_same_v<decltype(pmf), void (C::*)(CCmdUI*)>,
                "ON_UPDATE_COMMAND_UI binds a handler of the form void OnUpdate(CCmdUI*)");
  (static_cast<C*>(target)->*pmf)(static_cast<CCmdUI*>(extra));
  return 0;
}

template <auto pmf>
LRESULT CallWL(CCmdTarget* target, WPARAM wParam, LPARAM lParam, void*) {
  using C = HandlerClass<pmf>;
  static_assert(std::is_same_v<decltype(pmf), LRESULT (C::*)(WPARAM, LPARAM)>,
                "ON_MESSAGE binds a handler of the form LRESULT OnMessage(WPARAM, LPARAM)");
  return (static_cast<C*>(target)->*pmf)(wParam, lParam);
}

template <auto pmf>
LRESULT CallInitMenuPopup(CCmdTarget* target, WPARAM wParam, LPARAM lParam, void*);
template <auto pmf>
LRESULT CallHelpInfo(CCmdTarget* target, WPARAM wParam, LPARAM lParam, void*);

}  // namespace wevo::framework

// ---- Map macros ----------------------------------------------------------------------------
#define afx_msg

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
                                                    \
 public:                                            \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass = theClass;                                                     \
    using TheBaseClass = baseClass;                                                 \
    static_assert(std::is_base_of_v<TheBaseClass, ThisClass>,                       \
                  "a message map chains to a base class");                          \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, AfxSig_end, nullptr }                                                           \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND,                    \
   CN_COMMAND,                    \
   static_cast<UINT>(id),         \
   static_cast<UINT>(id),         \
   AfxSig_vv,                     \
   &::wevo::framework::CallVoid<&ThisClass::memberFxn>},
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
  {WM_COMMAND,                              \
   CN_UPDATE_COMMAND_UI,                    \
   static_cast<UINT>(id),                   \
   static_cast<UINT>(id),                   \
   AfxSig_cmdui,                            \
   &::wevo::framework::CallCmdUI<&ThisClass::memberFxn>},
#define ON_MESSAGE(message, memberFxn) \
  {static_cast<UINT>(message),         \
   0,                                  \
   0,                                  \
   0,                                  \
   AfxSig_lwl,                         \
   &::wevo::framework::CallWL<&ThisClass::memberFxn>},

#define ON_WM_PAINT() \
  {WM_PAINT, 0, 0, 0, AfxSig_vv, &::wevo::framework::CallVoid<&ThisClass::OnPaint>},
#define ON_WM_CLOSE() \
  {WM_CLOSE, 0, 0, 0, AfxSig_vv, &::wevo::framework::CallVoid<&ThisClass::OnClose>},
#define ON_WM_NCDESTROY() \
  {WM_NCDESTROY, 0, 0, 0, AfxSig_vv, &::wevo::framework::CallVoid<&ThisClass::OnNcDestroy>},
#define ON_WM_INITMENUPOPUP() \
  {WM_INITMENUPOPUP,          \
   0,                         \
   0,                         \
   0,                         \
   AfxSig_other,              \
   &::wevo::framework::CallInitMenuPopup<&ThisClass::OnInitMenuPopup>},
#define ON_WM_HELPINFO() \
  {WM_HELP, 0, 0, 0, AfxSig_other, &::wevo::framework::CallHelpInfo<&ThisClass::OnHelpInfo>},

// ---- Command UI ----------------------------------------------------------------------------
// One command's user-interface element (a menu item) during an update pass. The update handler
// calls Enable; the framework then shows the state.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;     // the menu holding the item, or null when there is none
  CMenu* m_pSubMenu = nullptr;  // the pop-up the item opens, for pop-up items
  CMenu* m_pParentMenu = nullptr;
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;

  // Items are enabled or greyed; none is checked or renamed.
  virtual void Enable(BOOL bOn = TRUE);

  // Runs the update handler of m_nID in pTarget's routing. Without one, and with
  // bDisableIfNoHndler, the element is enabled exactly when a command handler exists.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};
