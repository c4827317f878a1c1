// Text for the user interface: fonts found through Fontconfig, glyphs rendered by FreeType,
// drawn antialiased into our own 32-bit pixel buffers. The same text gives the same pixels
// whichever display shows them.
//
// All calls happen on the one user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace wevo::text {

// The user interface's font: a sans-serif at a menu-like size.
inline constexpr char kUiFamily[] = "DejaVu Sans";
inline constexpr int kUiPixelSize = 12;

// Pixel sizes a font may be opened at.
inline constexpr int kMinPixelSize = 1;
inline constexpr int kMaxPixelSize = 512;

// Left and top inclusive, right and bottom exclusive, y growing downwards.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A 32-bit pixel buffer that the caller owns: pixels 0x00RRGGBB, `pixels` points at row 0 (the
// top row), row y starts at byte y * stride_bytes from it; stride_bytes may be negative (rows
// stored bottom-up) and |stride_bytes| >= width * 4.
struct PixelBuffer {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride_bytes = 0;
};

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

class Font {
 public:
  // Finds the best font for `family` at `pixel_size` through Fontconfig (which may substitute
  // a similar family). Null with a message in *error when no font can be found or loaded, or
  // the size is outside kMinPixelSize..kMaxPixelSize.
  static std::unique_ptr<Font> Open(std::string_view family, int pixel_size,
                                    std::string* error = nullptr);
  // Open's lookup alone: the file of the best font for `family` at `pixel_size`, empty with a
  // message in *error when there is none (or the arguments are bad).
  static std::string Find(std::string_view family, int pixel_size, std::string* error = nullptr);
  // Loads the font file at `path` (face 0). Null with a message in *error on failure.
  static std::unique_ptr<Font> OpenFile(const std::string& path, int pixel_size,
                                        std::string* error = nullptr);
  // Open(kUiFamily, kUiPixelSize).
  static std::unique_ptr<Font> OpenUi(std::string* error = nullptr);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const Metrics& metrics() const;
  int pixel_size() const;
  const std::string& file() const;    // the font file in use
  const std::string& family() const;  // its family name

  // Advance width in pixels of a UTF-8 string. Invalid UTF-8 measures as U+FFFD per bad byte.
  int Measure(std::string_view utf8) const;
  // Extent of the bytes [begin, begin + length) of `utf8` as laid out from its start.
  Span Extent(std::string_view utf8, std::size_t begin, std::size_t length) const;

  // Draws a UTF-8 string with the top of its line at (x, y) (baseline y + ascent), blending
  // `color` (0x00RRGGBB) over the buffer by glyph coverage. Only pixels inside both `clip` and
  // the buffer are touched. Returns the advance width; draws nothing (and returns 0) into a
  // malformed buffer.
  int Draw(const PixelBuffer& buffer, int x, int y, std::string_view utf8, std::uint32_t color,
           const Rect& clip) const;
  // Draws a mnemonic label: the text without markers, with the mnemonic character underlined
  // (underline_thickness rows, underline_offset below the baseline, across its extent).
  // Returns the advance width.
  int DrawLabel(const PixelBuffer& buffer, int x, int y, std::string_view label,
                std::uint32_t color, const Rect& clip) const;
  // Where DrawLabel draws the underline, relative to (x, y); empty when the label has none.
  Rect UnderlineRect(std::string_view label) const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Font::Find in a child process of its own, so that the lookup (Fontconfig reads and parses its
// whole configuration first) runs beside whatever the caller does next without a second thread:
// once a process has had one, the C library locks each stream on every character read, and
// Xlib reads its compose tables a character at a time while the window system starts.
// Not in the browser build.
class FontSearch {
 public:
  // Starts looking. When no child can be had, Result looks the font up itself.
  FontSearch(std::string_view family, int pixel_size);
  // Ends a search whose result was never taken, at once.
  ~FontSearch();
  FontSearch(const FontSearch&) = delete;
  FontSearch& operator=(const FontSearch&) = delete;

  // What Font::Find answers, waiting for the child if it is still looking. A child that ends
  // without an answer (it ran out of memory, or was killed) leaves the lookup to this call,
  // so that its failures are raised here. Once only: a second call looks again.
  std::string Result(std::string* error = nullptr);

 private:
  std::string family_;
  int pixel_size_ = 0;
  int pid_ = -1;   // the child, until it has been waited for
  int pipe_ = -1;  // the read end of its answer
};

// What Font::Find answered, kept between runs in a file of the user's own: a later start takes
// the font from it instead of starting Fontconfig, and looks again only in the background
// (RefreshFontRecord), so that a change of fonts or of their configuration shows from the next
// start on. An answer holds for the family and size it was found for, under the same settings
// of the environment that Fontconfig reads, and while its file keeps its size and modification
// time. Not in the browser build.
class FontRecord {
 public:
  // $XDG_CACHE_HOME/wevo/font, or ~/.cache/wevo/font; empty when neither is known (both must
  // be absolute paths).
  static std::string DefaultPath();

  // A record kept in the file at `path`; with an empty path, nothing is recalled or kept.
  explicit FontRecord(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // The font file recorded for this family and size, or empty when the record is missing,
  // unreadable, for another question, or its file has changed or gone.
  std::string Recall(std::string_view family, int pixel_size) const;
  // Keeps `font` as the answer for this family and size, replacing the record whole (a reader
  // sees the old one or the new one). Does nothing when the record already says so. False
  // when it cannot be kept: no path, a font that cannot be examined, or a file that cannot be
  // written.
  bool Remember(std::string_view family, int pixel_size, const std::string& font) const;

 private:
  std::string path_;
};

// Looks the font up again in a process of its own, at low priority, and keeps the answer in
// `record`; returns at once. The process outlives the caller if need be, and nobody waits for
// it. False when no process could be started.
bool RefreshFontRecord(const FontRecord& record, std::string_view family, int pixel_size);

}  // namespace wevo::text
