// What a text backend gives the front (font.cpp): a face's metrics, where its characters go, and
// the coverage of laid-out text. The front checks every argument, clips, blends and underlines,
// so a backend repeats none of that. One backend per build, chosen by CMake: FreeType, from a
// font's bytes in memory (freetype/), or the browser's canvas (web/). Each also defines
// UiFontSource (text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "text/text.h"

namespace wevo::text {

// Coverage to blend: width × rows levels (0 none .. 255 full), rows top-down, with its top-left
// corner at (left, top) from where the text starts and the top of its line.
struct Coverage {
  std::int64_t left = 0;
  std::int64_t top = 0;
  int width = 0;
  int rows = 0;
  const std::uint8_t* levels = nullptr;
};

// Pen positions [left, right) from where the text starts.
struct PenSpan {
  std::int64_t left = 0;
  std::int64_t right = 0;
};

class Face {
 public:
  virtual ~Face() = default;

  // The advance width of a UTF-8 string; invalid UTF-8 is laid out as U+FFFD per bad byte.
  virtual std::int64_t Advance(std::string_view utf8) const = 0;
  // Where the characters that start in bytes [begin, end) of `utf8` go, with
  // begin <= end <= utf8.size(); empty where the first of them would start when there is none.
  virtual PenSpan Extent(std::string_view utf8, std::size_t begin, std::size_t end) const = 0;
  // Lays `utf8` out and hands its coverage to `blend`, piece by piece; returns Advance(utf8).
  // A piece is valid only during the call that receives it.
  virtual std::int64_t Cover(std::string_view utf8,
                             const std::function<void(const Coverage&)>& blend) const = 0;
};

struct OpenedFace {
  std::unique_ptr<Face> face;  // null when nothing could be opened
  Metrics metrics;             // the underline where the font puts it, even below the line
  std::string family;
};

// Opens the font that `source` gives, at its pixel size (which the caller has checked, as it
// has that the source has bytes or a family). On failure, the face is null and *error says
// why in one line.
OpenedFace OpenFace(const FontSource& source, std::string* error);

}  // namespace wevo::text
