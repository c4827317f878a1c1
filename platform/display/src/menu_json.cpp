/*
 * Writes a menu's description as one line of JSON, appending to a single string from left to
 * right. MenuJson lays down the fixed keys and has AppendItems write both the bar and the open
 * menu's items. All text from the menu goes through AppendString, which asks Utf8Length how far
 * each character reaches and escapes or replaces what JSON cannot hold.
 */
#include "menu_json.h"

#include <cstdint>
#include <string_view>

namespace wevo::display {
namespace {

// The length of the valid UTF-8 sequence at the start of `s`; 0 when there is none.
std::size_t Utf8Length(std::string_view s) {
  // Unsigned, because a plain char may be signed and bytes from 0x80 up would then compare as
  // negative. `s` must not be empty, since byte 0 is read unchecked.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const auto tail = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  const std::uint8_t b = byte(0);
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 are left out, as they could only start overlong forms.
  if (b >= 0xC2 && b <= 0xDF) return tail(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!tail(1) || !tail(2)) return 0;
    if ((b == 0xE0 && byte(1) < 0xA0) || (b == 0xED && byte(1) >= 0xA0)) return 0;  // overlong, surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!tail(1) || !tail(2) || !tail(3)) return 0;
    if ((b == 0xF0 && byte(1) < 0x90) || (b == 0xF4 && byte(1) >= 0x90)) return 0;  // overlong, past U+10FFFF
    return 4;
  }
  return 0;
}

void AppendString(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    const char c = text[0];
    const std::size_t n = Utf8Length(text);
    if (n == 0) {
      // Skipping a single byte lets the next one be tried as a start: E2 82 41 becomes two U+FFFD
      // and then "A".
      out += "\uFFFD";
      text.remove_prefix(1);
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<std::uint8_t>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  out += '"';
}

void AppendItems(std::string& out, const std::vector<MenuItemDescription>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"text\":";
    AppendString(out, items[i].text);
    out += items[i].greyed ? ",\"greyed\":true" : ",\"greyed\":false";
    out += items[i].separator ? ",\"separator\":true}" : ",\"separator\":false}";
  }
  out += ']';
}

}  // namespace

std::string MenuJson(const MenuDescription& menu) {
  std::string out = "{\"bar\":";
  AppendItems(out, menu.bar);
  out += ",\"selected\":" + std::to_string(menu.selected);
  out += menu.open ? ",\"open\":true" : ",\"open\":false";
  out += ",\"items\":";
  AppendItems(out, menu.items);
  out += ",\"highlighted\":" + std::to_string(menu.highlighted);
  out += ",\"chosen\":";
  AppendString(out, menu.chosen);
  out += '}';
  return out;
}

}  // namespace wevo::display
