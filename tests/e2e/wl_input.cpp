// A keyboard and a pointer for a wlroots compositor without input devices (sway on its
// headless backend, whose seat has neither): one virtual keyboard with the US layout of a PC
// keyboard and one virtual pointer, kept until standard input ends, so that a client sees them
// as a user's. Commands, one a line on standard input:
//   key [alt+]NAME     presses and releases a key: a letter, escape, return, up, down
//                      or f10
//   move X Y W H       moves the pointer to X,Y of a W x H layout (the compositor's outputs)
//   click              presses and releases the left button where the pointer is
// Each command is answered "ok" once the compositor has it (a round trip), or "error: ..." for
// one it does not know. Prints "ready" once both devices are there; exits 1 with one line when
// the compositor cannot give them.
//   wl_input           (WAYLAND_DISPLAY names the compositor)
//
// The two protocols' interfaces are written out here (their XML is not packaged).
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};

// zwlr_virtual_pointer_v1 and its manager (version 1).
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},          {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},          {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},              {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes},        {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kPointer = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};
enum : std::uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4, kPointerDestroy = 8 };
const wl_interface* kCreatePointerTypes[] = {&wl_seat_interface, &kPointer};
const wl_message kPointerManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreatePointerTypes}};
const wl_interface kPointerManager = {
    "zwlr_virtual_pointer_manager_v1", 1, 1, kPointerManagerRequests, 0, nullptr};

// zwp_virtual_keyboard_v1 and its manager (version 1).
const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes},
    {"key", "uuu", kNoTypes},
    {"modifiers", "uuuu", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kKeyboard = {"zwp_virtual_keyboard_v1", 1, 4, kKeyboardRequests, 0, nullptr};
enum : std::uint32_t { kKeymap = 0, kKey = 1, kModifiers = 2, kKeyboardDestroy = 3 };
const wl_interface* kCreateKeyboardTypes[] = {&wl_seat_interface, &kKeyboard};
const wl_message kKeyboardManagerRequests[] = {
    {"create_virtual_keyboard", "on", kCreateKeyboardTypes}};
const wl_interface kKeyboardManager = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, kKeyboardManagerRequests, 0, nullptr};

constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
constexpr std::uint32_t kLeftAlt = 56;        // KEY_LEFTALT

struct Globals {
  wl_seat* seat = nullptr;
  wl_proxy* pointers = nullptr;
  wl_proxy* keyboards = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && g->seat == nullptr) {
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, kPointerManager.name) == 0 && g->pointers == nullptr) {
    g->pointers = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kPointerManager, 1));
  } else if (std::strcmp(interface, kKeyboardManager.name) == 0 && g->keyboards == nullptr) {
    g->keyboards = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kKeyboardManager, 1));
  }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

int Fail(const char* what) {
  std::fprintf(stderr, "wl_input: %s\n", what);
  return 1;
}

// The evdev key code of a key's name; 0 for a name it does not know.
std::uint32_t KeyCode(const std::string& name) {
  static const char kLetters[] = "qwertyuiopasdfghjklzxcvbnm";
  static const std::uint32_t kLetterCodes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                               33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  if (name.size() == 1) {
    const char* at = std::strchr(kLetters, name[0]);
    if (at != nullptr && *at != '\0') return kLetterCodes[at - kLetters];
  }
  if (name == "escape") return 1;
  if (name == "return") return 28;
  if (name == "up") return 103;
  if (name == "down") return 108;
  if (name == "f10") return 68;
  return 0;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return Fail("no Wayland compositor (WAYLAND_DISPLAY)");
  Globals g;
  wl_registry* registry = wl_display_get_registry(display);
  static const wl_registry_listener listener{&Global, &GlobalRemove};
  wl_registry_add_listener(registry, &listener, &g);
  wl_display_roundtrip(display);
  if (g.seat == nullptr) return Fail("the compositor has no seat");
  if (g.keyboards == nullptr) return Fail("the compositor has no zwp_virtual_keyboard_manager_v1");

  // The keyboard's keymap, as a file the compositor maps.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap =
      context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                         : nullptr;
  if (keymap == nullptr) return Fail("no US keymap (xkb-data)");
  const std::uint32_t alt_mask = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const std::size_t size = std::strlen(text) + 1;
  const int fd = memfd_create("wl_input-keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
    return Fail("cannot write the keymap");
  }
  std::free(text);

  wl_proxy* pointer = wl_proxy_marshal_constructor(g.pointers, 0, &kPointer, g.seat, nullptr);
  wl_proxy* keyboard =
      wl_proxy_marshal_constructor(g.keyboards, 0, &kKeyboard, g.seat, nullptr);
  if (pointer == nullptr || keyboard == nullptr) return Fail("cannot make the devices");
  wl_proxy_marshal(keyboard, kKeymap, XKB_KEYMAP_FORMAT_TEXT_V1, fd,
                   static_cast<std::uint32_t>(size));
  close(fd);
  if (wl_display_roundtrip(display) < 0) return Fail("the compositor refused the devices");
  std::cout << "ready" << std::endl;

  std::uint32_t time = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    time += 10;
    if (command == "key") {
      std::string name;
      in >> name;
      const bool alt = name.rfind("alt+", 0) == 0;
      if (alt) name = name.substr(4);
      const std::uint32_t code = KeyCode(name);
      if (code == 0) {
        std::cout << "error: no key " << name << std::endl;
        continue;
      }
      // A virtual keyboard's modifiers are the client's to state, beside its keys.
      if (alt) {
        wl_proxy_marshal(keyboard, kKey, time, kLeftAlt, 1u);
        wl_proxy_marshal(keyboard, kModifiers, alt_mask, 0u, 0u, 0u);
      }
      wl_proxy_marshal(keyboard, kKey, time, code, 1u);
      wl_proxy_marshal(keyboard, kKey, time + 5, code, 0u);
      if (alt) {
        wl_proxy_marshal(keyboard, kKey, time + 5, kLeftAlt, 0u);
        wl_proxy_marshal(keyboard, kModifiers, 0u, 0u, 0u, 0u);
      }
    } else if (command == "move") {
      std::uint32_t x = 0, y = 0, w = 0, h = 0;
      if (!(in >> x >> y >> w >> h) || w == 0 || h == 0) {
        std::cout << "error: move X Y W H" << std::endl;
        continue;
      }
      wl_proxy_marshal(pointer, kMotionAbsolute, time, x, y, w, h);
      wl_proxy_marshal(pointer, kFrame);
    } else if (command == "click") {
      wl_proxy_marshal(pointer, kButton, time, kLeftButton, 1u);
      wl_proxy_marshal(pointer, kFrame);
      wl_proxy_marshal(pointer, kButton, time + 5, kLeftButton, 0u);
      wl_proxy_marshal(pointer, kFrame);
    } else {
      std::cout << "error: no command " << command << std::endl;
      continue;
    }
    if (wl_display_roundtrip(display) < 0) return Fail("the compositor went away");
    std::cout << "ok" << std::endl;
  }
  wl_proxy_marshal(pointer, kPointerDestroy);
  wl_proxy_destroy(pointer);
  wl_proxy_marshal(keyboard, kKeyboardDestroy);
  wl_proxy_destroy(keyboard);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return 0;
}
