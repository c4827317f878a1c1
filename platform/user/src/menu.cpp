// Menus as plain data: bars and pop-ups holding items, built by hand or from a menu template.
// Drawing a bar and tracking a pop-up belong to the menu loop; this is what it works on.
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "handle_table.h"
#include "internal.h"
#include "user/user.h"

namespace wevo::user {
namespace {

// Items refer to their pop-ups by handle, not by pointer, so freeing a menu does not free its
// pop-ups by itself; DestroyMenu walks them.
struct Menu {
  bool popup = false;
  std::vector<MenuItemInfo> items;
};

using MenuTable = HandleTable<HMENU, Menu, 0x4D>;

MenuTable& menus() {
  static MenuTable table;
  return table;
}

Menu* Get(HMENU h) { return menus().Get(h); }

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE;

// Finds an item by command (searching pop-ups depth first) or by position.
MenuItemInfo* FindItem(HMENU h, UINT which, UINT flags, int depth = 0) {
  Menu* menu = Get(h);
  // The depth limit ends the recursion: levels 0 to 8 are searched, deeper ones are not.
  if (menu == nullptr || depth > kMaxMenuDepth) return nullptr;
  // A position counts in this menu only and never descends into pop-ups.
  if (flags & MF_BYPOSITION) {
    return which < menu->items.size() ? &menu->items[which] : nullptr;
  }
  // A pop-up item is never matched itself, only what it holds. Separators are passed over, as
  // their id 0 would otherwise match command 0. With duplicate commands the first one in
  // depth-first order wins.
  for (auto& item : menu->items) {
    if (item.popup != nullptr) {
      if (MenuItemInfo* found = FindItem(item.popup, which, flags, depth + 1)) return found;
    } else if (!(item.flags & MF_SEPARATOR) && item.id == which) {
      return &item;
    }
  }
  return nullptr;
}

// True also when both handles are the same, which is how AppendMenu refuses to put a menu into
// itself.
bool Contains(HMENU root, HMENU wanted, int depth = 0) {
  if (root == wanted) return true;
  Menu* menu = Get(root);
  if (menu == nullptr || depth > kMaxMenuDepth) return false;
  for (const auto& item : menu->items) {
    if (item.popup != nullptr && Contains(item.popup, wanted, depth + 1)) return true;
  }
  return false;
}

// A forward-only cursor over the template bytes. A read that fails leaves the position where it
// was, and callers give up on the first failure.
class TemplateReader {
 public:
  explicit TemplateReader(std::span<const BYTE> data) : data_(data) {}

  bool Word(WORD& out) {
    if (pos_ + 2 > data_.size()) return false;
    // Low byte first: the bytes 0x10 0x00 read as 0x0010.
    out = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }

  bool Skip(std::size_t n) {
    // Compares with what is left rather than adding to pos_, so a large n cannot wrap around; this
    // relies on pos_ never passing the end.
    if (n > data_.size() - pos_) return false;
    pos_ += n;
    return true;
  }

  bool String(std::string& out) {
    Utf16Text text = DecodeUtf16Le(data_.subspan(pos_));
    if (!text.terminated) return false;
    pos_ += text.bytes;
    out = std::move(text.utf8);
    return true;
  }

