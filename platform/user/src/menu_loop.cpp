// The modal menu loop. It runs inside the dispatch of the message that opened the menu (a
// click on a title, F10, Alt, Alt with a mnemonic), reads the keyboard and the mouse itself,
// dispatches everything else, and returns when the menu closes. Whatever called the dispatch
// (the program's message loop, or a scene's paced wait) stands still until then.
#include <algorithm>
#include <cctype>

#include "menu_draw.h"
#include "text/text.h"

namespace wevo::user {
namespace {

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
         (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// The mnemonic of a label in lower case (ASCII letters folded); 0 when it has none.
char32_t MnemonicOf(const std::string& label) {
  char32_t c = text::StripMnemonic(label).character;
  return c < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(c))) : c;
}

// The character a key types for mnemonic matching: letters in lower case, digits; else 0.
char32_t KeyCharacter(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char32_t>(vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return static_cast<char32_t>(vk);
  return 0;
}

display::MenuItemDescription Described(const MenuItemInfo& item) {
  display::MenuItemDescription d;
  d.separator = (item.flags & MF_SEPARATOR) != 0;
  if (!d.separator) d.text = item.text;
  d.greyed = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
  return d;
}

class MenuTracker;
MenuTracker* g_tracker = nullptr;

class MenuTracker {
 public:
  MenuTracker(HWND hwnd, HMENU bar) : hwnd_(hwnd), bar_(bar) {}

  void Run(UINT command, LPARAM lParam);

  MenuTrackingState State() const { return {hwnd_, bar_item_, open_, item_}; }
  // What the loop shows, into a description that holds the bar.
  void Describe(display::MenuDescription& d) const;
  HWND window() const { return hwnd_; }
  int bar_item() const { return bar_item_; }

 private:
  enum class End { kNone, kCancel, kChoose };

  // The window as it is now, or null once it is gone, hidden or has lost its menu: the loop
  // then ends without touching it.
  Window* Live() const {
    Window* w = WindowOf(hwnd_);
    if (w == nullptr || w->destroying || !w->visible || w->menu != bar_ || !IsMenu(bar_)) {
      return nullptr;
    }
    return w;
  }

  const std::vector<MenuItemInfo>* Titles() const { return MenuItems(bar_); }
  const std::vector<MenuItemInfo>* Items() const { return open_ ? MenuItems(popup_) : nullptr; }
  // The drop-down's item at `i`, or null.
  const MenuItemInfo* ItemAt(int i) const {
    const auto* items = Items();
    if (items == nullptr || i < 0 || static_cast<std::size_t>(i) >= items->size()) return nullptr;
    return &(*items)[static_cast<std::size_t>(i)];
  }

  static bool Selectable(const MenuItemInfo& item) { return !(item.flags & MF_SEPARATOR); }
  static bool Choosable(const MenuItemInfo& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && item.popup == nullptr;
  }

  // The selectable item after (step 1) or before (step -1) `from`, wrapping; -1 for none.
  int Step(int from, int step) const;
  int First() const { return Step(-1, 1); }
  int Last() const;

  void Select(int title, bool open, bool keyboard, bool select_last = false);
  void OpenPopup(bool keyboard, bool select_last);
  void ClosePopup();
  void Highlight(int item);
  void Choose(const MenuItemInfo& item) {
    end_ = End::kChoose;
    chosen_ = item.id;
    chosen_text_ = item.text;
  }
  // Out of line: the loop is on the paths that wait, which the browser build instruments, and
  // its every call costs code there.
  [[gnu::noinline]] void Describe() {
    if (Window* w = Live()) DescribeMenuOf(*w);
  }
  void ChooseItem(int item);
  void ChooseTitle();
  void Refresh();

  void OnKey(const MSG& msg);
  void OnMouse(const MSG& msg);
  void OnMnemonic(char32_t c);
  void Finish();

  HWND hwnd_;
  HMENU bar_;
  int bar_item_ = -1;
  bool open_ = false;
  HMENU popup_ = nullptr;
  PopupLayout layout_;
  int item_ = -1;
  End end_ = End::kNone;
  UINT chosen_ = 0;
  std::string chosen_text_;
  bool close_requested_ = false;
  bool quit_ = false;
  int quit_code_ = 0;
  HWND previous_capture_ = nullptr;
};

int MenuTracker::Step(int from, int step) const {
  const auto* items = Items();
  if (items == nullptr || items->empty()) return -1;
  int n = static_cast<int>(items->size());
  int i = from;
  for (int tries = 0; tries < n; ++tries) {
    i = ((i + step) % n + n) % n;
    if (Selectable((*items)[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

int MenuTracker::Last() const {
  const auto* items = Items();
  return items != nullptr ? Step(static_cast<int>(items->size()), -1) : -1;
}

void MenuTracker::Select(int title, bool open, bool keyboard, bool select_last) {
  Window* w = Live();
  if (w == nullptr) return;
  if (title != bar_item_) {
    ClosePopup();
    bar_item_ = title;
    DrawBar(*w, bar_item_);
  }
  if (open && !open_) OpenPopup(keyboard, select_last);
}

void MenuTracker::OpenPopup(bool keyboard, bool select_last) {
  const auto* titles = Titles();
  if (titles == nullptr || bar_item_ < 0 || static_cast<std::size_t>(bar_item_) >= titles->size()) {
    return;
  }
  HMENU popup = (*titles)[static_cast<std::size_t>(bar_item_)].popup;
  if (popup == nullptr) return;  // a command on the bar itself has nothing to open
  // The owner brings the items up to date before they show.
  SendMessage(hwnd_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
              MAKELPARAM(static_cast<WORD>(bar_item_), FALSE));
  Window* w = Live();
  if (w == nullptr || !IsMenu(popup)) return;
  auto layout = ComputePopup(*w, bar_item_);
  if (!layout) return;
  open_ = true;
  popup_ = popup;
  layout_ = std::move(*layout);
  item_ = keyboard ? (select_last ? Last() : First()) : -1;
  DrawPopup(*w, popup_, layout_, item_);
}

// What the drop-down covered is repainted the ordinary way: the client part is invalidated for
// the owner's WM_PAINT, the frame part (the client edge) is marked for the frame's painting.
void MenuTracker::ClosePopup() {
  if (!open_) return;
  RECT covered = layout_.frame;
  open_ = false;
  popup_ = nullptr;
  item_ = -1;
  Window* w = WindowOf(hwnd_);
  if (w == nullptr) return;
  RECT client = ComputeLayout(*w).client;
  RECT r{covered.left - client.left, covered.top - client.top, covered.right - client.left,
         covered.bottom - client.top};
  InvalidateRect(hwnd_, &r, TRUE);
  if (covered.left < client.left || covered.top < client.top || covered.right > client.right ||
      covered.bottom > client.bottom) {
    w->frame_dirty = true;
  }
}

void MenuTracker::Highlight(int item) {
  if (!open_ || item == item_) return;
  item_ = item;
  if (Window* w = Live()) DrawPopup(*w, popup_, layout_, item_);
}

void MenuTracker::ChooseItem(int item) {
  const MenuItemInfo* chosen = ItemAt(item);
  if (chosen != nullptr && Choosable(*chosen)) Choose(*chosen);  // never a greyed item
}

// After a dispatched message: a drop-down whose menu changed under it goes back to the bar;
// one that a paint drew over is drawn again.
void MenuTracker::Refresh() {
  Window* w = Live();
  if (w == nullptr) return;
  if (static_cast<std::size_t>(bar_item_) >= Titles()->size()) {
    // The bar lost the selected title: nothing of what was open stands any more.
    end_ = End::kCancel;
    return;
  }
  if (!open_) return;
  const auto* items = MenuItems(popup_);
  auto layout = ComputePopup(*w, bar_item_);
  auto same = [](const RECT& x, const RECT& y) {
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
  };
  if (items == nullptr || !layout || !same(layout->frame, layout_.frame)) {
    ClosePopup();
    return;
  }
  DrawPopup(*w, popup_, layout_, item_);
}

void MenuTracker::ChooseTitle() {
  const auto* titles = Titles();
  if (titles == nullptr || bar_item_ < 0 || static_cast<std::size_t>(bar_item_) >= titles->size()) {
    return;
  }
  const MenuItemInfo& title = (*titles)[static_cast<std::size_t>(bar_item_)];
  if (Choosable(title)) Choose(title);
}

void MenuTracker::OnMnemonic(char32_t c) {
  if (c == 0) return;
  if (!open_) {
    const auto* titles = Titles();
    for (std::size_t i = 0; titles != nullptr && i < titles->size(); ++i) {
      if (MnemonicOf((*titles)[i].text) != c) continue;
      Select(static_cast<int>(i), true, true);
      if (!open_) ChooseTitle();
      return;
    }
    return;
  }
  const auto* items = Items();
  if (items == nullptr) return;
  std::vector<int> matches;
  for (std::size_t i = 0; i < items->size(); ++i) {
    if (Selectable((*items)[i]) && MnemonicOf((*items)[i].text) == c) {
      matches.push_back(static_cast<int>(i));
    }
  }
  if (matches.empty()) return;
  if (matches.size() == 1) {
    Highlight(matches[0]);
    ChooseItem(matches[0]);
    return;
  }
  // Several items share the letter: each press moves to the next of them.
  auto next = std::upper_bound(matches.begin(), matches.end(), item_);
  Highlight(next != matches.end() ? *next : matches.front());
}

void MenuTracker::OnKey(const MSG& msg) {
  UINT vk = static_cast<UINT>(msg.wParam);
  if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
    // F10, or Alt pressed and released alone, leaves the menu as it entered it.
    if (vk == VK_F10 || (vk == VK_MENU && session().alt_alone)) {
      session().alt_alone = false;
      end_ = End::kCancel;
    }
    return;
  }
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return;
  if (vk == VK_F4 && (HIWORD(static_cast<std::uintptr_t>(msg.lParam)) & KF_ALTDOWN)) {
    close_requested_ = true;
    end_ = End::kCancel;
    return;
  }
  const auto* titles = Titles();
  int title_count = titles != nullptr ? static_cast<int>(titles->size()) : 0;
  switch (vk) {
    case VK_ESCAPE:
      // From the drop-down back to the bar; from the bar out of the menu.
      if (open_) {
        ClosePopup();
      } else {
        end_ = End::kCancel;
      }
      break;
    case VK_DOWN:
    case VK_UP:
      if (open_) {
        Highlight(vk == VK_DOWN ? Step(item_, 1) : (item_ < 0 ? Last() : Step(item_, -1)));
      } else {
        Select(bar_item_, true, true, vk == VK_UP);
      }
      break;
    case VK_HOME:
      if (open_) Highlight(First());
      break;
    case VK_END:
      if (open_) Highlight(Last());
      break;
    case VK_RETURN:
      if (open_) {
        ChooseItem(item_);
      } else {
        Select(bar_item_, true, true);
        if (!open_) ChooseTitle();
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (title_count > 1) {
        int step = vk == VK_RIGHT ? 1 : -1;
        bool was_open = open_;
        Select(((bar_item_ + step) % title_count + title_count) % title_count, was_open, true);
      }
      break;
    default:
      OnMnemonic(KeyCharacter(vk));
      break;
  }
}

void MenuTracker::OnMouse(const MSG& msg) {
  Window* w = Live();
  if (w == nullptr) return;
  POINT origin = ContentOrigin(*w);
  POINT p{msg.pt.x - origin.x, msg.pt.y - origin.y};
  int title = BarItemAt(*w, p);
  bool in_popup = open_ && PtInRect(&layout_.frame, p);
  int item = in_popup ? PopupItemAt(layout_, p) : -1;
  if (const MenuItemInfo* hit = ItemAt(item); hit == nullptr || !Selectable(*hit)) item = -1;

  switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (title >= 0 && title != bar_item_ && open_) {
        Select(title, true, false);
      } else if (open_ && title < 0) {
        Highlight(item);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      if (title >= 0) {
        // A press on the open title closes the menu; on another title, opens that one.
        if (title == bar_item_ && open_) {
          end_ = End::kCancel;
        } else {
          Select(title, true, false);
        }
      } else if (in_popup) {
        Highlight(item);
      } else {
        end_ = End::kCancel;  // a click outside the menu
      }
      break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      if (in_popup) {
        ChooseItem(item);
      } else if (title >= 0) {
        if (title == bar_item_ && !open_) ChooseTitle();  // a command on the bar itself
      } else {
        end_ = End::kCancel;  // pressed on the menu, dragged away and let go
      }
      break;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      if (title < 0 && !in_popup) end_ = End::kCancel;
      break;
    default:
      break;
  }
}

void MenuTracker::Run(UINT command, LPARAM lParam) {
  Window* w = Live();
  const auto* titles = Titles();
  if (w == nullptr || titles == nullptr || titles->empty()) return;

  int title = -1;
  bool keyboard = command == SC_KEYMENU;
  bool open = true;
  if (keyboard) {
    auto c = static_cast<char32_t>(lParam);
    if (c == 0) {
      title = 0;  // F10 or Alt: the first title, selected but not open
      open = false;
    } else {
      c = c < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(c))) : c;
      for (std::size_t i = 0; i < titles->size(); ++i) {
        if (MnemonicOf((*titles)[i].text) == c) {
          title = static_cast<int>(i);
          break;
        }
      }
    }
  } else {
    POINT origin = ContentOrigin(*w);
    title = BarItemAt(*w, {GET_X_LPARAM(lParam) - origin.x, GET_Y_LPARAM(lParam) - origin.y});
  }
  if (title < 0) return;

  g_tracker = this;
  w->menu_chosen.clear();
  Session& s = session();
  previous_capture_ = s.capture;
  s.capture = hwnd_;
  s.active = hwnd_;
  SendMessage(hwnd_, WM_ENTERMENULOOP, FALSE, 0);
  if (Live() != nullptr) SendMessage(hwnd_, WM_INITMENU, reinterpret_cast<WPARAM>(bar_), 0);
  if (Live() != nullptr) {
    Select(title, false, keyboard);
    if (open) {
      OpenPopup(keyboard, false);
      if (!open_ && keyboard && lParam != 0) ChooseTitle();  // Alt with a command title's letter
    }
    Describe();
  }

  while (end_ == End::kNone && Live() != nullptr && s.active == hwnd_) {
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      quit_ = true;
      quit_code_ = static_cast<int>(msg.wParam);
      break;
    }
    if (msg.message == WM_SYSCOMMAND && msg.hwnd == hwnd_ && (msg.wParam & 0xFFF0) == SC_CLOSE) {
      close_requested_ = true;
      break;
    }
    if (IsKeyMessage(msg.message)) {
      OnKey(msg);
    } else if (IsMouseMessage(msg.message)) {
      OnMouse(msg);
    } else {
      DispatchMessage(&msg);
      Refresh();
    }
    Describe();
  }
  Finish();
}

void MenuTracker::Finish() {
  g_tracker = nullptr;
  Session& s = session();
  if (s.capture == hwnd_) s.capture = IsWindow(previous_capture_) ? previous_capture_ : nullptr;
  if (Window* w = Live()) {
    ClosePopup();
    DrawBar(*w, -1);
    if (end_ == End::kChoose) w->menu_chosen = chosen_text_;
    DescribeMenuOf(*w);
    SendMessage(hwnd_, WM_EXITMENULOOP, FALSE, 0);
    if (end_ == End::kChoose) PostMessage(hwnd_, WM_COMMAND, MAKEWPARAM(chosen_, 0), 0);
  }
  // What ended the loop is handled by the loop that called it.
  if (close_requested_) PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  if (quit_) PostQuitMessage(quit_code_);
}

void MenuTracker::Describe(display::MenuDescription& d) const {
  d.selected = bar_item_;
  d.open = open_;
  d.highlighted = item_;
  if (const auto* items = Items()) {
    for (const MenuItemInfo& item : *items) d.items.push_back(Described(item));
  }
}

}  // namespace

void TrackMenuBar(HWND hWnd, UINT command, LPARAM lParam) {
  if (g_tracker != nullptr) return;
  Window* w = WindowOf(hWnd);
  if (w == nullptr || w->menu == nullptr) return;
  MenuTracker tracker(hWnd, w->menu);
  tracker.Run(command & 0xFFF0, lParam);
}

int TrackedBarItem(HWND hWnd) {
  return g_tracker != nullptr && g_tracker->window() == hWnd ? g_tracker->bar_item() : -1;
}

void DescribeMenuOf(Window& w) {
  display::MenuDescription d;
  if (const auto* titles = MenuItems(w.menu)) {
    for (const MenuItemInfo& title : *titles) d.bar.push_back(Described(title));
  }
  if (g_tracker != nullptr && g_tracker->window() == w.hwnd) {
    g_tracker->Describe(d);
  } else {
    d.chosen = w.menu_chosen;
  }
  native::DescribeNativeMenu(w.native, d);
}

std::optional<MenuTrackingState> CurrentMenuTracking() {
  if (g_tracker == nullptr) return std::nullopt;
  return g_tracker->State();
}

}  // namespace wevo::user
