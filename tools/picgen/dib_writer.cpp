/*
 * Builds BMP and ICO files in memory, byte by byte and low byte first, and passes finished bytes
 * on to be written to disk. Both encoders share the info header and the table entry layout, and
 * both turn the top-down rows of Image8 into bottom-up rows padded to 4 bytes. An icon needs two
 * passes: its directory comes first in the file but must state the size and offset of each image
 * after it.
 */
#include "dib_writer.h"

#include <stdexcept>

#include "output_file.h"

namespace wevo::picgen {
namespace {

class ByteSink {
 public:
  // Keeps the low 8 bits; the wider writers build on it, so the output does not depend on the
  // host's byte order.
  void U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

constexpr uint32_t kInfoHeaderSize = 40;

// Bytes in a row, rounded up to whole 32-bit words. At 4 bits and 17 pixels: 68 + 31 = 99, 99 / 32
// = 3, so 12 bytes.
uint32_t Stride(uint32_t bits_per_pixel, uint32_t width) {
  return ((bits_per_pixel * width + 31) / 32) * 4;
}

void InfoHeader(ByteSink& out, uint32_t width, uint32_t height, uint32_t bit_count,
                uint32_t size_image, uint32_t clr_used) {
  out.U32(kInfoHeaderSize);
  out.U32(width);
  out.U32(height);
  out.U16(1);          // biPlanes
  out.U16(bit_count);  // biBitCount
  out.U32(0);          // biCompression: BI_RGB
  out.U32(size_image);
  out.U32(0);  // biXPelsPerMeter
  out.U32(0);  // biYPelsPerMeter
  // Zero stands for the full table of the bit depth, 16 entries for the icon images.
  out.U32(clr_used);
  out.U32(0);  // biClrImportant
}

void Quad(ByteSink& out, const Rgb& c) {
  out.U8(c.b);
  out.U8(c.g);
  out.U8(c.r);
  out.U8(0);
}

void IconImageBytes(ByteSink& out, const IconImage& icon) {
  const Image8& img = icon.colours;
  const uint32_t w = static_cast<uint32_t>(img.width());
  const uint32_t h = static_cast<uint32_t>(img.height());
  // The loops below index the mask without a bounds check, so a mismatch has to stop here.
  if (icon.transparent.size() != static_cast<size_t>(w) * h) {
    throw std::invalid_argument("icon mask size does not match its image");
  }
  const uint32_t xor_stride = Stride(4, w);
  const uint32_t and_stride = Stride(1, w);
  // The height of an icon image counts both masks.
  InfoHeader(out, w, 2 * h, 4, (xor_stride + and_stride) * h, 0);
  for (const Rgb& c : icon.table) Quad(out, c);
  // Colour rows, two pixels to a byte. Transparent pixels and padding stay 0.
  for (uint32_t row = 0; row < h; ++row) {
    const int y = static_cast<int>(h - 1 - row);
    for (uint32_t byte = 0; byte < xor_stride; ++byte) {
      uint32_t v = 0;
      for (uint32_t half = 0; half < 2; ++half) {
        const uint32_t x = byte * 2 + half;
        uint32_t nibble = 0;
        if (x < w && !icon.transparent[static_cast<size_t>(y) * w + x]) {
          nibble = img.at(static_cast<int>(x), y) & 0x0F;
        }
        // The left pixel takes the high half: indices 5 and 11 give 0x5B.
        v |= nibble << (half == 0 ? 4 : 0);
      }
      out.U8(v);
    }
  }
  // Mask rows, eight pixels to a byte with the leftmost in the top bit. A set bit keeps the
  // background.
  for (uint32_t row = 0; row < h; ++row) {
    const int y = static_cast<int>(h - 1 - row);
    for (uint32_t byte = 0; byte < and_stride; ++byte) {
      uint32_t v = 0;
      for (uint32_t bit = 0; bit < 8; ++bit) {
        const uint32_t x = byte * 8 + bit;
        if (x < w && icon.transparent[static_cast<size_t>(y) * w + x]) v |= 0x80u >> bit;
      }
      out.U8(v);
    }
  }
}

}  // namespace

std::vector<uint8_t> EncodeBmp8(const Image8& image, const Palette& palette,
                                const BmpOptions& options) {
  const uint32_t w = static_cast<uint32_t>(image.width());
  const uint32_t h = static_cast<uint32_t>(image.height());
  const uint32_t stride = Stride(8, w);
  const uint32_t offset = 14 + kInfoHeaderSize + 256 * 4;
  ByteSink out;
  out.U8('B');
  out.U8('M');
  out.U32(offset + stride * h);  // bfSize
  out.U16(0);
  out.U16(0);
  out.U32(offset);  // bfOffBits
  InfoHeader(out, w, h, 8, options.record_size_image ? stride * h : 0, options.clr_used);
  for (const Rgb& c : palette) Quad(out, c);
  for (uint32_t row = 0; row < h; ++row) {
    const int y = static_cast<int>(h - 1 - row);
    // A 450-pixel row has a stride of 452, so its last two bytes are zeros and must not be read
    // from the image.
    for (uint32_t x = 0; x < stride; ++x) out.U8(x < w ? image.at(static_cast<int>(x), y) : 0);
  }
  return std::move(out.bytes());
}

std::vector<uint8_t> EncodeIco(std::span<const IconImage> images) {
  // Bodies are encoded first because the directory needs their lengths.
  std::vector<ByteSink> bodies(images.size());
  for (size_t i = 0; i < images.size(); ++i) IconImageBytes(bodies[i], images[i]);

  ByteSink out;
  out.U16(0);  // reserved
  out.U16(1);  // type: icon
  out.U16(static_cast<uint32_t>(images.size()));
  // Images start right after the directory. With two, the first is at 6 + 32 = 38; a 32 x 32 body
  // takes 40 + 64 + 640 = 744 bytes, which puts the second at 782.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const Image8& img = images[i].colours;
    out.U8(static_cast<uint32_t>(img.width()) & 0xFF);  // 0 would mean 256
    out.U8(static_cast<uint32_t>(img.height()) & 0xFF);
    out.U8(16);  // colour count
    out.U8(0);   // reserved
    out.U16(1);  // planes
    out.U16(4);  // bits per pixel
    const uint32_t size = static_cast<uint32_t>(bodies[i].bytes().size());
    out.U32(size);
    out.U32(offset);
    offset += size;
  }
  for (ByteSink& body : bodies) {
    out.bytes().insert(out.bytes().end(), body.bytes().begin(), body.bytes().end());
  }
  return std::move(out.bytes());
}

bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
               std::string* error) {
  return tools::WriteFile(path, std::as_bytes(bytes), error);
}

}  // namespace wevo::picgen