 private:
  std::span<const BYTE> data_;
  std::size_t pos_ = 0;
};

// Reads one level of items into `menu`, up to and including the item marked MF_END.
bool ReadLevel(TemplateReader& in, HMENU menu, int depth) {
  // Bounds the recursion, since the nesting comes from the data: a ninth nested level below the
  // bar makes the whole template fail.
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    WORD flags;
    if (!in.Word(flags)) return false;
    WORD id = 0;
    // Pop-up entries have no id word; their text follows the flags directly.
    if (!(flags & MF_POPUP) && !in.Word(id)) return false;
    std::string text;
    if (!in.String(text)) return false;
    // Only these three flags reach the item; MF_END is a mark of the template and is not stored.
    UINT state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      if (sub == nullptr) return false;
      bool appended = false;
      try {
        // The pop-up is filled before it is appended. Until the append succeeds no menu refers to
        // it, so both failure paths below must destroy it here; afterwards it goes with its
        // parent.
        appended =
            ReadLevel(in, sub, depth + 1) &&
            AppendMenu(menu, MF_POPUP | state, reinterpret_cast<UINT_PTR>(sub), text.c_str());
      } catch (...) {
        DestroyMenu(sub);
        throw;
      }
      if (!appended) {
        DestroyMenu(sub);
        return false;
      }
    } else if (id == 0 && text.empty() && (flags & ~MF_END) == 0) {
      // MF_END is left out of the test so that a separator can close a level: flags 0x0080 with id
      // 0 and no text is appended here, then ends the loop.
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(menu, MF_STRING | state, id, text.c_str());
    }
    // Tested last, because the marked item belongs to the level too. A nested level consumes its
    // own end mark; this one looks at the flags of the pop-up entry.
    if (flags & MF_END) return true;
  }
}

}  // namespace

HMENU LoadMenuFromTemplate(std::span<const BYTE> data) {
  TemplateReader in(data);
  WORD version, offset;
  // The header is a version, which must be 0, and the number of bytes between the header and the
  // first item. Nothing has been created yet, so a bad header needs no cleanup.
  if (!in.Word(version) || !in.Word(offset) || version != 0 || !in.Skip(offset)) return nullptr;
  HMENU bar = CreateMenu();
  if (bar == nullptr) return nullptr;
  bool read = false;
  try {
    read = ReadLevel(in, bar, 0);
  } catch (const std::bad_alloc&) {
    // No memory for an item or a pop-up: no menu, as for a bad template. The pop-ups read
    // so far hang on the bar and go with it; one not yet appended was destroyed there.
  }
  if (!read) {
    DestroyMenu(bar);
    return nullptr;
  }
  return bar;
}

// Points at the menu's own list, not a copy: appending to the menu can move the items, and
// destroying it ends them.
const std::vector<MenuItemInfo>* MenuItems(HMENU hMenu) {
  Menu* menu = Get(hMenu);
  return menu != nullptr ? &menu->items : nullptr;
}

bool IsPopupMenu(HMENU hMenu) {
  Menu* menu = Get(hMenu);
  return menu != nullptr && menu->popup;
}

std::size_t LiveMenuCount() { return menus().live(); }

}  // namespace wevo::user

using wevo::user::MenuItemInfo;

