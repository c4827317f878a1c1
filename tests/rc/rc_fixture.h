// A scratch folder for scripts, pictures and icons, and helpers to compile from it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script.h"

namespace wevo::rc::testing {

using ByteVector = std::vector<std::uint8_t>;

// Low byte first, so 0x0411 is stored as 11 04. Bits above the sixteenth are dropped.
inline void PutU16(ByteVector& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(ByteVector& b, std::uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}
// Reads through at(), so a resource that is too short throws std::out_of_range instead of
// returning stray memory.
inline std::uint16_t GetU16(const ByteVector& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
inline std::uint32_t GetU32(const ByteVector& b, std::size_t at) {
  return GetU16(b, at) | (static_cast<std::uint32_t>(GetU16(b, at + 2)) << 16);
}

// An 8-bit BMP file of the given size with a 256-entry colour table.
inline ByteVector MakeBmp(int width, int height) {
  // Rows are padded to a multiple of four bytes: a width of 5 gives (40 + 31) / 32 * 4 = 8.
  int stride = ((8 * width + 31) / 32) * 4;
  ByteVector b{'B', 'M'};
  // File header, info header and 256 colours of four bytes put the pixels at 1078.
  std::uint32_t off = 14 + 40 + 1024;
  PutU32(b, off + static_cast<std::uint32_t>(stride * height));
  PutU32(b, 0);
  PutU32(b, off);
  PutU32(b, 40);
  PutU32(b, static_cast<std::uint32_t>(width));
  PutU32(b, static_cast<std::uint32_t>(height));
  PutU16(b, 1);
  PutU16(b, 8);
  // The last six header fields are zero except the fifth, the number of colours used.
  for (int i = 0; i < 6; ++i) PutU32(b, i == 4 ? 256 : 0);
  for (int i = 0; i < 256; ++i) PutU32(b, static_cast<std::uint32_t>(i * 0x010203));
  for (int i = 0; i < stride * height; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  return b;
}

// One image of an icon file: a 4-bit DIB header followed by filler bytes.
struct IcoImage {
  std::uint8_t width;
  std::uint8_t height;
  bool directory_has_depth;  // false: planes and bit count left 0 in the directory
  // Counts the whole image including the 16 header bytes IcoImageBytes writes, so it must be at
  // least 16 to match the data.
  std::size_t size;
};

inline ByteVector IcoImageBytes(const IcoImage& image, std::uint8_t seed) {
  ByteVector b;
  PutU32(b, 40);
  PutU32(b, image.width);
  // An icon's DIB header gives twice the visible height, because it covers the colour rows and the
  // mask rows.
  PutU32(b, image.height * 2u);
  PutU16(b, 1);
  PutU16(b, 4);
  while (b.size() < image.size) b.push_back(static_cast<std::uint8_t>(seed + b.size()));
  return b;
}

inline ByteVector MakeIco(const std::vector<IcoImage>& images) {
  ByteVector b;
  PutU16(b, 0);
  PutU16(b, 1);
  PutU16(b, static_cast<unsigned>(images.size()));
  // Image data starts after the six-byte header and one 16-byte entry per image, so at 38 for two
  // images.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const IcoImage& image : images) {
    b.push_back(image.width);
    b.push_back(image.height);
    b.push_back(16);
    b.push_back(0);
    PutU16(b, image.directory_has_depth ? 1 : 0);
    PutU16(b, image.directory_has_depth ? 4 : 0);
    PutU32(b, static_cast<std::uint32_t>(image.size));
    PutU32(b, offset);
    offset += static_cast<std::uint32_t>(image.size);
  }
  std::uint8_t seed = 0;
  // Must go in the same order as the directory, whose offsets are already fixed. The seed is the
  // image's index, which lets a test rebuild the expected bytes with IcoImageBytes.
  for (const IcoImage& image : images) {
    ByteVector data = IcoImageBytes(image, seed++);
    b.insert(b.end(), data.begin(), data.end());
  }
  return b;
}

class RcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "wevo-rc-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern then holds the
    // real folder name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Write(const std::string& name, const std::string& text) {
    std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path Write(const std::string& name, const ByteVector& bytes) {
    return Write(name, std::string(bytes.begin(), bytes.end()));
  }

  CompiledScript Compile(const std::string& script,
                         const std::vector<std::filesystem::path>& include_dirs = {}) {
    // Each call replaces test.rc; files the script refers to must be written beforehand.
    return CompileScript(Write("test.rc", script), include_dirs);
  }

  std::filesystem::path dir_;
};

// The resource of a type and an integer id or a name; fails the test when absent.
inline const Resource* FindIn(const CompiledScript& compiled, std::uint16_t type, std::uint16_t id,
                              const std::string& name = {}) {
  for (const Resource& r : compiled.resources) {
    // Both parts must match: a named resource is looked up with id 0, and a numbered one with an
    // empty name. The pointer leads into compiled and must not outlive it.
    if (r.type.id == type && r.name.id == id && r.name.name == name) return &r;
  }
  ADD_FAILURE() << "no resource of type " << type << " named "
                << (name.empty() ? std::to_string(id) : name);
  // The failure above does not stop the caller, which therefore has to check for null before using
  // the result.
  return nullptr;
}

}  // namespace wevo::rc::testing
