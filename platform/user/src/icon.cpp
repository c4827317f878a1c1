// Icons and cursors. An icon group resource names images by RT_ICON id; each image is a
// 16-colour DIB of twice its height (colour rows, then the 1-bit AND mask), decoded here into
// 32-bit ARGB pixels for the display. Cursors are stock only: the display keeps its own arrow.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "handle_table.h"
#include "internal.h"
#include "user/user.h"

namespace wevo::user {
namespace {

struct Icon {
  std::vector<IconImage> images;
  const void* source = nullptr;  // the group resource (or the arrow's tag) it was loaded from
};

using IconTable = HandleTable<HICON, Icon, 0x49>;

IconTable& icons() {
  static IconTable table;
  return table;
}

DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

// A view of the resource's bytes, not a copy. It is empty when any step fails, so callers check
// the size before reading. LoadIconGroup also uses its address as the identity of a group.
std::span<const BYTE> ResourceBytes(HINSTANCE module, LPCTSTR name, LPCTSTR type) {
  HRSRC info = FindResource(module, name, type);
  if (info == nullptr) return {};
  HGLOBAL data = LoadResource(module, info);
  const void* bytes = data != nullptr ? LockResource(data) : nullptr;
  if (bytes == nullptr) return {};
  return {static_cast<const BYTE*>(bytes), SizeofResource(module, info)};
}

std::optional<IconImage> DecodeIconImage(std::span<const BYTE> data) {
  if (data.size() < 40) return std::nullopt;
  DWORD header_size = Le32(data.data());
  auto width = static_cast<std::int32_t>(Le32(data.data() + 4));
  auto double_height = static_cast<std::int32_t>(Le32(data.data() + 8));
  WORD bit_count = Le16(data.data() + 14);
  DWORD compression = Le32(data.data() + 16);
  DWORD colors_used = Le32(data.data() + 32);
  if (header_size < 40 || header_size > data.size() || compression != 0) return std::nullopt;
  if (width <= 0 || width > 256 || double_height <= 0 || double_height > 512 ||
      double_height % 2 != 0) {
    return std::nullopt;
  }
  if (bit_count != 4) return std::nullopt;
  int height = double_height / 2;
  const std::uint64_t colors = colors_used != 0 ? colors_used : 16;
  if (colors > 16) return std::nullopt;
  std::uint64_t table_end = header_size + 4 * colors;
  std::uint64_t xor_stride = ((std::uint64_t{bit_count} * width + 31) / 32) * 4;
  std::uint64_t and_stride = ((std::uint64_t(width) + 31) / 32) * 4;
  std::uint64_t xor_end = table_end + xor_stride * height;
  std::uint64_t and_end = xor_end + and_stride * height;
  if (and_end > data.size()) return std::nullopt;

  const BYTE* table = data.data() + header_size;
  const BYTE* xor_bits = data.data() + table_end;
  const BYTE* and_bits = data.data() + xor_end;
  IconImage image{width, height,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    const BYTE* row = xor_bits + xor_stride * static_cast<std::uint64_t>(height - 1 - y);
    const BYTE* mask = and_bits + and_stride * static_cast<std::uint64_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t rgb = 0, alpha = 0xFF;
      const unsigned index = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
      if (index < colors) {
        const BYTE* q = table + 4 * index;
        rgb = (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0];
      }
      // Masked pixels are transparent (a colour under a set mask bit would invert the screen,
      // which a display icon cannot do).
      if ((mask[x / 8] >> (7 - (x & 7))) & 1) alpha = rgb = 0;
      image.argb[static_cast<std::size_t>(y) * width + x] = (alpha << 24) | rgb;
    }
  }
  return image;
}

// The list belongs to the table and lives as long as the icon. The stock arrow gives an empty
// list, a dead handle gives null.
const std::vector<IconImage>* IconImages(HICON hIcon) {
  Icon* icon = icons().Get(hIcon);
  return icon != nullptr ? &icon->images : nullptr;
}

std::size_t LiveIconCount() { return icons().live(); }

void DestroyAllIcons() {
  // Handles() returns a copy, so removing entries does not disturb the loop.
  for (HICON h : icons().Handles()) icons().Remove(h);
}

}  // namespace wevo::user

namespace {

// Per size, the image with the most colours; sizes in the order the group lists them.
HICON LoadIconGroup(HINSTANCE hInstance, LPCTSTR lpIconName) {
  auto group = wevo::user::ResourceBytes(hInstance, lpIconName, RT_GROUP_ICON);
  // The group header is three words: a reserved zero, the type (1 for icons) and the entry count.
  if (group.size() < 6 || wevo::user::Le16(group.data()) != 0 ||
      wevo::user::Le16(group.data() + 2) != 1) {
    return nullptr;
  }
  // Shared: the same group gives the same handle.
  for (HICON h : wevo::user::icons().Handles()) {
    if (wevo::user::icons().Get(h)->source == group.data()) return h;
  }
  WORD count = wevo::user::Le16(group.data() + 4);
  // Entries are 14 bytes each, so three of them need 6 + 42 = 48 bytes.
  if (6 + std::size_t{count} * 14 > group.size()) return nullptr;
  struct Choice {
    int width, height, bits;
    WORD id;
  };
  std::vector<Choice> best;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = group.data() + 6 + i * 14;
    // The size fields are single bytes, so 256 is stored as 0.
    int w = e[0] == 0 ? 256 : e[0];
    int h = e[1] == 0 ? 256 : e[1];
    int bits = wevo::user::Le16(e + 6);
    // Without a bit depth, the colour count decides: 2 colours give 1 bit, 16 give 4, and 0 or
    // more than 16 give 8.
    if (bits == 0) bits = e[2] == 0 ? 8 : (e[2] <= 2 ? 1 : (e[2] <= 16 ? 4 : 8));
    WORD id = wevo::user::Le16(e + 12);
    auto same = std::find_if(best.begin(), best.end(),
                             [&](const Choice& c) { return c.width == w && c.height == h; });
    // A deeper image replaces the earlier one in place, which keeps the order of sizes. At equal
    // depth the first one listed stays.
    if (same == best.end()) {
      best.push_back({w, h, bits, id});
    } else if (bits > same->bits) {
      *same = {w, h, bits, id};
    }
  }
  auto icon = std::make_unique<wevo::user::Icon>();
  icon->source = group.data();
  for (const Choice& c : best) {
    auto bytes = wevo::user::ResourceBytes(hInstance, MAKEINTRESOURCE(c.id), RT_ICON);
    // An image that is absent or does not decode is left out; the load fails only when none
    // remains.
    if (auto image = wevo::user::DecodeIconImage(bytes)) icon->images.push_back(std::move(*image));
  }
  if (icon->images.empty()) return nullptr;
  return wevo::user::icons().Add(std::move(icon));
}

// The stock arrow is tagged by the address of this.
const char kStockArrow = 0;

}  // namespace

HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName) {
  if (hInstance == nullptr || lpIconName == nullptr) return nullptr;
  return LoadIconGroup(hInstance, lpIconName);
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName) {
  if (hInstance != nullptr || lpCursorName != IDC_ARROW) return nullptr;
  for (HICON h : wevo::user::icons().Handles()) {
    if (wevo::user::icons().Get(h)->source == &kStockArrow) return h;
  }
  auto arrow = std::make_unique<wevo::user::Icon>();
  arrow->source = &kStockArrow;
  return wevo::user::icons().Add(std::move(arrow));
}
