// The entry of every program built on the class library: it reads the command line, opens the
// display (refusing by hand to start on the headless one, which is for tests) and runs the
// program's static application object. The class library itself never opens a display.
#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entry/command_line.h"

namespace wevo::entry {

// What a program on the class library says about itself at its entry.
struct Program {
  // The name its command-line messages start with and that the application sees as its
  // file name; empty: the file name it was started under.
  std::string_view name;
  // Options of its own, after the ones every program takes (--zoom, --help, --version).
  std::span<const Option> options;
};

// The process entry: reads the command line (--help, --version and faults end here, before any
// display opens), opens the display and runs the application object. Returns the exit status:
// 2 for a bad command line, 1 without a display ("<name>: cannot open a window: <reason>") or
// when the headless display leaves the program nothing to do, else the application's.
int Main(int argc, char** argv, const Program& program = {});

// The settings that every program on the class library takes.
struct Settings {
  int zoom = 0;  // --zoom N or WEVO_ZOOM=N, 1 to 4; 0: the display takes the desktop's scale
};
// --zoom N, -h/--help and --version, in the order the usage lists them.
std::vector<Option> ProgramOptions(Settings& settings);
// Settings that the environment gives where the command line gave none: `zoom` is WEVO_ZOOM's
// value, or null. A bad value makes `line` an error that names the variable.
void ReadEnvironment(CommandLine& line, Settings& settings, const char* zoom);

// "Usage: <program> [OPTION]..." with a line on what the program does and a line per listed
// option. `app_name` is how the program calls itself ("Wevo").
std::string Usage(std::string_view program, std::string_view app_name,
                  std::span<const Option> options);
// "<name> <version>" from the program's version block: its internal name and the product
// version of the fixed part ("Wevo 1.0.0.1"). `fallback_name` stands for a missing name,
// "unknown" for a missing version.
std::string VersionText(std::string_view fallback_name);

// Values that more than one program's options take.
// A zoom from its text: a whole number from 1 to the display's largest, else 0.
int ZoomValue(std::string_view text);
// Whole seconds since 1970, at least 0, that fit std::time_t; nullopt for anything else.
std::optional<std::time_t> SecondsValue(std::string_view text);

}  // namespace wevo::entry
