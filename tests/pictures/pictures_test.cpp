// Checks the committed pictures in res/ byte by byte: that the generator still makes exactly
// these files, and that each holds the layout, colour table, palette indices and geometry the
// program relies on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the picture files as raw bytes and compares them with written-out expectations, without
// using any image library. The generator is run into a temporary folder and its output compared
// with the stored files; the remaining tests look only at the stored files, through Bmp for the
// bitmaps and through U16 and U32 for the icon. Bmp turns file offsets into palette indices and
// colours, and the figure helpers build on its Pixel() to measure single frames of a strip.
// Offsets count from the start of the file, so they include the 14-byte file header.
const fs::path kResDir = WEVO_RES_DIR;
const char* const kFiles[] = {"background.bmp", "sprite1.bmp", "sprite2.bmp", "sprite3.bmp",
                              "wevo.ico"};
// The palette index that stands for "no figure here": the helpers below treat every other index as
// part of the drawing. Its colour in the table is (0, 255, 255).
constexpr int kKey = 254;
// Frames are square and lie side by side, so a strip 450 pixels wide holds 450 / 50 = 9 of them,
// and frame f starts at x = 50 * f.
constexpr int kFrame = 50;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they rely on the content.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Low byte first, as BMP and ICO files store numbers: 0x36, 0x04 gives 0x36 + 0x400 = 1078. at()
// throws when the field runs past the end of the data.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) {
  return b.at(at) | (static_cast<uint32_t>(b.at(at + 1)) << 8);
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}

// The defaulted comparison also supplies ==, and orders by r, then g, then b, which std::set<Rgb>
// needs.
struct Rgb {
  int r, g, b;
  auto operator<=>(const Rgb&) const = default;
};

