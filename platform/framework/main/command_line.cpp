/*
 * Turns a program's argument list into one CommandLine, lays out the usage's option lines, and
 * prints what a line that is not to run asks for. Parser walks the arguments and matches each
 * option against the caller's table; a value goes to the option's `take`, which stores it or
 * returns a fault. The first action other than kRun stops the walk, so values taken before it stay
 * stored. ReportCommandLine then turns that action into output and an exit status.
 */
#include "entry/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace wevo::entry {
namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Reads the arguments one by one; an option's value may be the argument after it.
class Parser {
 public:
  Parser(std::span<const Option> options, std::span<const char* const> args)
      : options_(options), args_(args) {}

  CommandLine Run() {
    bool options_ended = false;
    // Fail and Apply change the action, and this condition then ends the walk: in "--help --bogus"
    // the second argument is never looked at.
    for (at_ = 0; at_ < args_.size() && line_.action == CommandLine::Action::kRun; ++at_) {
      std::string_view arg = args_[at_] != nullptr ? args_[at_] : "";
      if (!options_ended && arg == "--") {
        options_ended = true;
      } else if (options_ended || arg.size() < 2 || arg[0] != '-') {
        // Reached by an empty or null argument and by a lone "-" too, so the reads of arg[1] below
        // stay in range.
        Fail("unexpected argument " + Quoted(arg) + " (only options are taken)");
      } else if (arg[1] == '-') {
        Long(arg.substr(2));
      } else {
        Short(arg.substr(1));
      }
    }
    return std::move(line_);
  }

 private:
  const Option* FindLong(std::string_view name) const {
    for (const Option& option : options_) {
      if (option.name == name) return &option;
    }
    return nullptr;
  }

  const Option* FindShort(char name) const {
    for (const Option& option : options_) {
      if (option.short_name != '\0' && option.short_name == name) return &option;
    }
    return nullptr;
  }

  void Fail(std::string error) {
    line_.action = CommandLine::Action::kError;
    line_.error = std::move(error);
  }

  // The argument after the current one, taken as a value; null when there is none.
  const char* TakeNext() {
    if (at_ + 1 >= args_.size() || args_[at_ + 1] == nullptr) return nullptr;
    // Moving at_ here keeps Run from reading the value as an option. Whatever it looks like, it is
    // the value: "--zoom --help" hands "--help" to the zoom option.
    return args_[++at_];
  }

  void Apply(const Option& option, std::string_view value) {
    // Set before `take` runs, so that a fault from `take` replaces the option's own action with
    // kError.
    if (option.action != CommandLine::Action::kRun) line_.action = option.action;
    if (!option.take) return;
    std::string error = option.take(value);
    if (error.empty()) return;
    Fail(std::move(error));
    line_.bad_value = true;
  }

  void MissingValue(const Option& option, const std::string& shown) {
    Fail("option " + Quoted(shown) + " needs a value " + std::string(option.value_name));
  }

  void Long(std::string_view text) {
    // Without an equals sign `equals` is npos and substr gives the whole text. "zoom=2" gives the
    // name "zoom" and the value "2"; "zoom=" gives an empty value and does not use up the next
    // argument.
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const Option* option = FindLong(name);
    const std::string shown = "--" + std::string(name);
    if (option == nullptr) return Fail("unknown option " + Quoted(shown));
    if (option->value_name.empty()) {
      if (equals != std::string_view::npos) {
        return Fail("option " + Quoted(shown) + " takes no value");
      }
      return Apply(*option, {});
    }
    if (equals != std::string_view::npos) return Apply(*option, text.substr(equals + 1));
    const char* value = TakeNext();
    if (value == nullptr) return MissingValue(*option, shown);
    Apply(*option, value);
  }

  // One short option after a single dash, "-h"; short options take no value.
  void Short(std::string_view text) {
    const Option* option = text.size() == 1 ? FindShort(text[0]) : nullptr;
    // A short name whose option takes a value is reported as unknown as well.
    if (option == nullptr || !option->value_name.empty()) {
      return Fail("unknown option " + Quoted("-" + std::string(text)));
    }
    Apply(*option, {});
  }

  std::span<const Option> options_;
  std::span<const char* const> args_;
  std::size_t at_ = 0;
  CommandLine line_;
};

bool Write(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace

CommandLine ParseCommandLine(std::span<const Option> options, std::span<const char* const> args) {
  return Parser(options, args).Run();
}

std::string OptionLines(std::span<const Option> options) {
  const bool any_short = std::any_of(options.begin(), options.end(), [](const Option& option) {
    return !option.help.empty() && option.short_name != '\0';
  });
  std::vector<std::string> heads;
  std::vector<std::string_view> helps;
  std::size_t width = 0;
  for (const Option& option : options) {
    if (option.help.empty()) continue;
    std::string head = "  ";
    if (option.short_name != '\0') {
      head += std::string("-") + option.short_name + ", ";
    } else if (any_short) {
      head += "    ";
    }
    head += "--" + std::string(option.name);
    if (!option.value_name.empty()) head += " " + std::string(option.value_name);
    width = std::max(width, head.size());
    heads.push_back(std::move(head));
    helps.push_back(option.help);
  }
  std::string text;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    // Pads to the widest head plus two spaces: with "  -h, --help" (12 characters) and "
    // --version" (15), the first gets 5 spaces and the second 2.
    text += heads[i] + std::string(width - heads[i].size() + 2, ' ') + std::string(helps[i]) +
            "\n";
  }
  return text;
}

int ReportCommandLine(const CommandLine& line, std::string_view program,
                      const CommandLineTexts& texts) {
  // A copy, since a string_view need not end in the null character that %s reads up to.
  const std::string name(program);
  switch (line.action) {
    case CommandLine::Action::kRun:
      return 0;
    case CommandLine::Action::kError:
      std::fprintf(stderr, "%s: %s\n", name.c_str(), line.error.c_str());
      if (!line.bad_value || texts.usage_after_bad_value) Write(stderr, texts.usage);
      return 2;
    case CommandLine::Action::kHelp:
    case CommandLine::Action::kVersion:
      break;
  }
  // The flush below matters: fwrite may only fill the buffer, and a full disk would then show
  // first in fflush.
  const std::string_view text =
      line.action == CommandLine::Action::kHelp ? texts.usage : texts.version;
  // A help that went nowhere (a full disk, a closed pipe) is a failure, as for any tool.
  if (!Write(stdout, text) || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", name.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace wevo::entry
