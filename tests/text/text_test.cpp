#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "text/text.h"

namespace wevo::text {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kGuard = 0xA5A5A5;

// A width × height canvas inside a larger block: a guard band of `kPad` pixels on every side
// (and in the stride) shows any write outside the buffer that the font was given.
class Canvas {
 public:
  static constexpr int kPad = 8;
  Canvas(int width, int height, std::uint32_t fill = kWhite)
      : width_(width), height_(height), stride_(width + 2 * kPad),
        block_(static_cast<std::size_t>(stride_) * (height + 2 * kPad), kGuard) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) At(x, y) = fill;
    }
  }
  PixelView Buffer() {
    return {&At(0, 0), width_, height_, static_cast<std::ptrdiff_t>(stride_) * 4};
  }
  std::uint32_t& At(int x, int y) {
    return block_[static_cast<std::size_t>(y + kPad) * stride_ + (x + kPad)];
  }
  bool GuardIntact() const {
    for (int y = -kPad; y < height_ + kPad; ++y) {
      for (int x = -kPad; x < width_ + kPad; ++x) {
        const bool inside = x >= 0 && y >= 0 && x < width_ && y < height_;
        const std::uint32_t v = block_[static_cast<std::size_t>(y + kPad) * stride_ + (x + kPad)];
        if (!inside && v != kGuard) return false;
      }
    }
    return true;
  }
  // The smallest rectangle holding every pixel that is not `background`.
  Rect Inked(std::uint32_t background = kWhite) {
    Rect r{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (At(x, y) == background) continue;
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
    }
    return r.Empty() ? Rect{} : r;
  }

 private:
  int width_;
  int height_;
  int stride_;
  std::vector<std::uint32_t> block_;
};

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    font_ = Font::OpenUi(&error).release();
    ASSERT_NE(font_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  static Font* font_;
};
Font* FontTest::font_ = nullptr;

TEST(MnemonicTest, Strip) {
  constexpr auto npos = Mnemonic::npos;
  const struct {
    const char* label;
    const char* text;
    std::size_t index;
    std::size_t length;
    char32_t character;
  } cases[] = {
      {"&Go", "Go", 0, 1, U'G'},
      {"E&xit", "Exit", 1, 1, U'x'},
      {"Free Move", "Free Move", npos, 0, 0},
      {"A&&B", "A&B", npos, 0, 0},
      {"&&G", "&G", npos, 0, 0},
      {"&&&G", "&G", 1, 1, U'G'},
      {"Save&", "Save", npos, 0, 0},     // a trailing marker marks nothing
      {"&a&b", "ab", 0, 1, U'a'},        // only the first one counts
      {"", "", npos, 0, 0},
      {"&\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 0, 2, U'\u00E9'},
      {"x&\xFF", "x\xFF", 1, 1, U'\uFFFD'},  // a bad byte stays one byte
      {"x&\xC3", "x\xC3", 1, 1, U'\uFFFD'},  // truncated sequence at the end
  };
  for (const auto& c : cases) {
    const Mnemonic m = StripMnemonic(c.label);
    EXPECT_EQ(m.text, c.text) << c.label;
    EXPECT_EQ(m.index, c.index) << c.label;
    EXPECT_EQ(m.length, c.length) << c.label;
    EXPECT_EQ(m.character, c.character) << c.label;
  }
}

TEST(FontOpenTest, BadSourcesAreErrorsThatSayWhy) {
  const std::uint8_t text[] = {'n', 'o', ' ', 'f', 'o', 'n', 't'};
  const auto ui = UiFontSource().data;
  const struct {
    FontSource source;
    const char* says;
  } cases[] = {
      {{text, "", 12}, "cannot load the font: its 7 bytes are no font"},
      {{{}, kUiFamily, 12}, "its 0 bytes are no font"},
      {{{}, "", 12}, "no font data or family given"},
      {{ui, kUiFamily, 0}, "font size 0 px is out of range"},
      {{ui, kUiFamily, -3}, "font size -3 px is out of range"},
      {{ui, kUiFamily, kMaxPixelSize + 1}, "px is out of range"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(Font::Open(c.source, &error), nullptr) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(Font::Open(c.source), nullptr) << "without an error sink: " << c.says;
  }
}

TEST_F(FontTest, UiFontIsTheBuiltInDejaVuSansWithSaneMetrics) {
  // A TrueType file ('\0\1\0\0'), not WOFF2, which FreeType opens only with Brotli.
  const auto data = UiFontSource().data;
  ASSERT_GE(data.size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 4),
            (std::vector<std::uint8_t>{0, 1, 0, 0}));
  EXPECT_EQ(font_->family(), "DejaVu Sans");
  EXPECT_EQ(font_->pixel_size(), kUiPixelSize);
  const Metrics& m = font_->metrics();
  EXPECT_GT(m.ascent, 0);
  EXPECT_GT(m.descent, 0);
  EXPECT_GE(m.line_height, m.ascent + m.descent);
  EXPECT_LE(m.ascent + m.descent, 2 * kUiPixelSize);
  EXPECT_GE(m.underline_thickness, 1);
  EXPECT_LE(m.underline_offset + m.underline_thickness, m.descent);
}

// The built-in subset draws the menus' texts exactly as the whole DejaVu Sans that it is cut
// from, at the menus' size and a size either side. (From 14 px on, the whole font's legacy
// kerning table, which the subset leaves out as browsers read GPOS, moves "Fr" and "We" by a
// pixel: FreeType kerns from that table only.)
TEST(FontOpenTest, SubsetDrawsAsTheWholeFont) {
  std::ifstream in(WEVO_WHOLE_FONT, std::ios::binary);
  ASSERT_TRUE(in) << WEVO_WHOLE_FONT;
  const std::vector<std::uint8_t> whole((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 2 * UiFontSource().data.size());
  for (int size = kUiPixelSize - 1; size <= kUiPixelSize + 1; ++size) {
    SCOPED_TRACE(size);
    const auto subset = Font::Open({UiFontSource().data, kUiFamily, size});
    const auto full = Font::Open({whole, kUiFamily, size});
    ASSERT_NE(subset, nullptr);
    ASSERT_NE(full, nullptr);
    for (const char* label : {"&Go", "Free Move", "Against Move", "E&xit", "Wevo \xC3\xA9\xC2\xB2"}) {
      Canvas a(200, 40), b(200, 40);
      EXPECT_EQ(subset->DrawLabel(a.Buffer(), 2, 2, label, kBlack, {0, 0, 200, 40}),
                full->DrawLabel(b.Buffer(), 2, 2, label, kBlack, {0, 0, 200, 40}));
      bool same = true;
      for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) same = same && a.At(x, y) == b.At(x, y);
      }
      EXPECT_TRUE(same) << label;
    }
  }
}

