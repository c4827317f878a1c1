/*
 * Turns BMP and icon files, menus and version data into the byte layouts of resources. The file
 * readers check sizes and offsets before copying data out and report failure as an error text in
 * their result, while the builders append fields to a Writer and hand over its buffer at the end.
 * Menus and version blocks are trees written depth first by recursion: a version node reserves its
 * length field and patches it once its children are written, whereas a menu level marks its last
 * item instead.
 */
#include "formats.h"

#include <cstddef>
#include <stdexcept>

namespace wevo::rc {
namespace {

class Writer {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  // Splitting by shifts puts the low byte first whatever the byte order of the host.
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Append(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void String(const std::u16string& s) {  // NUL-terminated UTF-16LE
    for (char16_t c : s) U16(static_cast<std::uint16_t>(c));
    U16(0);
  }
  // Counts from the start of this buffer, so the structure being aligned must begin at offset 0 of
  // its writer.
  void Align4() {
    while (bytes_.size() % 4 != 0) U8(0);
  }
  void PatchU16(std::size_t at, std::uint16_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v);
    bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::size_t size() const { return bytes_.size(); }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Does no bounds check of its own; callers first make sure that at + 1 lies inside b.
std::uint16_t ReadU16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t ReadU32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(ReadU16(b, at)) |
         (static_cast<std::uint32_t>(ReadU16(b, at + 2)) << 16);
}

constexpr std::size_t kFileHeaderSize = 14;

bool IsKnownInfoHeaderSize(std::uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
         size == 124;
}

void WriteMenuItems(Writer& w, const std::vector<MenuItem>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    std::uint16_t flags = item.flags;
    if (item.popup) flags |= kMfPopup;
    // The end mark follows from the position, so callers need not maintain it. A pop-up that is
    // last in its level gets both bits, 0x0090.
    if (i + 1 == items.size()) flags |= kMfEnd;
    w.U16(flags);
    if (!item.popup) w.U16(item.id);
    w.String(item.text);
    // The children's own kMfEnd closes this level. An empty list would write none, and the
    // pop-up's following siblings would read as its items.
    if (item.popup) WriteMenuItems(w, item.children);
  }
}

// Writes one version node. The caller has aligned the writer.
void WriteVersionNode(Writer& w, const std::u16string& key, std::uint16_t value_length,
                      std::uint16_t type, const Bytes& value,
                      const std::vector<VersionNode>& children);

Bytes TextValue(const std::u16string& text) {
  Writer w;
  w.String(text);
  return w.Take();
}

void WriteChild(Writer& w, const VersionNode& node) {
  // Padding before the node takes its start offset keeps these bytes out of the child's wLength
  // but inside the parent's.
  w.Align4();
  if (node.is_block) {
    WriteVersionNode(w, node.key, 0, 1, {}, node.children);
  } else if (node.is_text) {
    // The text "abc" gives a value length of 4 but 8 value bytes. A length too big for the 16-bit
    // cast, here or in the binary case, also makes the node exceed 0xFFFF bytes, so
    // WriteVersionNode throws.
    WriteVersionNode(w, node.key, static_cast<std::uint16_t>(node.text.size() + 1), 1,
                     TextValue(node.text), {});
  } else {
    WriteVersionNode(w, node.key, static_cast<std::uint16_t>(node.binary.size()), 0, node.binary,
                     {});
  }
}

void WriteVersionNode(Writer& w, const std::u16string& key, std::uint16_t value_length,
                      std::uint16_t type, const Bytes& value,
                      const std::vector<VersionNode>& children) {
  std::size_t start = w.size();
  w.U16(0);  // wLength, patched below
  w.U16(value_length);
  w.U16(type);
  w.String(key);
  // For the root, 6 bytes of fields and 32 of key end at 38, so the value starts at 40.
  w.Align4();
  w.Append(value);
  for (const VersionNode& child : children) WriteChild(w, child);
  if (w.size() - start > 0xFFFF) throw std::length_error("version block node too large");
  w.PatchU16(start, static_cast<std::uint16_t>(w.size() - start));
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto b0 = static_cast<unsigned char>(text[i]);
    std::uint32_t cp;
    std::size_t n;
    if (b0 < 0x80) {
      cp = b0;
      n = 1;
    } else if ((b0 & 0xE0) == 0xC0) {
      cp = b0 & 0x1Fu;
      n = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
      cp = b0 & 0x0Fu;
      n = 3;
    } else if ((b0 & 0xF8) == 0xF0) {
      cp = b0 & 0x07u;
      n = 4;
    } else {
      return std::nullopt;
    }
    // Checked before the loop below reads the continuation bytes, so a sequence cut off by the end
    // of the text is rejected.
    if (i + n > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    // Indexed by sequence length n: the smallest code point that needs n bytes. The bytes C0 80
    // decode to 0, below 0x80, and are refused.
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return std::nullopt;  // overlong, out of range, or a lone surrogate
    }
    if (cp >= 0x10000) {
      // Splits the remaining 20 bits into two halves: U+1F600 leaves 0xF600, which becomes D83D
      // DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += n;
  }
  return out;
}

BitmapResult PackedDibFromBmp(const Bytes& file) {
  // The minimum of 18 bytes covers the 32-bit reads at offsets 10 and 14 below.
  if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') {
    return {{}, "not a BMP file (no \"BM\" signature)"};
  }
  std::uint32_t off_bits = ReadU32(file, 10);
  std::uint32_t info_size = ReadU32(file, kFileHeaderSize);
  if (!IsKnownInfoHeaderSize(info_size) || kFileHeaderSize + info_size > file.size()) {
    return {{}, "not a BMP file (bad info header)"};
  }
  // The offset is only validated; it is dropped along with the file header. An offset equal to the
  // file size passes.
  if (off_bits < kFileHeaderSize + info_size || off_bits > file.size()) {
    return {{}, "not a BMP file (pixel offset outside the file)"};
  }
  return {Bytes(file.begin() + kFileHeaderSize, file.end()), {}};
}

IconFileResult ReadIconFile(const Bytes& file) {
  constexpr std::size_t kDirSize = 6, kEntrySize = 16;
  if (file.size() < kDirSize || ReadU16(file, 0) != 0 || ReadU16(file, 2) != 1) {
    return {{}, "not an icon file"};
  }
  std::size_t count = ReadU16(file, 4);
  if (count == 0) return {{}, "icon file holds no image"};
  // Checking the whole directory once lets the loop read every entry without further tests.
  if (kDirSize + count * kEntrySize > file.size()) return {{}, "icon directory is truncated"};
  IconFileResult result;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t e = kDirSize + i * kEntrySize;
    IconImage image{file[e],     file[e + 1],          file[e + 2],
                    file[e + 3], ReadU16(file, e + 4), ReadU16(file, e + 6),
                    {}};
    std::uint32_t size = ReadU32(file, e + 8);
    std::uint32_t offset = ReadU32(file, e + 12);
    // Written as a subtraction because offset + size could wrap in 32 bits; testing offset first
    // keeps the difference from going below zero. One bad entry discards the images already read.
    if (size == 0 || offset > file.size() || size > file.size() - offset) {
      return {{}, "icon image " + std::to_string(i + 1) + " lies outside the file"};
    }
    image.data.assign(file.begin() + offset, file.begin() + offset + size);
    // Many icon files leave planes and depth 0 in the directory; the image's own
    // BITMAPINFOHEADER has them.
    if ((image.planes == 0 || image.bit_count == 0) && size >= 16 && ReadU32(image.data, 0) == 40) {
      // Only a field that is zero is replaced, and the size >= 16 test covers both reads, the last
      // of which ends at byte 15.
      if (image.planes == 0) image.planes = ReadU16(image.data, 12);
      if (image.bit_count == 0) image.bit_count = ReadU16(image.data, 14);
    }
    result.images.push_back(std::move(image));
  }
  return result;
}

