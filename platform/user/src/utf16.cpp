// Resource strings: little-endian UTF-16 to UTF-8.
#include <string>

#include "internal.h"

namespace wevo::user {
namespace {

// The leading byte says how many continuation bytes follow, and each of those carries six bits.
// U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, which gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHigh(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLow(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}  // namespace

Utf16Text DecodeUtf16Le(std::span<const BYTE> bytes) {
  Utf16Text text;
  // Halving drops an odd last byte: 5 bytes hold 2 units.
  const std::size_t units = bytes.size() / 2;
  auto unit_at = [&](std::size_t i) -> char32_t { return bytes[2 * i] | (bytes[2 * i + 1] << 8); };
  std::size_t i = 0;
  while (i < units) {
    char32_t c = unit_at(i++);
    if (c == 0) {
      text.terminated = true;
      break;
    }
    if (IsHigh(c) && i < units && IsLow(unit_at(i))) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second unit is consumed
      // here.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit_at(i++) - 0xDC00);
    } else if (IsHigh(c) || IsLow(c)) {
      // An unpaired surrogate has no UTF-8 form. The unit after it stays unread for the next
      // round.
      c = 0xFFFD;
    }
    AppendUtf8(text.utf8, c);
  }
  // When a terminator was found, i is already past it, so the count includes its two bytes.
  text.bytes = 2 * i;
  return text;
}

}  // namespace wevo::user