TEST_F(FontTest, Measure) {
  EXPECT_EQ(font_->Measure(""), 0);
  const int go = font_->Measure("Go");
  EXPECT_GT(go, 0);
  EXPECT_GT(font_->Measure("Against Move"), font_->Measure("Free Move") / 2);
  EXPECT_GT(font_->Measure("Go Go"), go);
  // Bad bytes measure as replacement characters and never stop the walk.
  EXPECT_EQ(font_->Measure("\xFF\xFF"), 2 * font_->Measure("\xEF\xBF\xBD"));
  const Span g = font_->Extent("Go", 0, 1);
  const Span o = font_->Extent("Go", 1, 1);
  EXPECT_EQ(g.left, 0);
  EXPECT_GT(g.right, 0);
  EXPECT_EQ(o.right, go);
  EXPECT_LE(g.right, o.left + 1);  // kerning may pull o in by a pixel at most
  EXPECT_EQ(font_->Extent("Go", 7, 3).left, go);  // past the end: empty, at the end
  EXPECT_EQ(font_->Extent("Go", 1, 0).left, o.left);  // empty: where it would start
  EXPECT_EQ(font_->Extent("Go", 1, std::string::npos).right, go);
}

TEST_F(FontTest, DrawsGoInsideItsBoxWithGUnderlined) {
  Canvas c(64, 32);
  const int x = 5;
  const int y = 4;
  const int width = font_->DrawLabel(c.Buffer(), x, y, "&Go", kBlack, {0, 0, 64, 32});
  EXPECT_EQ(width, font_->Measure("Go"));

  const Metrics& m = font_->metrics();
  const Rect inked = c.Inked();
  ASSERT_FALSE(inked.Empty());
  EXPECT_GE(inked.left, x);
  EXPECT_LE(inked.right, x + width + 1);
  EXPECT_GE(inked.top, y);
  EXPECT_LE(inked.bottom, y + m.ascent + m.descent);

  // The underline: solid across G, nothing under o.
  const Rect u = font_->UnderlineRect("&Go");
  const Span g = font_->Extent("Go", 0, 1);
  EXPECT_EQ(u, (Rect{g.left, m.ascent + m.underline_offset, g.right,
                     m.ascent + m.underline_offset + m.underline_thickness}));
  for (int px = x + u.left; px < x + u.right; ++px) {
    EXPECT_EQ(c.At(px, y + u.top), kBlack) << px;
  }
  const Span o = font_->Extent("Go", 1, 1);
  for (int px = x + o.left + 1; px < x + o.right; ++px) {
    EXPECT_EQ(c.At(px, y + u.top), kWhite) << px;
  }
  EXPECT_TRUE(font_->UnderlineRect("Go").Empty());

  // Antialiased: some pixels are neither background nor ink.
  int partial = 0;
  for (int py = inked.top; py < inked.bottom; ++py) {
    for (int px = inked.left; px < inked.right; ++px) {
      const std::uint32_t v = c.At(px, py);
      if (v != kWhite && v != kBlack) ++partial;
    }
  }
  EXPECT_GT(partial, 0);
  EXPECT_TRUE(c.GuardIntact());
}

