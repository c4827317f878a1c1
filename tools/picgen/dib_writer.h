// Writers for 8-bit BMP files and for .ico files with 4-bit images; nothing else.
#ifndef WEVO_TOOLS_PICGEN_DIB_WRITER_H_
#define WEVO_TOOLS_PICGEN_DIB_WRITER_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "image.h"

namespace wevo::picgen {

struct BmpOptions {
  uint32_t clr_used = 256;         // biClrUsed
  bool record_size_image = false;  // biSizeImage: height * stride when set, else 0
};

// The file bytes of an uncompressed, bottom-up 8-bit BMP: 14-byte file header, 40-byte info
// header, the full 256-entry table and rows padded with zeros to a multiple of 4 bytes.
std::vector<uint8_t> EncodeBmp8(const Image8& image, const Palette& palette,
                                const BmpOptions& options);

// One image of an icon: 4 bits per pixel over a 16-colour table. Pixels whose mask entry is
// set are transparent (their colour bits are written as 0).
struct IconImage {
  Image8 colours;                 // indices 0..15
  std::vector<bool> transparent;  // width * height, top-down
  std::array<Rgb, 16> table;
};

// The bytes of a .ico file holding the images in the given order.
std::vector<uint8_t> EncodeIco(std::span<const IconImage> images);

// Writes bytes to path, whole or not at all (tools::WriteFile); false, with `error` naming the
// file and the reason, when it cannot be written.
bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
               std::string* error);

}  // namespace wevo::picgen

#endif  // WEVO_TOOLS_PICGEN_DIB_WRITER_H_