// An 8-bit BMP file, read field by field.
class Bmp {
 public:
  explicit Bmp(const std::string& name) : bytes_(ReadAll(kResDir / name)) {}
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint32_t Field16(size_t at) const { return U16(bytes_, at); }
  uint32_t Field32(size_t at) const { return U32(bytes_, at); }
  int width() const { return static_cast<int>(Field32(18)); }
  int height() const { return static_cast<int>(Field32(22)); }
  // Rows are padded to a multiple of four bytes. For 450 pixels: (3600 + 31) / 32 = 113, times 4
  // is 452, so two bytes of padding; 320 and 164 are multiples already and get none.
  int stride() const { return (8 * width() + 31) / 32 * 4; }
  Rgb Colour(int i) const {
    // The table starts after the two headers, 14 + 40 = 54 bytes, with four bytes per entry in the
    // order blue, green, red, reserved. Entry 22 starts at 54 + 88 = 142, so its red is at byte
    // 144.
    const size_t at = 54 + 4 * static_cast<size_t>(i);
    return {bytes_.at(at + 2), bytes_.at(at + 1), bytes_.at(at)};
  }
  // Row y counted from the top.
  int Pixel(int x, int y) const {
    // Pixels start at 54 + 256 * 4 = 1078, and the bottom row is stored first. In the 164-pixel
    // lattice the top left pixel is therefore at 1078 + 163 * 164 = 27810. Keep x below width(): a
    // larger x reads padding or the next stored row without an error.
    return bytes_.at(1078 + static_cast<size_t>(height() - 1 - y) * stride() + x);
  }
  std::set<int> Indices() const {
    std::set<int> used;
    for (int y = 0; y < height(); ++y) {
      // Stops at width(), not stride(), so that the zero bytes of the padding do not add index 0
      // to the set.
      for (int x = 0; x < width(); ++x) used.insert(Pixel(x, y));
    }
    return used;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Both ends are included, and a first above last gives an empty set.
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

// ---------------------------------------------------------------------------------------------
// The generator

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "picgen-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, hence the writable buffer. When it
    // fails path_ stays empty, which the tests assert against before using the folder.
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, since an exception must
    // not leave a destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The command goes through the shell and `args` is inserted as it stands, so callers put their own
// quotes around paths. Error output is dropped because one test provokes errors on purpose.
int RunPicgen(const std::string& args) {
  const std::string command = std::string("'") + WEVO_PICGEN_PATH + "' " + args + " 2>/dev/null";
  const int status = std::system(command.c_str());
  // system() returns a wait status, not the exit code. The -1 cannot be mistaken for a code of the
  // generator, as those are never negative.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PicgenTest, RegeneratesTheCommittedFilesByteForByte) {
  TempDir out;
  ASSERT_FALSE(out.path().empty());
  // The "res" folder does not exist yet, so the generator also has to create it.
  ASSERT_EQ(RunPicgen("'" + (out.path() / "res").string() + "'"), 0);
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> made = ReadAll(out.path() / "res" / name);
    const std::vector<uint8_t> committed = ReadAll(kResDir / name);
    // Without this, a file absent on both sides would read as two empty vectors and pass as equal.
    ASSERT_FALSE(committed.empty());
    // Fatal because the loop below is bounded by made.size() alone and indexes both vectors.
    ASSERT_EQ(made.size(), committed.size());
    size_t first = 0;
    while (first < made.size() && made[first] == committed[first]) ++first;
    EXPECT_EQ(first, made.size()) << "first differing byte at offset " << first;
  }
}

TEST(PicgenTest, ReportsBadUsageAndUnwritableOutput) {
  EXPECT_EQ(RunPicgen(""), 2);
  TempDir out;
  ASSERT_FALSE(out.path().empty());
  const fs::path file = out.path() / "not-a-folder";
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before the generator meets it where it needs a folder.
  std::ofstream(file) << "x";
  EXPECT_EQ(RunPicgen("'" + file.string() + "'"), 1);
}

// ---------------------------------------------------------------------------------------------
// Headers and layout

struct Layout {
  const char* name;
  const char* file;
  int width, height;
  uint32_t clr_used, size_image;
  int stride;
  size_t resource_size;
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a parameter
// instead of its raw bytes, so it has to stay in the namespace of Layout.
void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.file; }

class LayoutTest : public testing::TestWithParam<Layout> {};

TEST_P(LayoutTest, HeadersMatchTheResourceTable) {
  const Layout& want = GetParam();
  const Bmp bmp(want.file);
  const auto& b = bmp.bytes();
  // Covers both headers and the whole table, so the unchecked b[0] and b[1] and the field reads
  // below stay within the data.
  ASSERT_GE(b.size(), 1078u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(bmp.Field32(2), b.size());  // bfSize
  EXPECT_EQ(bmp.Field16(6), 0u);
  EXPECT_EQ(bmp.Field16(8), 0u);
  EXPECT_EQ(bmp.Field32(10), 1078u);  // bfOffBits
  EXPECT_EQ(bmp.Field32(14), 40u);    // biSize
  EXPECT_EQ(bmp.width(), want.width);
  EXPECT_EQ(bmp.height(), want.height);
  EXPECT_EQ(bmp.Field16(26), 1u);  // biPlanes
  EXPECT_EQ(bmp.Field16(28), 8u);  // biBitCount
  EXPECT_EQ(bmp.Field32(30), 0u);  // biCompression
  EXPECT_EQ(bmp.Field32(34), want.size_image);
  EXPECT_EQ(bmp.Field32(38), 0u);  // biXPelsPerMeter
  EXPECT_EQ(bmp.Field32(42), 0u);  // biYPelsPerMeter
  EXPECT_EQ(bmp.Field32(46), want.clr_used);
  EXPECT_EQ(bmp.Field32(50), 0u);  // biClrImportant
  EXPECT_EQ(bmp.stride(), want.stride);
  // The resource is the file without its 14-byte header: info header, table, pixel rows.
  EXPECT_EQ(b.size() - 14, want.resource_size);
  // Ties the parts together so that nothing follows the last row. For the background: 1078 + 320 *
  // 320 = 103478, and less 14 that is the 103464 of the table.
  EXPECT_EQ(b.size(), 1078u + static_cast<size_t>(want.height) * want.stride);
}

TEST_P(LayoutTest, RowPaddingIsZero) {
  const Layout& want = GetParam();
  const Bmp bmp(want.file);
  for (int row = 0; row < want.height; ++row) {
    // Only the two strips have padding, bytes 450 and 451 of each row; for the other pictures the
    // width equals the stride and the loop does nothing.
    for (int x = want.width; x < want.stride; ++x) {
      ASSERT_EQ(bmp.bytes().at(1078 + static_cast<size_t>(row) * want.stride + x), 0)
          << "row " << row << " byte " << x;
    }
  }
}

// The last argument names each case. GoogleTest allows only letters, digits and underscores there,
// which is why Layout has a name besides the file name with its dot.
INSTANTIATE_TEST_SUITE_P(
    Pictures, LayoutTest,
    testing::Values(Layout{"Background", "background.bmp", 320, 320, 256, 0, 320, 103464},
                    Layout{"Sprite2", "sprite2.bmp", 450, 50, 256, 0, 452, 23664},
                    Layout{"Sprite1", "sprite1.bmp", 450, 50, 256, 0, 452, 23664},
                    Layout{"Sprite3", "sprite3.bmp", 164, 164, 0, 26896, 164, 27960}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The shared colour table

TEST(ColourTableTest, IsTheSameInAllFourPictures) {
  const Bmp first("background.bmp");
  for (const char* name : {"sprite1.bmp", "sprite2.bmp", "sprite3.bmp"}) {
    const Bmp other(name);
    // Bytes 54 to 1077 are the complete table, 256 entries of four bytes. Because it is the same
    // everywhere, the next test needs to look at one picture only.
    EXPECT_TRUE(std::equal(first.bytes().begin() + 54, first.bytes().begin() + 1078,
                           other.bytes().begin() + 54))
        << name;
  }
}

TEST(ColourTableTest, FollowsTheTableRules) {
  const Bmp bmp("background.bmp");
  // The twenty static colours of the Windows palette, ten at each end of the table.
  const std::vector<std::pair<int, Rgb>> statics = {
      {0, {0, 0, 0}},         {1, {128, 0, 0}},     {2, {0, 128, 0}},       {3, {128, 128, 0}},
      {4, {0, 0, 128}},       {5, {128, 0, 128}},   {6, {0, 128, 128}},     {7, {192, 192, 192}},
      {8, {192, 220, 192}},   {9, {166, 202, 240}}, {246, {255, 251, 240}}, {247, {160, 160, 164}},
      {248, {128, 128, 128}}, {249, {255, 0, 0}},   {250, {0, 255, 0}},     {251, {255, 255, 0}},
      {252, {0, 0, 255}},     {253, {255, 0, 255}}, {254, {0, 255, 255}},   {255, {255, 255, 255}}};
  for (const auto& [i, c] : statics) EXPECT_EQ(bmp.Colour(i), c) << "entry " << i;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(bmp.bytes()[54 + 4 * i + 3], 0) << "reserved " << i;

  // Two ramps of twelve greys, rising.
  for (const auto& [first, low, high] : {std::tuple{10, 4, 85}, std::tuple{234, 95, 248}}) {
    // Twelve entries run from first to first + 11, so the ramps are 10 to 21 and 234 to 245, the
    // second ending just before the static colours at 246.
    EXPECT_EQ(bmp.Colour(first), (Rgb{low, low, low}));
    EXPECT_EQ(bmp.Colour(first + 11), (Rgb{high, high, high}));
    for (int i = first; i < first + 12; ++i) {
      const Rgb c = bmp.Colour(i);
      EXPECT_TRUE(c.r == c.g && c.g == c.b) << "entry " << i;
      // The first entry of a ramp has no predecessor in it: entry 9, for instance, is a static
      // colour and not a grey.
      if (i > first) {
        EXPECT_GT(c.r, bmp.Colour(i - 1).r) << "entry " << i;
      }
    }
  }
  // Sky blues and near-whites: blue leads, red trails.
  EXPECT_EQ(bmp.Colour(22), (Rgb{123, 173, 214}));
  for (int i = 22; i <= 85; ++i) {
    const Rgb c = bmp.Colour(i);
    EXPECT_TRUE(c.b >= c.g && c.g >= c.r && c.r >= 123) << "entry " << i;
  }
  EXPECT_EQ(bmp.Colour(86), (Rgb{255, 255, 255}));
  for (int i = 199; i <= 233; ++i) EXPECT_EQ(bmp.Colour(i), (Rgb{0, 0, 0})) << "entry " << i;

  std::set<Rgb> distinct;
  int cyan = 0;
  for (int i = 0; i < 256; ++i) {
    distinct.insert(bmp.Colour(i));
    if (bmp.Colour(i) == Rgb{0, 255, 255}) ++cyan;
  }
  // The 35 black entries from 199 to 233 repeat entry 0, and 86 repeats the white of 255, which
  // leaves 256 - 36 = 220; one further colour occurs twice.
  EXPECT_EQ(distinct.size(), 219u);
  // Only the key entry 254 has this colour, so matching by colour and matching by index pick out
  // the same pixels.
  EXPECT_EQ(cyan, 1);
}

// ---------------------------------------------------------------------------------------------
// Palette indices

TEST(IndicesTest, EachPictureUsesExactlyItsIndices) {
  const std::set<int> background = Union({Range(22, 85), {255}});
  // A plain brace lists single indices and Range() a run: {0, 3} is just 0 and 3, without 1 and 2.
  // The sets are compared for equality below, so an index no longer used fails as much as a new
  // one.
  const std::set<int> sprite2 = Union({{0, 3},
                                       Range(7, 21),
                                       {89, 92},
                                       Range(96, 146),
                                       Range(234, 242),
                                       {244, 247, 248, 251, 254, 255}});
  const std::set<int> sprite1 = Union({{5, 7, 10, 12},
                                       Range(14, 16),
                                       Range(18, 21),
                                       {44},
                                       Range(87, 94),
                                       Range(234, 241),
                                       {243, 247, 248, 251, 253, 254}});
  const std::set<int> sprite3 = {1, 254};
  EXPECT_EQ(Bmp("background.bmp").Indices(), background);
  EXPECT_EQ(Bmp("sprite2.bmp").Indices(), sprite2);
  EXPECT_EQ(Bmp("sprite1.bmp").Indices(), sprite1);
  EXPECT_EQ(Bmp("sprite3.bmp").Indices(), sprite3);
}

// ---------------------------------------------------------------------------------------------
// The lattice

TEST(LatticeTest, BarsAndHolesLieOnTheTwentyPixelPitch) {
  const Bmp bmp("sprite3.bmp");
  int bars = 0;
  int holes = 0;
  for (int y = 0; y < 164; ++y) {
    for (int x = 0; x < 164; ++x) {
      // Bars are four pixels wide and start at every multiple of 20. As 164 = 8 * 20 + 4, the
      // picture ends on a bar on all sides.
      const bool bar = x % 20 < 4 || y % 20 < 4;
      ASSERT_EQ(bmp.Pixel(x, y), bar ? 1 : kKey) << x << "," << y;
      ++(bar ? bars : holes);
    }
  }
  // There are 8 * 8 holes of 16 * 16 pixels, which is 16384; the bars are the rest of 164 * 164 =
  // 26896.
  EXPECT_EQ(bars, 10512);
  EXPECT_EQ(holes, 16384);
}

// ---------------------------------------------------------------------------------------------
// The butterflies

struct Box {
  // Starts inside out, so the first figure pixel sets all four sides. A frame of key pixels only
  // leaves it that way, with left 50 and right -1.
  int left = kFrame, top = kFrame, right = -1, bottom = -1;  // inclusive
};

Box FigureBox(const Bmp& strip, int frame) {
  Box box;
  for (int y = 0; y < kFrame; ++y) {
    for (int x = 0; x < kFrame; ++x) {
      if (strip.Pixel(frame * kFrame + x, y) == kKey) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Compares palette indices, not colours, and returns the number of differing positions, from 0 to
// 2500.
int FrameDifference(const Bmp& strip, int a, int b) {
  int differ = 0;
  for (int y = 0; y < kFrame; ++y) {
    for (int x = 0; x < kFrame; ++x) {
      differ += strip.Pixel(a * kFrame + x, y) != strip.Pixel(b * kFrame + x, y);
    }
  }
  return differ;
}

// Key pixels of a frame that no path of key pixels joins to the frame's border.
int EnclosedKeyPixels(const Bmp& strip, int frame, bool diagonal) {
  std::array<bool, kFrame * kFrame> reached{};
  std::vector<std::pair<int, int>> stack;
  auto visit = [&](int x, int y) {
    // The bounds test comes first because it protects the index into `reached` and keeps the fill
    // from running into the neighbouring frame of the strip.
    if (x < 0 || y < 0 || x >= kFrame || y >= kFrame) return;
    if (reached[y * kFrame + x] || strip.Pixel(frame * kFrame + x, y) != kKey) return;
    // Marked when pushed, not when popped, so a pixel enters the stack at most once and the loop
    // ends.
    reached[y * kFrame + x] = true;
    stack.emplace_back(x, y);
  };
  for (int i = 0; i < kFrame; ++i) {
    visit(i, 0);
    visit(i, kFrame - 1);
    visit(0, i);
    visit(kFrame - 1, i);
  }
  while (!stack.empty()) {
    // A copy, not a reference, since pop_back() destroys the element.
    const auto [x, y] = stack.back();
    stack.pop_back();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        // Without `diagonal` this admits the four straight neighbours and the pixel itself, which
        // visit() rejects as already reached.
        if (diagonal || dx == 0 || dy == 0) visit(x + dx, y + dy);
      }
    }
  }
  int enclosed = 0;
  for (int y = 0; y < kFrame; ++y) {
    for (int x = 0; x < kFrame; ++x) {
      enclosed += strip.Pixel(frame * kFrame + x, y) == kKey && !reached[y * kFrame + x];
    }
  }
  return enclosed;
}

struct Strip {
  const char* name;
  const char* file;
  std::array<int, 9> widths;
};

void PrintTo(const Strip& strip, std::ostream* os) { *os << strip.file; }

class ButterflyTest : public testing::TestWithParam<Strip> {};

TEST_P(ButterflyTest, FiguresAreCentredWithTheirWingWidthsInsideRowsFourToFortyFour) {
  const Bmp strip(GetParam().file);
  for (int f = 0; f < 9; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const int width = GetParam().widths[static_cast<size_t>(f)];
    const Box box = FigureBox(strip, f);
    // A width of 44 leaves (50 - 44) / 2 = 3 key columns on each side, so the box runs from 3 to
    // 46. The listed widths are all even, which makes both margins equal.
    EXPECT_EQ(box.left, (kFrame - width) / 2);
    EXPECT_EQ(box.right, (kFrame - width) / 2 + width - 1);
    EXPECT_GE(box.top, 4);
    EXPECT_LE(box.bottom, 44);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strips, ButterflyTest,
    testing::Values(Strip{"Purple", "sprite1.bmp", {50, 44, 38, 30, 16, 30, 38, 44, 50}},
                    Strip{"Black", "sprite2.bmp", {50, 44, 38, 32, 20, 32, 38, 44, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ButterflyFramesTest, PurpleFramesMirrorInTime) {
  const Bmp strip("sprite1.bmp");
  // Pairs frame 0 with 8, 1 with 7, 2 with 6 and 3 with 5; frame 4 is the middle and would only be
  // compared with itself.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(FrameDifference(strip, i, 8 - i), 0) << "frame " << i;
}

TEST(ButterflyFramesTest, BlackFramesMirrorInTimeUpToAFewPixels) {
  const Bmp strip("sprite2.bmp");
  int total = 0;
  for (int i = 0; i < 4; ++i) {
    const int differ = FrameDifference(strip, i, 8 - i);
    EXPECT_LE(differ, 10) << "frame " << i;
    total += differ;
  }
  // At least one pair must differ, so a strip made exactly symmetrical would fail here.
  EXPECT_GT(total, 0);
}

TEST(ButterflyFramesTest, BlackButterflyEnclosesTwentyKeyPixels) {
  const Bmp strip("sprite2.bmp");
  for (const bool diagonal : {false, true}) {
    int enclosed = 0;
    for (int f = 0; f < 9; ++f) enclosed += EnclosedKeyPixels(strip, f, diagonal);
    // The same total both ways means that no enclosed pixel touches the outer ground even across a
    // corner.
    EXPECT_EQ(enclosed, 20) << (diagonal ? "8-connected" : "4-connected");
  }
}

// ---------------------------------------------------------------------------------------------
// The icon

TEST(IconTest, HoldsA32And16PixelImageOfSixteenColours) {
  const std::vector<uint8_t> ico = ReadAll(kResDir / "wevo.ico");
  ASSERT_GE(ico.size(), 6u + 2 * 16);
  EXPECT_EQ(U16(ico, 0), 0u);
  EXPECT_EQ(U16(ico, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(U16(ico, 4), 2u);
  // The images must follow the directory without gaps: the first starts at 6 + 32 = 38, and each
  // length checked below is added for the next.
  size_t expected_offset = 6 + 2 * 16;
  const int sizes[] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    const size_t entry = 6 + 16 * static_cast<size_t>(i);
    const int size = sizes[i];
    EXPECT_EQ(ico[entry], size);
    EXPECT_EQ(ico[entry + 1], size);
    EXPECT_EQ(ico[entry + 2], 16);  // colours
    EXPECT_EQ(ico[entry + 3], 0);
    EXPECT_EQ(U16(ico, entry + 4), 1u);  // planes
    EXPECT_EQ(U16(ico, entry + 6), 4u);  // bits per pixel
    const uint32_t length = U32(ico, entry + 8);
    const uint32_t offset = U32(ico, entry + 12);
    ASSERT_EQ(offset, expected_offset);
    const size_t xor_stride = (4 * size + 31) / 32 * 4;
    const size_t and_stride = (size + 31) / 32 * 4;
    // Header, sixteen colours of four bytes, then the colour and mask rows. For 32 pixels: 40 + 64
    // + 32 * (16 + 4) = 744; for 16 pixels: 40 + 64 + 16 * (8 + 4) = 296.
    ASSERT_EQ(length, 40 + 16 * 4 + size * (xor_stride + and_stride));
    // Keeps the plain [] reads of the pixel loop within the file.
    ASSERT_LE(offset + length, ico.size());
    EXPECT_EQ(U32(ico, offset), 40u);
    EXPECT_EQ(static_cast<int>(U32(ico, offset + 4)), size);
    EXPECT_EQ(static_cast<int>(U32(ico, offset + 8)), 2 * size);  // colour and mask rows
    EXPECT_EQ(U16(ico, offset + 12), 1u);
    EXPECT_EQ(U16(ico, offset + 14), 4u);
    EXPECT_EQ(U32(ico, offset + 16), 0u);

    // A figure on a clear ground: both kinds of pixel present, and clear pixels carry colour
    // index 0 so that the mask alone decides what shows.
    const size_t colours = offset + 40 + 64;
    const size_t mask = colours + size * xor_stride;
    int clear = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
        // Rows are taken in stored order here and in the colour data, so y means the same row in
        // both.
        const bool is_clear = (ico[mask + y * and_stride + x / 8] >> (7 - x % 8)) & 1;
        // Two pixels share a byte, the left one in the high half: x = 4 and x = 5 are both in byte
        // 2, shifted by 4 and by 0.
        const int index = (ico[colours + y * xor_stride + x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        clear += is_clear;
        if (is_clear) {
          EXPECT_EQ(index, 0) << x << "," << y;
        }
      }
    }
    EXPECT_GT(clear, 0);
    // Less than three quarters may be clear: under 768 of 1024 pixels in the large image and under
    // 192 of 256 in the small one.
    EXPECT_LT(clear, size * size / 2 + size * size / 4);
    expected_offset += length;
  }
  // 38 + 744 + 296 = 1078 bytes, with nothing after the second image.
  EXPECT_EQ(expected_offset, ico.size());
}

}  // namespace
