/*
 * Builds icon images, icon groups and a menu template in memory and offers them through
 * ModuleResourceTable, where resource lookups find them. Image bytes come from MakeIconImage,
 * group entries refer to them by id, and the table ties ids to bytes. TestIconPixel repeats the
 * same colour rule, so tests can compare a decoded icon with what was encoded. The byte vectors
 * are function-local statics, built on first use and left unchanged, because the table keeps raw
 * pointers into them.
 */
#include "test_resources.h"

#include <span>
#include <vector>

#include "kernel/kernel.h"

namespace wevo::user::testing {
namespace {

// Keeps the low 16 bits of x; anything above is dropped.
void Put16(std::vector<BYTE>& v, unsigned x) {
  v.push_back(static_cast<BYTE>(x));
  v.push_back(static_cast<BYTE>(x >> 8));
}
void Put32(std::vector<BYTE>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// The 16 colours of the 4-bit images: index i is (i * 16, 255 - i * 16, i * 8).
std::uint32_t Colour(unsigned i) { return ((i * 16) << 16) | ((255 - i * 16) << 8) | (i * 8); }

}  // namespace

// The result is 0xAARRGGBB, and size plays no part in it. Pixel (1, 2) has index 3, which gives
// 0xFF30CF18; the diagonal is fully transparent, matching the mask MakeIconImage writes. It
// describes the 16-colour images.
std::uint32_t TestIconPixel(int, int x, int y) {
  if (x == y) return 0;
  return 0xFF000000u | Colour(static_cast<unsigned>(x + y) % 16);
}

// Lays out a 40-byte header, the palette, the colour rows and the mask rows. A 32-pixel, 4-bit
// image takes 40 + 64 + 512 + 128 = 744 bytes. Pixels are packed for depths 4 and 1; with another
// depth the colour rows stay zero.
std::vector<BYTE> MakeIconImage(int size, int bits) {
  std::vector<BYTE> v;
  Put32(v, 40);
  Put32(v, static_cast<std::uint32_t>(size));
  // The height is doubled because an icon's header counts the colour rows and the mask rows
  // together.
  Put32(v, static_cast<std::uint32_t>(size * 2));
  Put16(v, 1);
  Put16(v, static_cast<unsigned>(bits));
  // Six zero fields complete the 40 bytes; a zero colour count means the full palette for the
  // depth.
  for (int i = 0; i < 6; ++i) Put32(v, 0);
  unsigned colours = 1u << bits;
  for (unsigned i = 0; i < colours; ++i) {
    std::uint32_t c = Colour(i);
    // Palette entries are stored blue, green, red, then a zero byte.
    v.push_back(static_cast<BYTE>(c));
    v.push_back(static_cast<BYTE>(c >> 8));
    v.push_back(static_cast<BYTE>(c >> 16));
    v.push_back(0);
  }
  // Rows are padded to 4 bytes: at 16 pixels the 4-bit row takes 8, and the mask row takes 4
  // though its bits fill just 2.
  int stride = ((bits * size + 31) / 32) * 4;
  int mask_stride = ((size + 31) / 32) * 4;
  for (int row = size - 1; row >= 0; --row) {  // bottom-up
    std::vector<BYTE> line(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < size; ++x) {
      unsigned index = static_cast<unsigned>(x + row) % colours;
      if (bits == 4) {
        // The left pixel of each pair goes in the high half of the byte.
        line[static_cast<std::size_t>(x / 2)] |= static_cast<BYTE>(x % 2 ? index : index << 4);
      } else if (bits == 1) {
        // The leftmost pixel is the top bit.
        line[static_cast<std::size_t>(x / 8)] |= static_cast<BYTE>(index << (7 - x % 8));
      }
    }
    v.insert(v.end(), line.begin(), line.end());
  }
  for (int row = size - 1; row >= 0; --row) {
    std::vector<BYTE> line(static_cast<std::size_t>(mask_stride), 0);
    // Sets one mask bit per row, at x == row, which makes the diagonal transparent. Row 10 sets
    // 0x20 in byte 1.
    line[static_cast<std::size_t>(row / 8)] |= static_cast<BYTE>(0x80 >> (row % 8));
    v.insert(v.end(), line.begin(), line.end());
  }
  return v;
}

}  // namespace wevo::user::testing

namespace {

using wevo::user::testing::MakeIconImage;

// The header is a zero word, type 1 for icons, and the count, whose high byte is fixed at 0, so at
// most 255 entries fit.
std::vector<BYTE> Group(std::initializer_list<std::vector<BYTE>> entries) {
  std::vector<BYTE> v{0, 0, 1, 0, static_cast<BYTE>(entries.size()), 0};
  for (const auto& e : entries) v.insert(v.end(), e.begin(), e.end());
  return v;
}

// Packs the 14 bytes of a group entry. It ends in a two-byte resource id, which must match an icon
// id in the table below.
std::vector<BYTE> Entry(int size, int colours, int bits, std::uint32_t bytes, WORD id) {
  std::vector<BYTE> v{static_cast<BYTE>(size),
                      static_cast<BYTE>(size),
                      static_cast<BYTE>(colours),
                      0,
                      1,
                      0,
                      static_cast<BYTE>(bits),
                      0};
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<BYTE>(bytes >> (8 * i)));
  v.push_back(static_cast<BYTE>(id));
  v.push_back(static_cast<BYTE>(id >> 8));
  return v;
}

const std::vector<BYTE>& Icon32() {
  static auto v = MakeIconImage(32, 4);
  return v;
}
const std::vector<BYTE>& Icon16() {
  static auto v = MakeIconImage(16, 4);
  return v;
}
const std::vector<BYTE>& Mono32() {
  static auto v = MakeIconImage(32, 1);
  return v;
}
const std::vector<BYTE>& Truncated() {
  // Header and palette need 104 bytes, so 100 end inside the last colour.
  static std::vector<BYTE> v(Icon32().begin(), Icon32().begin() + 100);
  return v;
}

const std::vector<BYTE>& TestGroup() {
  // The 1-bit image comes first on purpose of the test: picking the first entry of the right size
  // would give the wrong icon.
  static auto v = Group({Entry(32, 2, 1, static_cast<std::uint32_t>(Mono32().size()), 3),
                         Entry(32, 16, 4, static_cast<std::uint32_t>(Icon32().size()), 1),
                         Entry(16, 16, 4, static_cast<std::uint32_t>(Icon16().size()), 2)});
  return v;
}

const std::vector<BYTE>& BrokenGroup() {
  // Names an image that is cut short and one that does not exist.
  static auto v = Group({Entry(32, 16, 4, 100, 4), Entry(16, 16, 4, 100, 99)});
  return v;
}

// Menu "&Test" with items 1 "One" and 2 "Two".
const std::vector<BYTE>& TestMenu() {
  // Built by hand with the same layout as a compiled template: the pop-up has no id word, and 0x80
  // marks the last entry at each level, on "&Test" and on "Two".
  static std::vector<BYTE> v = [] {
    std::vector<BYTE> m{0, 0, 0, 0};
    auto word = [&m](unsigned w) {
      m.push_back(static_cast<BYTE>(w));
      m.push_back(static_cast<BYTE>(w >> 8));
    };
    auto text = [&](const char* s) {
      for (; *s; ++s) word(static_cast<unsigned char>(*s));
      word(0);
    };
    word(0x10 | 0x80);
    text("&Test");
    word(0), word(1), text("One");
    word(0x80), word(2), text("Two");
    return m;
  }();
  return v;
}

}  // namespace