// Without memory for the menu or its table slot: no menu.
HMENU CreateMenu() {
  try {
    return wevo::user::menus().Add(std::make_unique<wevo::user::Menu>());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HMENU CreatePopupMenu() {
  try {
    auto menu = std::make_unique<wevo::user::Menu>();
    menu->popup = true;
    return wevo::user::menus().Add(std::move(menu));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

BOOL DestroyMenu(HMENU hMenu) {
  // The handle dies before the pop-ups are visited, while the local pointer keeps the items alive
  // for the loop. A second call with the same handle returns FALSE.
  auto menu = wevo::user::menus().Remove(hMenu);
  if (!menu) return FALSE;
  for (const auto& item : menu->items) {
    if (item.popup != nullptr) DestroyMenu(item.popup);
  }
  return TRUE;
}

BOOL IsMenu(HMENU hMenu) { return wevo::user::Get(hMenu) != nullptr; }

// For a pop-up, uIDNewItem carries the menu handle instead of a command. All checks come before
// the push, so a refused call leaves the menu unchanged.
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem) {
  wevo::user::Menu* menu = wevo::user::Get(hMenu);
  if (menu == nullptr) return FALSE;
  MenuItemInfo item{};
  item.flags = uFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR |
                         MF_MENUBREAK | MF_MENUBARBREAK);
  if (uFlags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(uIDNewItem);
    // A pop-up goes into one place only, and never into itself.
    if (wevo::user::Get(sub) == nullptr || wevo::user::Contains(sub, hMenu)) return FALSE;
    // Looks through every live menu for another item that opens this pop-up. One parent at most
    // means DestroyMenu reaches each pop-up by a single path.
    for (HMENU h : wevo::user::menus().Handles()) {
      const auto* items = wevo::user::MenuItems(h);
      for (const auto& other : *items) {
        if (other.popup == sub) return FALSE;
      }
    }
    item.popup = sub;
    item.id = 0xFFFFFFFFu;
  } else if (uFlags & MF_SEPARATOR) {
    item.id = 0;
  } else {
    item.id = static_cast<UINT>(uIDNewItem);
  }
  if (!(uFlags & MF_SEPARATOR) && lpNewItem != nullptr) item.text = lpNewItem;
  // May reallocate the list, so item pointers from FindItem must not be kept across an append.
  menu->items.push_back(std::move(item));
  return TRUE;
}

// uEnable holds both the lookup mode and the new state: MF_BYPOSITION | MF_GRAYED with 2 grays the
// third item. Having neither state bit enables the item. Returns the old state bits, or -1 when
// nothing was found.
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  MenuItemInfo* item = wevo::user::FindItem(hMenu, uIDEnableItem, uEnable);
  if (item == nullptr) return -1;
  UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
  item->flags =
      (item->flags & ~UINT{MF_GRAYED | MF_DISABLED}) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(previous);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  MenuItemInfo* item = wevo::user::FindItem(hMenu, uId, uFlags);
  if (item == nullptr) return 0xFFFFFFFFu;
  UINT state = item->flags &
               (wevo::user::kStateBits | MF_SEPARATOR | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK);
  if (item->popup != nullptr) {
    const auto* items = wevo::user::MenuItems(item->popup);
    UINT count = items != nullptr ? static_cast<UINT>(items->size()) : 0;
    // For a pop-up the second byte holds its item count and the low byte its flags: three items
    // and MF_POPUP (0x10) give 0x0310.
    state = ((count & 0xFF) << 8) | (state & 0xFF);
  }
  return state;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  if (nPos < 0) return nullptr;
  MenuItemInfo* item = wevo::user::FindItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
  return item != nullptr ? item->popup : nullptr;
}

int GetMenuItemCount(HMENU hMenu) {
  const auto* items = wevo::user::MenuItems(hMenu);
  // -1 tells a dead handle from an empty menu, which gives 0.
  return items != nullptr ? static_cast<int>(items->size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  if (nPos < 0) return 0xFFFFFFFFu;
  MenuItemInfo* item = wevo::user::FindItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
  // A pop-up has no command, so it answers like a missing item; a separator gives 0.
  if (item == nullptr || item->popup != nullptr) return 0xFFFFFFFFu;
  return item->id;
}

int GetMenuString(HMENU hMenu, UINT uIDItem, LPTSTR lpString, int nMaxCount, UINT uFlag) {
  MenuItemInfo* item = wevo::user::FindItem(hMenu, uIDItem, uFlag);
  if (item == nullptr) return 0;
  int length = static_cast<int>(item->text.size());
  // Without a buffer the full length is returned, so a caller can ask for the size first.
  if (lpString == nullptr || nMaxCount <= 0) return length;
  // Leaves room for the terminator and counts bytes: "Open" with nMaxCount 4 is copied as "Ope"
  // and returns 3.
  int n = length < nMaxCount - 1 ? length : nMaxCount - 1;
  std::memcpy(lpString, item->text.data(), static_cast<std::size_t>(n));
  lpString[n] = '\0';
  return n;
}

HMENU LoadMenu(HINSTANCE hInstance, LPCTSTR lpMenuName) {
  auto bytes = wevo::user::ResourceBytes(hInstance, lpMenuName, RT_MENU);
  if (bytes.empty()) return nullptr;
  return wevo::user::LoadMenuFromTemplate(bytes);
}