TEST_F(FontTest, PlainDrawMatchesLabelWithoutUnderline) {
  Canvas a(48, 24), b(48, 24);
  font_->Draw(a.Buffer(), 2, 2, "Go", 0x204080, {0, 0, 48, 24});
  font_->DrawLabel(b.Buffer(), 2, 2, "G&&o", 0x204080, {0, 0, 48, 24});  // "G&o", no underline
  Canvas c(48, 24);
  font_->Draw(c.Buffer(), 2, 2, "G&o", 0x204080, {0, 0, 48, 24});
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 48; ++x) ASSERT_EQ(b.At(x, y), c.At(x, y)) << x << "," << y;
  }
  EXPECT_NE(a.Inked(), c.Inked());
}

TEST_F(FontTest, ClippingAndBufferEdgesAreRespected) {
  Canvas full(40, 20);
  font_->DrawLabel(full.Buffer(), 3, 2, "&Go", kBlack, {0, 0, 40, 20});

  // A clip rectangle: inside it the same pixels as unclipped, outside nothing.
  const Rect clip{6, 5, 12, 30};
  Canvas clipped(40, 20);
  font_->DrawLabel(clipped.Buffer(), 3, 2, "&Go", kBlack, clip);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      ASSERT_EQ(clipped.At(x, y), inside ? full.At(x, y) : kWhite) << x << "," << y;
    }
  }

  // Text hanging over every edge of a small buffer, with a clip larger than the buffer.
  const struct {
    int x, y;
  } positions[] = {{-6, -8}, {4, -8}, {-6, 2}, {2, 2}, {8, 6}, {-100, 0}, {0, 1000},
                   {2147483000, 0}, {-2147483000, -2147483000}};
  for (const auto& p : positions) {
    Canvas small(10, 10);
    font_->DrawLabel(small.Buffer(), p.x, p.y, "&Wg\xC3\xA9", kBlack, {-50, -50, 500, 500});
    EXPECT_TRUE(small.GuardIntact()) << p.x << "," << p.y;
  }
}

TEST_F(FontTest, BottomUpBuffersGetTheSameImage) {
  Canvas top_down(30, 16);
  font_->DrawLabel(top_down.Buffer(), 1, 1, "&Go", kBlack, {0, 0, 30, 16});

  std::vector<std::uint32_t> rows(30 * 16, kWhite);  // row 0 stored last
  const PixelView up{rows.data() + 30 * 15, 30, 16, -30 * 4};
  font_->DrawLabel(up, 1, 1, "&Go", kBlack, {0, 0, 30, 16});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 30; ++x) {
      ASSERT_EQ(rows[static_cast<std::size_t>(15 - y) * 30 + x], top_down.At(x, y));
    }
  }
}

TEST_F(FontTest, MalformedBuffersAreLeftAlone) {
  std::vector<std::uint32_t> px(16, kWhite);
  const PixelView cases[] = {
      {nullptr, 4, 4, 16}, {px.data(), 0, 4, 16}, {px.data(), 4, -1, 16},
      {px.data(), 4, 4, 12}, {px.data(), 4, 4, 17}};
  for (const PixelView& b : cases) {
    EXPECT_EQ(font_->Draw(b, 0, 0, "Go", kBlack, {0, 0, 4, 4}), 0);
    EXPECT_EQ(font_->DrawLabel(b, 0, 0, "&Go", kBlack, {0, 0, 4, 4}), 0);
  }
  EXPECT_EQ(px, std::vector<std::uint32_t>(16, kWhite));
}

TEST_F(FontTest, BlendsByCoverageOverAnyBackground) {
  Canvas dark(30, 16, 0x102030);
  font_->Draw(dark.Buffer(), 1, 1, "Go", 0xF0E0D0, {0, 0, 30, 16});
  // Every channel of every pixel lies between background and ink.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 30; ++x) {
      const std::uint32_t v = dark.At(x, y);
      EXPECT_EQ(v >> 24, 0u);
      EXPECT_GE((v >> 16) & 0xFF, 0x10u);
      EXPECT_LE((v >> 16) & 0xFF, 0xF0u);
      EXPECT_GE(v & 0xFF, 0x30u);
      EXPECT_LE(v & 0xFF, 0xD0u);
    }
  }
  EXPECT_FALSE(dark.Inked(0x102030).Empty());
}

}  // namespace
}  // namespace wevo::text
