/*
 * Builds the benchmarks' picture set in memory and serves it as a resource table. LoadPictures
 * tries the BMP files first; unless the whole set is found it generates every picture, so the two
 * sources are never mixed. One static map owns the packed DIBs, and the resource entries hold bare
 * pointers into it. LoadPictures must therefore run before a picture is looked up, and a second
 * run can invalidate pointers and references taken earlier.
 */
#include "pictures.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>

#include "kernel/kernel.h"

namespace wevo::bench {
namespace {

std::map<unsigned, std::vector<std::uint8_t>>& Store() {
  static std::map<unsigned, std::vector<std::uint8_t>> store;
  return store;
}

std::vector<kernel::ResourceEntry>& Entries() {
  static std::vector<kernel::ResourceEntry> entries;
  return entries;
}

struct Header {
  std::int32_t width;
  std::int32_t height;
  std::uint16_t bits;
};

// Reads fixed offsets of the info header, so dib must hold at least 16 bytes; LoadFiles checks the
// length first.
Header ReadHeader(const std::vector<std::uint8_t>& dib) {
  Header h{};
  std::memcpy(&h.width, dib.data() + 4, 4);
  std::memcpy(&h.height, dib.data() + 8, 4);
  std::memcpy(&h.bits, dib.data() + 14, 2);
  return h;
}

// The shared table: the static colours at both ends with cyan at 254, greys, sky blues.
std::vector<std::uint8_t> SyntheticTable() {
  std::vector<std::uint8_t> t(1024);
  auto set = [&](int i, int r, int g, int b) {
    t[4 * i] = static_cast<std::uint8_t>(b);
    t[4 * i + 1] = static_cast<std::uint8_t>(g);
    t[4 * i + 2] = static_cast<std::uint8_t>(r);
  };
  // Blue runs from 1 to 254, so no generated entry can equal the cyan key, whose blue is 255.
  for (int i = 0; i < 256; ++i) set(i, (i * 37) % 256, (i * 91) % 256, 1 + (i * 53) % 254);
  set(0, 0, 0, 0);
  set(1, 128, 0, 0);
  set(254, 0, 255, 255);
  set(255, 255, 255, 255);
  return t;
}

std::vector<std::uint8_t> SyntheticDib(int width, int height, auto pixel) {
  std::vector<std::uint8_t> dib(40);
  const std::uint32_t size = 40, used = 256;
  const std::uint16_t planes = 1, bits = 8;
  std::memcpy(dib.data(), &size, 4);
  std::memcpy(dib.data() + 4, &width, 4);
  std::memcpy(dib.data() + 8, &height, 4);
  std::memcpy(dib.data() + 12, &planes, 2);
  std::memcpy(dib.data() + 14, &bits, 2);
  std::memcpy(dib.data() + 32, &used, 4);
  const std::vector<std::uint8_t> table = SyntheticTable();
  dib.insert(dib.end(), table.begin(), table.end());
  // Rows are padded to a multiple of four bytes: a width of 450 gives 453 / 4 * 4 = 452.
  const int stride = (width + 3) / 4 * 4;
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < stride; ++x)
      dib.push_back(x < width ? static_cast<std::uint8_t>(pixel(x, height - 1 - row)) : 0);
  return dib;
}

// A butterfly strip: 9 frames of 50 × 50, the figure centred within rows 4 to 44 and
// `widths[frame]` columns wide, the rest the key.
std::vector<std::uint8_t> SyntheticButterfly(int seed, const int (&widths)[5]) {
  return SyntheticDib(450, 50, [&](int x, int y) {
    const int frame = x / 50, fx = x % 50;
    // The widths run back after the middle frame: frames 5 to 8 reuse those of frames 3 to 0.
    const int w = widths[frame < 5 ? frame : 8 - frame];
    if (y < 4 || y > 44 || fx < 25 - w / 2 || fx >= 25 + w / 2) return 254;
    // Gives indices 87 to 186, which never collide with the key index 254.
    return 87 + (seed * 31 + fx * 7 + y * 3) % 100;
  });
}

void Synthesize() {
  auto& s = Store();
  s[kBackground] = SyntheticDib(320, 320, [](int x, int y) { return 22 + (x / 5 + y / 7) % 64; });
  s[kSprite1] = SyntheticButterfly(1, {50, 44, 38, 30, 16});
  s[kSprite2] = SyntheticButterfly(2, {50, 44, 38, 32, 20});
  s[kSprite3] = SyntheticDib(164, 164, [](int x, int y) {
    // Bars 4 pixels wide every 20, the rest key; as 164 = 8 * 20 + 4, a bar closes each edge.
    return (x % 20 < 4 || y % 20 < 4) ? 1 : 254;
  });
}

bool LoadFiles(const std::string& res_dir) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(res_dir, ec))
    if (e.path().extension() == ".bmp") files.push_back(e.path());
  // Directory order is unspecified; sorting makes it repeatable which of the two strips becomes
  // kSprite1.
  std::sort(files.begin(), files.end());
  std::map<unsigned, std::vector<std::uint8_t>> found;
  std::vector<std::vector<std::uint8_t>> strips;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // 14 bytes of file header, dropped below to leave a packed DIB, and 40 of info header.
    if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') continue;
    std::vector<std::uint8_t> dib(bytes.begin() + 14, bytes.end());
    const Header h = ReadHeader(dib);
    if (h.bits != 8) continue;
    if (h.width == 320 && h.height == 320) found[kBackground] = dib;
    if (h.width == 164 && h.height == 164) found[kSprite3] = dib;
    if (h.width == 450 && h.height == 50) strips.push_back(dib);
  }
  if (strips.size() != 2 || found.size() != 2) return false;
  found[kSprite1] = strips[0];
  found[kSprite2] = strips[1];
  // The store is replaced only once the set is complete, so a failed load leaves nothing half
  // filled.
  Store() = std::move(found);
  return true;
}

}  // namespace

std::string LoadPictures(const std::string& res_dir) {
  std::string used = "the pictures in " + res_dir;
  if (!LoadFiles(res_dir)) {
    Synthesize();
    used = "synthetic pictures of the program's sizes";
  }
  Entries().clear();
  // The entries point at the map's own bytes, not at copies; they hold as long as the store is not
  // refilled.
  for (const auto& [id, dib] : Store())
    Entries().push_back(kernel::ResourceEntry{2, nullptr, static_cast<std::uint16_t>(id), nullptr,
                                              0x0411, dib.data(),
                                              static_cast<std::uint32_t>(dib.size())});
  return used;
}

// An id that is not in the store throws std::out_of_range.
const std::vector<std::uint8_t>& PackedDib(unsigned id) { return Store().at(id); }

}  // namespace wevo::bench

namespace wevo::kernel {
std::span<const ResourceEntry> ModuleResourceTable() { return wevo::bench::Entries(); }
}  // namespace wevo::kernel
