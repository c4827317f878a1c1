// Command lines: one parser for every program built on the class library (the program, its
// page's entry and the scene recorder). Each program declares the options it takes in a table;
// the parser reads them, and the report says what a line that is not to run asks for.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace wevo::entry {

// What a command line asks for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string error;  // kError: what is wrong, one line, without the program's name
  // kError: the fault is a bad value of a known option, which the line says all about.
  bool bad_value = false;
};

// One option a program takes. It has a long name ("--help"), and takes a value when
// `value_name` is not empty ("--name VALUE", "--name=VALUE"); one without a value may also have
// a one-letter short name ("-h"), given alone ("-hq" is unknown).
struct Option {
  std::string_view name;        // the long name, without the dashes
  char short_name = '\0';       // '\0' when it has none
  std::string_view value_name;  // shown in the usage; empty for an option without a value
  std::string_view help;        // its line in the usage; empty: the usage leaves it out
  // kHelp or kVersion: the option asks for that, and `take` may be empty.
  CommandLine::Action action = CommandLine::Action::kRun;
  // Records the option's value (empty for an option without one) where the program keeps its
  // settings. Returns empty when the value is good, else the fault as one line without the
  // program's name ("--zoom takes a whole number from 1 to 4, not '9'").
  std::function<std::string(std::string_view value)> take;
};

// Reads the arguments after the program's name, in order. The first option that asks for help
// or the version, or the first fault (an unknown option, a missing or unwanted value, a bad
// value, an operand: no program takes any), decides the action; what follows it is not read.
// "--" ends the options.
CommandLine ParseCommandLine(std::span<const Option> options, std::span<const char* const> args);

// The usage's lines for the options it lists, in their order: "  -h, --help" or
// "      --version" (or "  --name" when no listed option has a short name), the value's name,
// and the help texts in one column.
std::string OptionLines(std::span<const Option> options);

// What a program says about a command line that is not to run.
struct CommandLineTexts {
  std::string usage;    // the whole usage, as --help prints it
  std::string version;  // what --version prints
  // The usage also follows the line about a bad value (not only other faults).
  bool usage_after_bad_value = false;
};

// Runs the command line's action when it is not kRun: the usage or the version on standard
// output (0), or "<program>: <fault>" and the usage on standard error (2). A failed write to
// standard output gives 1 and a line on standard error.
int ReportCommandLine(const CommandLine& line, std::string_view program,
                      const CommandLineTexts& texts);

}  // namespace wevo::entry
