// The binary layouts of the platform's standard resources, little-endian throughout:
// packed DIBs, icon images and their group directory, menu templates and version blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wevo::rc {

using Bytes = std::vector<std::uint8_t>;

// UTF-8 to UTF-16; nullopt when the text is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// ---- Bitmaps ----------------------------------------------------------------------------

// The packed DIB inside a BMP file: the file without its 14-byte file header. Returns an
// error text when the file is not a BMP (signature, header size, sizes inside the file).
struct BitmapResult {
  Bytes dib;
  std::string error;
};
BitmapResult PackedDibFromBmp(const Bytes& file);

// ---- Icons ------------------------------------------------------------------------------

struct IconImage {
  std::uint8_t width, height, color_count, reserved;
  std::uint16_t planes, bit_count;
  Bytes data;  // the image as it stands in the .ico file
};

// The images of a .ico file, or an error text when it is not one.
struct IconFileResult {
  std::vector<IconImage> images;
  std::string error;
};
IconFileResult ReadIconFile(const Bytes& file);

// The group directory: GRPICONDIR (reserved 0, type 1, count) and one 14-byte entry per
// image whose last field is the image's RT_ICON identifier, first_id upward.
Bytes BuildIconGroup(const std::vector<IconImage>& images, std::uint16_t first_id);

// ---- Menus ------------------------------------------------------------------------------

inline constexpr std::uint16_t kMfGrayed = 0x0001;
inline constexpr std::uint16_t kMfInactive = 0x0002;
inline constexpr std::uint16_t kMfChecked = 0x0008;
inline constexpr std::uint16_t kMfPopup = 0x0010;
inline constexpr std::uint16_t kMfMenuBarBreak = 0x0020;
inline constexpr std::uint16_t kMfMenuBreak = 0x0040;
inline constexpr std::uint16_t kMfEnd = 0x0080;
inline constexpr std::uint16_t kMfHelp = 0x4000;

struct MenuItem {
  std::uint16_t flags = 0;  // option flags; kMfPopup and kMfEnd are added when writing
  std::uint16_t id = 0;     // normal items only
  std::u16string text;
  bool popup = false;
  std::vector<MenuItem> children;  // a pop-up's items, never empty
};

// MENUITEMTEMPLATEHEADER (version 0, offset 0) and the items, depth first; the last item
// of every level carries kMfEnd.
Bytes BuildMenu(const std::vector<MenuItem>& items);

// ---- Version blocks ---------------------------------------------------------------------

struct FixedFileInfo {
  std::uint32_t file_version_ms = 0, file_version_ls = 0;
  std::uint32_t product_version_ms = 0, product_version_ls = 0;
  std::uint32_t file_flags_mask = 0, file_flags = 0;
  std::uint32_t file_os = 0, file_type = 0, file_subtype = 0;
};

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kFixedFileInfoStrucVersion = 0x00010000;
inline constexpr std::uint16_t kFixedFileInfoSize = 52;

// A BLOCK (children, no value) or a VALUE (text or binary, no children).
struct VersionNode {
  std::u16string key;
  bool is_block = false;
  bool is_text = false;
  std::u16string text;  // without terminator; one is written
  Bytes binary;
  std::vector<VersionNode> children;
};

// VS_VERSIONINFO: the root node "VS_VERSION_INFO" holding VS_FIXEDFILEINFO and the blocks.
// Every node is wLength, wValueLength, wType, the NUL-terminated UTF-16 key, padding to
// 32 bits, the value, then each child aligned to 32 bits; wLength covers all but the
// padding after the node's last byte. A text value's wValueLength counts UTF-16 units with
// the terminator, a binary one's counts bytes. Throws std::length_error when a node
// outgrows the 16-bit wLength.
Bytes BuildVersionInfo(const FixedFileInfo& fixed, const std::vector<VersionNode>& blocks);

}  // namespace wevo::rc
