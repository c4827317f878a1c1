// picgen OUTDIR: draws the program's four pictures and its icon and writes them into OUTDIR as
// background.bmp, sprite1.bmp, sprite2.bmp, sprite3.bmp and wevo.ico. The output is the same,
// byte for byte, on every run and every machine; the files in res/ are its output.
// picgen --icons OUTDIR SIZE...: the icon at each size as OUTDIR/SIZE.pam (RGB_ALPHA), for the
// desktop's icon themes (packaging/icons.sh).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "dib_writer.h"
#include "palette.h"
#include "pictures.h"

namespace wevo::picgen {
namespace {

// Both ends are included; the set is empty when first is greater than last.
std::set<int> Range(int first, int last) {
  std::set<int> s;
  for (int i = first; i <= last; ++i) s.insert(i);
  return s;
}

std::set<int> Union(std::initializer_list<std::set<int>> parts) {
  std::set<int> s;
  for (const auto& p : parts) s.insert(p.begin(), p.end());
  return s;
}

// The palette indices each picture is meant to use: all of them, and no others.
const std::set<int> kBackgroundIndices = Union({Range(22, 85), {255}});
const std::set<int> kSprite2Indices = Union({{0, 3},
                                             Range(7, 21),
                                             {89, 92},
                                             Range(96, 146),
                                             Range(234, 242),
                                             {244, 247, 248, 251, 254, 255}});
// The key index plus each entry listed in the ramps of PurpleButterfly. A colour added to or
// dropped from a ramp there has to be changed here too.
const std::set<int> kSprite1Indices = Union({{5, 7, 10, 12},
                                             Range(14, 16),
                                             Range(18, 21),
                                             {44},
                                             Range(87, 94),
                                             Range(234, 241),
                                             {243, 247, 248, 251, 253, 254}});
const std::set<int> kSprite3Indices = {1, 254};

// Compares colours, not indices. Of 256 entries, 35 repeat black, one repeats white and one
// repeats the light grey of entry 7, which leaves 219. Cyan may occur just once, at the key index,
// or a drawn pixel could share the transparent colour.
void CheckPalette(const Palette& p) {
  std::set<std::tuple<int, int, int>> distinct;
  int cyan = 0;
  for (const Rgb& c : p) {
    distinct.emplace(c.r, c.g, c.b);
    if (c == Rgb{0, 255, 255}) ++cyan;
  }
  if (distinct.size() != 219 || cyan != 1 || !(p[kKeyIndex] == Rgb{0, 255, 255})) {
    throw std::logic_error("the colour table breaks its rules: " + std::to_string(distinct.size()) +
                           " distinct colours");
  }
}

// The match is exact both ways: a stray index fails, and so does an expected one that no pixel
// uses. The message gives only the set sizes, so two equal numbers mean that the members differ.
void CheckIndices(const std::string& name, const Image8& img, const std::set<int>& expected) {
  std::set<int> used;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) used.insert(img.at(x, y));
  }
  if (used != expected) {
    throw std::logic_error(name + " uses " + std::to_string(used.size()) +
                           " palette indices, not the " + std::to_string(expected.size()) +
                           " it should");
  }
}

// Turns a failed write into an exception, which main reports before it returns 1.
void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (!WriteFile(path, bytes, &error)) throw std::runtime_error(error);
}

void Generate(const std::filesystem::path& out) {
  std::error_code ec;
  // A directory that already exists is no error but makes the call return false, so ec is tested
  // and not the result.
  std::filesystem::create_directories(out, ec);
  if (ec) throw std::runtime_error("cannot create " + out.string() + ": " + ec.message());
  const Palette& palette = SharedPalette();
  CheckPalette(palette);

  struct Picture {
    const char* file;
    Image8 image;
    // A reference, which is sound because the index sets live at namespace scope and outlast the
    // array.
    const std::set<int>& indices;
    BmpOptions options;
  };
  const BmpOptions strip{256, false};
  const Picture pictures[] = {
      {"background.bmp", DrawSky(), kBackgroundIndices, strip},
      {"sprite2.bmp", DrawBlackButterfly(), kSprite2Indices, strip},
      {"sprite1.bmp", DrawPurpleButterfly(), kSprite1Indices, strip},
      // The lattice records its pixel block's size and leaves the colour count to the depth.
      {"sprite3.bmp", DrawLattice(), kSprite3Indices, BmpOptions{0, true}},
  };
  // All four pictures are checked before the first one is written, so a failed check leaves the
  // files in OUTDIR as they were. A write that fails later does not undo the earlier ones.
  for (const Picture& pic : pictures) CheckIndices(pic.file, pic.image, pic.indices);
  for (const Picture& pic : pictures) {
    Write(out / pic.file, EncodeBmp8(pic.image, palette, pic.options));
  }
  Write(out / "wevo.ico", EncodeIco(DrawIcon()));
}

// Writes each icon as a text header followed by raw pixels. Sizes are used as given; main has
// already limited them to 16 to 256.
void GenerateIcons(const std::filesystem::path& out, const std::vector<int>& sizes) {
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) throw std::runtime_error("cannot create " + out.string() + ": " + ec.message());
  for (const int size : sizes) {
    const IconImage icon = DrawIconAt(size);
    const std::string header = "P7\nWIDTH " + std::to_string(size) + "\nHEIGHT " +
                               std::to_string(size) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // Rows go out top-down and without padding, unlike in the BMP and ICO files.
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const Rgb& c = icon.table[icon.colours.at(x, y)];
        // A clear pixel becomes four zero bytes. Opaque black has the same three colour bytes, so
        // only alpha tells the two apart.
        const bool clear = icon.transparent[static_cast<size_t>(y * size + x)];
        bytes.insert(bytes.end(), {clear ? uint8_t{0} : c.r, clear ? uint8_t{0} : c.g,
                                   clear ? uint8_t{0} : c.b, clear ? uint8_t{0} : uint8_t{255}});
      }
    }
    Write(out / (std::to_string(size) + ".pam"), bytes);
  }
}

}  // namespace
}  // namespace wevo::picgen

int main(int argc, char** argv) {
  // Four arguments are the program, the option, OUTDIR and at least one SIZE. With OUTDIR but no
  // SIZE, argc is 3 and the usage text below is printed.
  if (argc >= 4 && std::string(argv[1]) == "--icons") {
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
      // Text without a leading number reads as 0 and is refused by the range check.
      const int size = std::atoi(argv[i]);
      if (size < 16 || size > 256) {
        std::fprintf(stderr, "picgen: icon size %s is not 16 to 256\n", argv[i]);
        return 2;
      }
      // Drawing starts only after the whole list has passed, so one bad size means that no icon is
      // written. Bad arguments return 2, a failed run returns 1.
      sizes.push_back(size);
    }
    try {
      wevo::picgen::GenerateIcons(argv[2], sizes);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "picgen: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: picgen OUTDIR | picgen --icons OUTDIR SIZE...\n");
    return 2;
  }
  try {
    wevo::picgen::Generate(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
