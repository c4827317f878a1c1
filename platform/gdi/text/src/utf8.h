// Decoding UTF-8 without ever reading past the end.
#pragma once

#include <cstddef>
#include <string_view>

namespace wevo::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character starting at byte `at` (< s.size()) and sets *length to its byte count.
// A malformed or truncated sequence, an overlong form, a surrogate or a value above U+10FFFF
// decodes as U+FFFD with length 1, so decoding always moves on.
inline char32_t DecodeUtf8(std::string_view s, std::size_t at, std::size_t* length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(at);
  *length = 1;
  if (b0 < 0x80) return b0;
  std::size_t n = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return kReplacementCharacter;
  }
  if (s.size() - at < n) return kReplacementCharacter;
  for (std::size_t i = 1; i < n; ++i) {
    const unsigned char b = byte(at + i);
    if ((b & 0xC0) != 0x80) return kReplacementCharacter;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacementCharacter;
  *length = n;
  return c;
}

}  // namespace wevo::text
