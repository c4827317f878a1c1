// The command-line parser: which action a command line asks for, and what it says is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/command_line.h"

namespace {

using wevo::framework::CommandLine;
using wevo::framework::ParseCommandLine;
using Action = CommandLine::Action;

CommandLine Parse(std::vector<const char*> args) { return ParseCommandLine(args); }

struct Case {
  std::vector<const char*> args;
  Action action;
  const char* error;  // a part of the error text; "" when there is none
};

TEST(CommandLineTest, ActionsAndFaults) {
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
      {{"-hx"}, Action::kHelp, ""},
      {{"-xh"}, Action::kError, "unknown option '-x'"},
      // Near misses of real options are faults, not guesses.
      {{"--hel"}, Action::kError, "unknown option '--hel'"},
      {{"--HELP"}, Action::kError, "unknown option '--HELP'"},
      {{"-help"}, Action::kHelp, ""},  // -h, and what follows it is not read
      {{"-V"}, Action::kError, "unknown option '-V'"},
      {{"---help"}, Action::kError, "unknown option '---help'"},
      {{"--help=yes"}, Action::kError, "option '--help' takes no value"},
      {{"--version="}, Action::kError, "option '--version' takes no value"},
      // The program takes no operands, also not after "--" or as a lone dash.
      {{"file.bmp"}, Action::kError, "unexpected argument 'file.bmp'"},
      {{"-"}, Action::kError, "unexpected argument '-'"},
      {{"--", "--help"}, Action::kError, "unexpected argument '--help'"},
      {{""}, Action::kError, "unexpected argument ''"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(" [") + a + "]";
    SCOPED_TRACE("arguments:" + shown);
    CommandLine line = Parse(c.args);
    EXPECT_EQ(line.action, c.action);
    if (*c.error == '\0') {
      EXPECT_EQ(line.error, "");
    } else {
      EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
    }
  }
}

TEST(CommandLineTest, UsageListsEveryOptionInOneColumn) {
  const std::string usage = wevo::framework::Usage("wevo", "Wevo");
  EXPECT_EQ(usage.rfind("Usage: wevo [OPTION]...\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("wevo(1)"), std::string::npos) << usage;
  std::size_t column = std::string::npos;
  for (const auto& option : wevo::framework::CommandLineOptions()) {
    const std::string name = "--" + std::string(option.long_name);
    const std::size_t at = usage.find(name);
    ASSERT_NE(at, std::string::npos) << name << " is missing:\n" << usage;
    const std::size_t line_start = usage.rfind('\n', at) + 1;
    const std::size_t help = usage.find(option.help, at);
    ASSERT_NE(help, std::string::npos) << usage;
    if (column == std::string::npos) column = help - line_start;
    EXPECT_EQ(help - line_start, column) << "the help texts do not line up:\n" << usage;
  }
}

}  // namespace
