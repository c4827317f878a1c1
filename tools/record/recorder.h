// wevo-record: runs Wevo on the headless display, chooses a scene from its "&Go" menu with the
// keyboard as a user would, and writes what the window presents as an animated GIF.
//
// A scene's frames are the presents of its whole client area that the scene makes while it
// runs, one per frame of its 2000: frame 0 is the first present after the scene starts.
// Presents of anything else (a repaint, the menu bar) are not frames of their own; what they
// show appears in the next frame.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace wevo::record {

inline constexpr int kSceneFrames = 2000;

enum class Scene { kFreeMove, kAgainstMove };

struct Options {
  Scene scene = Scene::kFreeMove;
  std::string output;
  std::optional<std::time_t> time;  // the calendar time the program sees; none: now
  bool window = false;              // the whole window with its menu bar, not only the client
  int first = 0;                    // the scene's frames first..last, inclusive
  int last = kSceneFrames - 1;
  int zoom = 1;                     // each pixel as a zoom × zoom block
};

struct ParseResult {
  std::optional<Options> options;  // set when the command line is good
  bool help = false;               // --help: print the usage and succeed
  std::string error;               // otherwise: what is wrong with it
};

// Parses the arguments after the program's name, with the parser of every program on the
// class library (entry/command_line.h).
ParseResult ParseArguments(std::span<const char* const> args);
std::string Usage(const std::string& program);

struct Result {
  bool ok = false;
  std::string error;               // when not ok
  std::time_t seed = 0;            // the calendar time the program saw
  int frames = 0;                  // frames written
  std::uintmax_t bytes = 0;        // the bytes written
  std::uint64_t approximated = 0;  // pixels stored in their nearest colour
  int width = 0;                   // the frames' size
  int height = 0;
};

// Runs the program and writes the file (see tools::OutputFile for what each kind of name
// gets). On failure a regular file at options.output is left as it was, and none is made; a
// FIFO or device keeps what reached it.
Result Record(const Options& options);

}  // namespace wevo::record
