#include "framework/winapp.h"
#include "framework/wnd.h"
#include "wrapper_map.h"

namespace {

void ReleaseMenu(CMenu& m) { m.m_hMenu = nullptr; }
using MenuMap = wevo::framework::WrapperMap<HMENU, CMenu, ReleaseMenu>;

}  // namespace

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::Attach(HMENU hMenu) {
  if (hMenu == nullptr || m_hMenu != nullptr) return FALSE;
  MenuMap* map = MenuMap::OfThread();
  if (map == nullptr || !map->Attach(hMenu, this)) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h != nullptr) {
    if (MenuMap* map = MenuMap::OfThread()) map->Detach(h, this);
  }
  m_hMenu = nullptr;
  return h;
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
  MenuMap* map = MenuMap::OfThread();
  if (map == nullptr) return nullptr;
  return map->FromHandle(hMenu, [hMenu] {
    auto menu = std::make_unique<CMenu>();
    menu->m_hMenu = hMenu;
    return menu;
  });
}

void CMenu::DeleteTempMap() {
  if (MenuMap* map = MenuMap::OfThread()) map->DeleteTemp();
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck);
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
  return ::GetMenuState(m_hMenu, nID, nFlags);
}

UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
