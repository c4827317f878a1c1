// Window classes: registered by name, compared without case.
#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "internal.h"
#include "user/user.h"

namespace wevo::user {
namespace {

// The string pointers in wc lead into name and menu_name of the same entry, so an entry must stay
// where it is once they are set.
struct ClassEntry {
  std::string name;
  std::string menu_name;  // empty when the menu is given by number or absent
  WNDCLASS wc;
  ATOM atom;
};

// The list holds pointers so that its growth does not move the entries. The result of FindClass
// therefore stays valid until UnregisterAllClasses.
std::vector<std::unique_ptr<ClassEntry>>& classes() {
  static std::vector<std::unique_ptr<ClassEntry>> list;
  return list;
}

ATOM& next_atom() {
  // Atoms run from 0xC000 to 0xFFFE and are not reused after UnregisterAllClasses.
  static ATOM atom = 0xC000;
  return atom;
}

}  // namespace

const WNDCLASS* FindClass(LPCTSTR name) {
  if (name == nullptr) return nullptr;
  for (auto& c : classes()) {
    if (IS_INTRESOURCE(name)) {
      // A class may also be named by its atom, carried in the pointer's value; such a pointer must
      // not be read as a string.
      if (c->atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))) return &c->wc;
    } else if (strcasecmp(c->name.c_str(), name) == 0) {
      return &c->wc;
    }
  }
  return nullptr;
}

void UnregisterAllClasses() { classes().clear(); }

}  // namespace wevo::user

ATOM RegisterClass(const WNDCLASS* lpWndClass) {
  if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
      IS_INTRESOURCE(lpWndClass->lpszClassName) || lpWndClass->lpszClassName[0] == '\0' ||
      lpWndClass->lpfnWndProc == nullptr || lpWndClass->cbClsExtra < 0 ||
      lpWndClass->cbWndExtra < 0) {
    return 0;
  }
  // Names compare without case, so after Main a registration of MAIN returns 0.
  if (wevo::user::FindClass(lpWndClass->lpszClassName) != nullptr) return 0;
  ATOM& next = wevo::user::next_atom();
  if (next == 0xFFFF) return 0;
  auto entry = std::make_unique<wevo::user::ClassEntry>(
      wevo::user::ClassEntry{lpWndClass->lpszClassName, "", *lpWndClass, next++});
  // The stored structure points at the stored strings, not at the caller's.
  entry->wc.lpszClassName = entry->name.c_str();
  // A menu given by number needs no copy: the number already sits in the copied structure.
  if (lpWndClass->lpszMenuName != nullptr && !IS_INTRESOURCE(lpWndClass->lpszMenuName)) {
    entry->menu_name = lpWndClass->lpszMenuName;
    entry->wc.lpszMenuName = entry->menu_name.c_str();
  }
  wevo::user::classes().push_back(std::move(entry));
  return wevo::user::classes().back()->atom;
}

// The copied structure's name pointer still leads into the registered entry, so the caller must
// not free it.
BOOL GetClassInfo(HINSTANCE, LPCTSTR lpClassName, LPWNDCLASS lpWndClass) {
  const WNDCLASS* wc = wevo::user::FindClass(lpClassName);
  if (wc == nullptr || lpWndClass == nullptr) return FALSE;
  *lpWndClass = *wc;
  return TRUE;
}
