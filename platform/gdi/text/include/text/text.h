// Text for the user interface, drawn antialiased into our own 32-bit pixel buffers: the glyphs
// come from FreeType on the desktop and from the canvas in the browser, and the same text gives
// the same pixels whichever display shows them.
//
// All calls happen on the one user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "base/pixels.h"

namespace wevo::text {

// The user interface's font: DejaVu Sans at a menu-like size.
inline constexpr char kUiFamily[] = "DejaVu Sans";
inline constexpr int kUiPixelSize = 12;

// Pixel sizes a font may be opened at.
inline constexpr int kMinPixelSize = 1;
inline constexpr int kMaxPixelSize = 512;

// Vertical metrics in whole pixels: a line is ascent + descent tall, baseline ascent below
// its top; line_height is the distance between baselines of successive lines.
struct Metrics {
  int ascent = 0;
  int descent = 0;
  int line_height = 0;
  int underline_offset = 0;     // below the baseline, to the underline's top row
  int underline_thickness = 1;  // rows
};

// A label with mnemonic markers: "&Go" is "Go" with the G underlined, "&&" a literal '&'.
// The first single '&' marks the mnemonic; later single '&'s are dropped, as is a trailing one.
struct Mnemonic {
  std::string text;             // the label without markers
  std::size_t index = npos;     // byte offset of the underlined character in `text`, or npos
  std::size_t length = 0;       // its length in bytes (UTF-8)
  char32_t character = 0;       // the underlined character, 0 when there is none
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};
Mnemonic StripMnemonic(std::string_view label);

// Horizontal extent [left, right) of a run of text, relative to where the text starts.
struct Span {
  int left = 0;
  int right = 0;
};

// Where a font comes from: the bytes of a font file (TrueType or OpenType), which must outlive
// every Font opened from them, and its family. FreeType opens the bytes; the browser's canvas
// takes the family, which the page serves, and no bytes.
struct FontSource {
  std::span<const std::uint8_t> data;
  std::string family;
  int pixel_size = 0;
};

// kUiFamily at kUiPixelSize: the subset of DejaVu Sans built into the program (on the desktop),
// or served with the page (in the browser). No file is read and no font is looked up.
FontSource UiFontSource();

class Font {
 public:
  // Opens the source's font. Null with a message of one line in *error when it is no font, or
  // the size is outside kMinPixelSize..kMaxPixelSize.
  static std::unique_ptr<Font> Open(const FontSource& source, std::string* error = nullptr);
  // Open(UiFontSource()).
  static std::unique_ptr<Font> OpenUi(std::string* error = nullptr);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const Metrics& metrics() const;
  int pixel_size() const;
  const std::string& family() const;  // the font's family name

  // Advance width in pixels of a UTF-8 string. Invalid UTF-8 measures as U+FFFD per bad byte.
  int Measure(std::string_view utf8) const;
  // Extent of the bytes [begin, begin + length) of `utf8` as laid out from its start; empty
  // where it would start when that holds no character.
  Span Extent(std::string_view utf8, std::size_t begin, std::size_t length) const;

  // Draws a UTF-8 string with the top of its line at (x, y) (baseline y + ascent), blending
  // `color` (0x00RRGGBB) over the buffer by glyph coverage. Only pixels inside both `clip` and
  // the buffer are touched. Returns the advance width; draws nothing (and returns 0) into a
  // malformed buffer.
  int Draw(const PixelView& buffer, int x, int y, std::string_view utf8, std::uint32_t color,
           const Rect& clip) const;
  // Draws a mnemonic label: the text without markers, with the mnemonic character underlined
  // (underline_thickness rows, underline_offset below the baseline, across its extent).
  // Returns the advance width.
  int DrawLabel(const PixelView& buffer, int x, int y, std::string_view label,
                std::uint32_t color, const Rect& clip) const;
  // Where DrawLabel draws the underline, relative to (x, y); empty when the label has none.
  Rect UnderlineRect(std::string_view label) const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace wevo::text
