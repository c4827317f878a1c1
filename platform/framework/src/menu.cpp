/*
 * Ties menu handles to CMenu objects through one handle map, which attaching, detaching and lookup
 * all go through, while the other methods forward to the system with the stored handle.
 */
#include "framework/winapp.h"
#include "framework/wnd.h"
#include "wrapper_map.h"

namespace {

using MenuMap = wevo::framework::WrapperMap<HMENU, CMenu, &CMenu::m_hMenu>;

}  // namespace

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::Attach(HMENU hMenu) { return MenuMap::Attach(*this, hMenu); }

HMENU CMenu::Detach() { return MenuMap::Detach(*this); }

CMenu* CMenu::FromHandle(HMENU hMenu) { return MenuMap::FromHandle(hMenu); }

void CMenu::DeleteTempMap() { MenuMap::DeleteTempMap(); }

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  return ::DestroyMenu(Detach());
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}

UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

// The result may be a temporary wrapper, so it must not be kept past DeleteTempMap.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
