// The command-line parser: which action a command line asks for, what it says is wrong, where
// option values go, and how the usage lists the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/command_line.h"
#include "entry/entry.h"

namespace {

using wevo::entry::CommandLine;
using wevo::entry::Option;
using Action = CommandLine::Action;

std::string Shown(const std::vector<const char*>& args) {
  std::string shown = "arguments:";
  for (const char* a : args) shown += std::string(" [") + a + "]";
  return shown;
}

struct Case {
  std::vector<const char*> args;
  Action action;
  const char* error;  // a part of the error text; "" when there is none
  int zoom = 0;       // what --zoom recorded
};

// The options of the program itself: --zoom N, -h/--help, --version.
TEST(CommandLineTest, ActionsFaultsAndValues) {
  const Case cases[] = {
      {{}, Action::kRun, ""},
      {{"--help"}, Action::kHelp, ""},
      {{"-h"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"--", }, Action::kRun, ""},
      // The first of help, version or a fault decides; nothing after it is read.
      {{"--version", "--help"}, Action::kVersion, ""},
      {{"--help", "--no-such"}, Action::kHelp, ""},
      {{"--no-such", "--help"}, Action::kError, "unknown option '--no-such'"},
      {{"--no-such=3"}, Action::kError, "unknown option '--no-such'"},
      {{"-hx"}, Action::kError, "unknown option '-hx'"},  // a short option stands alone
      {{"-xh"}, Action::kError, "unknown option '-xh'"},
      // Near misses of real options are faults, not guesses.
      {{"--hel"}, Action::kError, "unknown option '--hel'"},
      {{"--HELP"}, Action::kError, "unknown option '--HELP'"},
      {{"-help"}, Action::kError, "unknown option '-help'"},
      {{"-V"}, Action::kError, "unknown option '-V'"},
      {{"---help"}, Action::kError, "unknown option '---help'"},
      {{"--help=yes"}, Action::kError, "option '--help' takes no value"},
      {{"--version="}, Action::kError, "option '--version' takes no value"},
      // The program takes no operands, also not after "--" or as a lone dash.
      {{"file.bmp"}, Action::kError, "unexpected argument 'file.bmp'"},
      {{"-"}, Action::kError, "unexpected argument '-'"},
      {{"--", "--help"}, Action::kError, "unexpected argument '--help'"},
      {{""}, Action::kError, "unexpected argument ''"},
      // A value follows as the next argument or after '='; the next argument is taken even
      // when it looks like an option.
      {{"--zoom", "3"}, Action::kRun, "", 3},
      {{"--zoom=2"}, Action::kRun, "", 2},
      {{"--zoom", "1", "--zoom", "4"}, Action::kRun, "", 4},
      {{"--zoom"}, Action::kError, "option '--zoom' needs a value N"},
      {{"--zoom", "--help"}, Action::kError, "--zoom takes a whole number from 1 to 4, not '--help'"},
      {{"--zoom="}, Action::kError, "--zoom takes a whole number from 1 to 4, not ''"},
      {{"--zoom", "5", "--help"}, Action::kError, "takes a whole number from 1 to 4, not '5'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    wevo::entry::Settings settings;
    const CommandLine line =
        wevo::entry::ParseCommandLine(wevo::entry::ProgramOptions(settings), c.args);
    EXPECT_EQ(line.action, c.action);
    if (*c.error == '\0') {
      EXPECT_EQ(line.error, "");
    } else {
      EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
    }
    if (c.action == Action::kRun) {
      EXPECT_EQ(settings.zoom, c.zoom);
    }
    // Only a bad value of a known option is a "bad value": the usage need not follow it.
    EXPECT_EQ(line.bad_value, std::string(c.error).find("takes a whole") != std::string::npos);
  }
}

// A program's own options beside those: a short option stands alone and takes no value.
TEST(CommandLineTest, ShortOptionsStandAloneWithoutValues) {
  int quiet = 0;
  const std::vector<Option> options = {
      {.name = "level", .short_name = 'l', .value_name = "N", .help = "the level",
       .take = [](std::string_view) { return std::string(); }},
      {.name = "quiet", .short_name = 'q', .help = "say less",
       .take = [&](std::string_view) { ++quiet; return std::string(); }},
  };
  EXPECT_EQ(wevo::entry::ParseCommandLine(options, std::vector<const char*>{"-q", "-q"}).action,
            Action::kRun);
  EXPECT_EQ(quiet, 2);
  for (const char* bad : {"-qq", "-l", "-l3", "-x"}) {
    const CommandLine line = wevo::entry::ParseCommandLine(options, std::vector<const char*>{bad});
    EXPECT_EQ(line.action, Action::kError) << bad;
    EXPECT_EQ(line.error, "unknown option '" + std::string(bad) + "'");
  }
}

TEST(CommandLineTest, SecondsAreWholeAndNotNegative) {
  EXPECT_EQ(wevo::entry::SecondsValue("0"), 0);
  EXPECT_EQ(wevo::entry::SecondsValue("1700000000"), 1700000000);
  for (const char* bad : {"", "-1", "+1", " 1", "1 ", "1.5", "soon", "99999999999999999999999"}) {
    EXPECT_FALSE(wevo::entry::SecondsValue(bad)) << "'" << bad << "'";
  }
}

TEST(CommandLineTest, UsageListsEveryOptionInOneColumn) {
  wevo::entry::Settings settings;
  const std::vector<Option> options = wevo::entry::ProgramOptions(settings);
  const std::string usage = wevo::entry::Usage("wevo", "Wevo", options);
  EXPECT_EQ(usage.rfind("Usage: wevo [OPTION]...\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("wevo(1)"), std::string::npos) << usage;
  std::size_t column = std::string::npos;
  for (const Option& option : options) {
    const std::string name = "--" + std::string(option.name);
    const std::size_t at = usage.find(name);
    ASSERT_NE(at, std::string::npos) << name << " is missing:\n" << usage;
    const std::size_t line_start = usage.rfind('\n', at) + 1;
    const std::size_t help = usage.find(option.help, at);
    ASSERT_NE(help, std::string::npos) << usage;
    if (column == std::string::npos) column = help - line_start;
    EXPECT_EQ(help - line_start, column) << "the help texts do not line up:\n" << usage;
  }
}

// Long names line up behind a column of short ones only where some listed option has one; an
// option without help is taken but not listed.
TEST(CommandLineTest, OptionLinesMakeRoomForShortNamesOnlyWhenListed) {
  const std::vector<Option> with_short = {
      {.name = "zoom", .value_name = "N", .help = "zoom"},
      {.name = "help", .short_name = 'h', .help = "help"},
  };
  EXPECT_EQ(wevo::entry::OptionLines(with_short),
            "      --zoom N  zoom\n"
            "  -h, --help    help\n");
  const std::vector<Option> hidden_short = {
      {.name = "output", .value_name = "FILE", .help = "where"},
      {.name = "window", .help = "all of it"},
      {.name = "help", .short_name = 'h', .action = Action::kHelp},
  };
  EXPECT_EQ(wevo::entry::OptionLines(hidden_short),
            "  --output FILE  where\n"
            "  --window       all of it\n");
  const std::vector<const char*> help = {"-h"};
  EXPECT_EQ(wevo::entry::ParseCommandLine(hidden_short, help).action, Action::kHelp);
}

}  // namespace