namespace wevo::kernel {

// Types 4, 3 and 14 are menu, icon and icon group. Icon ids 1 to 4 are those the group entries
// name, and 99 is absent so that BrokenGroup's second entry finds nothing. The menu is found by
// name, the others by number. The array is static because the returned span does not own it.
std::span<const ResourceEntry> ModuleResourceTable() {
  static const ResourceEntry table[] = {
      {4, nullptr, 0, "TESTMENU", 0x0411, TestMenu().data(), static_cast<DWORD>(TestMenu().size())},
      {3, nullptr, 1, nullptr, 0x0411, Icon32().data(), static_cast<DWORD>(Icon32().size())},
      {3, nullptr, 2, nullptr, 0x0411, Icon16().data(), static_cast<DWORD>(Icon16().size())},
      {3, nullptr, 3, nullptr, 0x0411, Mono32().data(), static_cast<DWORD>(Mono32().size())},
      {3, nullptr, 4, nullptr, 0x0411, Truncated().data(), static_cast<DWORD>(Truncated().size())},
      {14, nullptr, 128, nullptr, 0x0411, TestGroup().data(),
       static_cast<DWORD>(TestGroup().size())},
      {14, nullptr, 129, nullptr, 0x0411, BrokenGroup().data(),
       static_cast<DWORD>(BrokenGroup().size())},
  };
  return table;
}

}  // namespace wevo::kernel