// The caller must store image i under first_id + i for the entries to find it. The count and the
// identifiers have to fit 16 bits, since the casts drop anything higher.
Bytes BuildIconGroup(const std::vector<IconImage>& images, std::uint16_t first_id) {
  Writer w;
  w.U16(0);
  w.U16(1);
  w.U16(static_cast<std::uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    w.U8(image.width);
    w.U8(image.height);
    w.U8(image.color_count);
    w.U8(image.reserved);
    w.U16(image.planes);
    w.U16(image.bit_count);
    w.U32(static_cast<std::uint32_t>(image.data.size()));
    w.U16(static_cast<std::uint16_t>(first_id + i));
  }
  return w.Take();
}

// An empty list yields just the four header bytes.
Bytes BuildMenu(const std::vector<MenuItem>& items) {
  Writer w;
  w.U16(0);  // versionNumber
  w.U16(0);  // offset
  WriteMenuItems(w, items);
  return w.Take();
}

// The thirteen 32-bit fields must add up to kFixedFileInfoSize, 13 * 4 = 52, because that constant
// is written as the value length instead of being measured.
Bytes BuildVersionInfo(const FixedFileInfo& fixed, const std::vector<VersionNode>& blocks) {
  Writer value;
  value.U32(kFixedFileInfoSignature);
  value.U32(kFixedFileInfoStrucVersion);
  value.U32(fixed.file_version_ms);
  value.U32(fixed.file_version_ls);
  value.U32(fixed.product_version_ms);
  value.U32(fixed.product_version_ls);
  value.U32(fixed.file_flags_mask);
  value.U32(fixed.file_flags);
  value.U32(fixed.file_os);
  value.U32(fixed.file_type);
  value.U32(fixed.file_subtype);
  value.U32(0);  // file date, high
  value.U32(0);  // file date, low
  Writer w;
  WriteVersionNode(w, u"VS_VERSION_INFO", kFixedFileInfoSize, 0, value.Take(), blocks);
  return w.Take();
}

}  // namespace wevo::rc
