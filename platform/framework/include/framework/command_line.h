// The program's command line: a table of options, the parser, and the texts of --help and
// --version. AfxWinMain reads it before it opens a display.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace wevo::framework {

// What a command line asks for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string error;  // kError: what is wrong, one line, without the program's name
  // kError: the fault is a bad value of a known option, which the line says all about: the
  // usage does not follow it.
  bool bad_value = false;

  // Settings for the run that options give are fields here; AfxWinMain hands them on.
  int zoom = 0;  // --zoom N or WEVO_ZOOM=N, 1 to 4; 0: the display takes the desktop's scale
};

// One row of the option table. An option has a long name ("--help"), perhaps a one-letter
// short name ("-h"), and takes a value when `value_name` is not empty ("--name VALUE",
// "--name=VALUE", "-x VALUE", "-xVALUE").
struct CommandLineOption {
  std::string_view long_name;   // without the dashes
  char short_name;              // '\0' when it has none
  std::string_view value_name;  // shown in the usage; empty for an option without a value
  std::string_view help;        // its line in the usage
  // Records the option in `line`. Returns empty when `value` is good, else the fault as one
  // line without the program's name ("--level takes 1 to 4, not \"9\"").
  std::string (*apply)(CommandLine& line, std::string_view value);
};

// The options, in the order the usage lists them.
std::span<const CommandLineOption> CommandLineOptions();

// Reads the arguments after the program's name, in order. The first --help or --version, or
// the first fault (an unknown option, a missing or unwanted value, a bad value, an operand:
// the program takes none), decides the action; what follows it is not read.
CommandLine ParseCommandLine(std::span<const char* const> args);

// Settings that the environment gives where the command line gave none: `zoom` is WEVO_ZOOM's
// value, or null. A bad value makes `line` an error that names the variable.
void ReadEnvironment(CommandLine& line, const char* zoom);

// "Usage: <program> [OPTION]..." with a line on what the program does and a line per option.
// `app_name` is how the program calls itself ("Wevo").
std::string Usage(std::string_view program, std::string_view app_name);

// "<name> <version>" from the program's version block: its internal name and the product
// version of the fixed part ("Wevo 1.0.0.1"). `fallback_name` stands for a missing name,
// "unknown" for a missing version.
std::string VersionText(std::string_view fallback_name);

// Runs the command line's action when it is not kRun: the usage or the version on standard
// output (0), or the fault and the usage on standard error (2). A failed write to standard
// output gives 1 and a line on standard error. `program` is the file name the program was
// started under.
int ReportCommandLine(const CommandLine& line, std::string_view program,
                      std::string_view app_name);

}  // namespace wevo::framework
