/*
 * Parses arguments into a CommandLine and carries out what a line that is not to run asks for.
 * Parser looks each option up in kOptions and calls its apply function, which writes into the
 * CommandLine or returns a fault as text. Reading goes on only while the action is kRun, so the
 * first help, version or fault decides. ReadEnvironment belongs after parsing, since it fills only
 * a zoom still at 0, and ReportCommandLine comes last, turning the action into output and an exit
 * status.
 */
#include "framework/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "user/internal.h"

namespace wevo::framework {
namespace {

// ---- The options ------------------------------------------------------------------------------

std::string AskForHelp(CommandLine& line, std::string_view) {
  line.action = CommandLine::Action::kHelp;
  return {};
}

std::string AskForVersion(CommandLine& line, std::string_view) {
  line.action = CommandLine::Action::kVersion;
  return {};
}

// A zoom from its text: a whole number from 1 to kMaxZoom, else 0.
int ZoomValue(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so `end` must reach the end of the
  // text: "2" gives 2, "2x" gives 0, and so does an empty text, which sets `error`.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value >= 1 && value <= display::kMaxZoom ? value : 0;
}

std::string BadZoom(std::string_view name, std::string_view value) {
  return std::string(name) + " takes a whole number from 1 to " +
         std::to_string(display::kMaxZoom) + ", not '" + std::string(value) + "'";
}

// Stores 0 for a bad value; an empty result tells Parser::Apply that the value was good.
std::string SetZoom(CommandLine& line, std::string_view value) {
  line.zoom = ZoomValue(value);
  return line.zoom != 0 ? std::string() : BadZoom("--zoom", value);
}

// Usage lists the options in this order and pairs kOptions[i] with its heads[i]. An empty value
// name makes the parser refuse a value.
constexpr CommandLineOption kOptions[] = {
    {"zoom", '\0', "N", "show each pixel as an N x N block, N from 1 to 4 (or WEVO_ZOOM)",
     SetZoom},
    {"help", 'h', "", "show this help and exit", AskForHelp},
    {"version", '\0', "", "show the version and exit", AskForVersion},
};

// ---- Parsing -----------------------------------------------------------------------------------

const CommandLineOption* FindLong(std::string_view name) {
  for (const auto& option : kOptions) {
    if (option.long_name == name) return &option;
  }
  return nullptr;
}

const CommandLineOption* FindShort(char name) {
  for (const auto& option : kOptions) {
    // '\0' marks an option without a short name, so it must not count as a match.
    if (option.short_name != '\0' && option.short_name == name) return &option;
  }
  return nullptr;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Reads the arguments one by one; `next` hands out the argument after the current one (for an
// option's value) and is null at the end.
class Parser {
 public:
  explicit Parser(std::span<const char* const> args) : args_(args) {}

  CommandLine Run() {
    bool options_ended = false;
    for (at_ = 0; at_ < args_.size() && line_.action == CommandLine::Action::kRun; ++at_) {
      // A null argument is read as empty, and so becomes an unexpected argument below.
      std::string_view arg = args_[at_] != nullptr ? args_[at_] : "";
      if (!options_ended && arg == "--") {
        options_ended = true;
      } else if (options_ended || arg.size() < 2 || arg[0] != '-') {
        // Reached by each argument after the "--" that ended the options, and before it by an
        // empty one, a lone "-" or a word without a dash.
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
  void Fail(std::string error) {
    // Leaving kRun ends the loops in Run and Short. bad_value is not set here, so that the report
    // adds the usage; Apply sets it for a bad value.
    line_.action = CommandLine::Action::kError;
    line_.error = std::move(error);
  }

  // The argument after the current one, taken as a value; null when there is none.
  const char* TakeNext() {
    if (at_ + 1 >= args_.size() || args_[at_ + 1] == nullptr) return nullptr;
    // Moving at_ onto the value keeps Run from reading it again as an argument. The value may
    // begin with a dash: "--zoom --help" hands "--help" to SetZoom, which refuses it.
    return args_[++at_];
  }

  void Apply(const CommandLineOption& option, std::string_view value) {
    std::string error = option.apply(line_, value);
    if (error.empty()) return;
    Fail(std::move(error));
    line_.bad_value = true;
  }

  void Long(std::string_view text) {
    const std::size_t equals = text.find('=');
    // For "zoom=3" `equals` is 4 and the name is "zoom"; without an equals sign it is npos and
    // substr takes the whole text.
    const std::string_view name = text.substr(0, equals);
    const CommandLineOption* option = FindLong(name);
    const std::string shown = "--" + std::string(name);
    if (option == nullptr) return Fail("unknown option " + Quoted(shown));
    if (option->value_name.empty()) {
      if (equals != std::string_view::npos) {
        return Fail("option " + Quoted(shown) + " takes no value");
      }
      return Apply(*option, {});
    }
    // "--zoom=" passes an empty value on, rather than taking the next argument.
    if (equals != std::string_view::npos) return Apply(*option, text.substr(equals + 1));
    const char* value = TakeNext();
    if (value == nullptr) {
      return Fail("option " + Quoted(shown) + " needs a value " + std::string(option->value_name));
    }
    Apply(*option, value);
  }

  // One or more short options after a single dash: "-h", or "-x VALUE", "-xVALUE".
  void Short(std::string_view text) {
    // The action is checked before each letter, so "-hq" asks for help and does not get to the
    // unknown q.
    for (std::size_t i = 0; i < text.size() && line_.action == CommandLine::Action::kRun; ++i) {
      const CommandLineOption* option = FindShort(text[i]);
      const std::string shown = std::string("-") + text[i];
      if (option == nullptr) return Fail("unknown option " + Quoted(shown));
      if (option->value_name.empty()) {
        Apply(*option, {});
        continue;
      }
      // The rest of the cluster is the value, so an option that takes one ends the cluster.
      if (i + 1 < text.size()) return Apply(*option, text.substr(i + 1));
      const char* value = TakeNext();
      if (value == nullptr) {
        return Fail("option " + Quoted(shown) + " needs a value " +
                    std::string(option->value_name));
      }
      return Apply(*option, value);
    }
  }

  std::span<const char* const> args_;
  std::size_t at_ = 0;
  CommandLine line_;
};

bool Write(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace

std::span<const CommandLineOption> CommandLineOptions() { return kOptions; }

CommandLine ParseCommandLine(std::span<const char* const> args) { return Parser(args).Run(); }

void ReadEnvironment(CommandLine& line, const char* zoom) {
  if (line.action != CommandLine::Action::kRun || line.zoom != 0) return;
  if (zoom == nullptr || *zoom == '\0') return;
  line.zoom = ZoomValue(zoom);
  if (line.zoom != 0) return;
  line.action = CommandLine::Action::kError;
  line.error = BadZoom("WEVO_ZOOM", zoom);
  line.bad_value = true;
}

std::string Usage(std::string_view program, std::string_view app_name) {
  std::string text = "Usage: " + std::string(program) + " [OPTION]...\n";
  text += "Starts " + std::string(app_name) + " in a window of its own.\n\nOptions:\n";
  // "  -h, --help" or "      --version", then the value's name, in one column.
  std::vector<std::string> heads;
  std::size_t width = 0;
  for (const auto& option : kOptions) {
    std::string head = option.short_name != '\0' ? std::string("  -") + option.short_name + ", "
                                                  : std::string(6, ' ');
    head += "--" + std::string(option.long_name);
    if (!option.value_name.empty()) head += " " + std::string(option.value_name);
    width = std::max(width, head.size());
    heads.push_back(std::move(head));
  }
  for (std::size_t i = 0; i < heads.size(); ++i) {
    // The longest head is --version with its indent of 6, 15 characters. "--zoom N" with the same
    // indent has 14 and gets 15 - 14 + 2 = 3 spaces, so its help starts in the same column as the
    // others.
    text += heads[i] + std::string(width - heads[i].size() + 2, ' ') +
            std::string(kOptions[i].help) + "\n";
  }
  // The manual page is named after the program in lower case: wevo(1).
  std::string page(app_name);
  for (char& c : page) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  text += "\nThe environment it reads, the keys of its menu and its exit statuses: see " + page +
          "(1).\n";
  return text;
}

std::string VersionText(std::string_view fallback_name) {
  std::string name = user::VersionString("InternalName");
  if (name.empty()) name = fallback_name;
  std::string number = user::VersionNumber();
  return name + " " + (number.empty() ? "unknown" : number);
}

int ReportCommandLine(const CommandLine& line, std::string_view program,
                      std::string_view app_name) {
  const std::string name(program);
  switch (line.action) {
    case CommandLine::Action::kRun:
      return 0;
    case CommandLine::Action::kError:
      std::fprintf(stderr, "%s: %s\n", name.c_str(), line.error.c_str());
      if (!line.bad_value) Write(stderr, Usage(program, app_name));
      return 2;
    case CommandLine::Action::kHelp:
    case CommandLine::Action::kVersion:
      break;
  }
  const std::string text = line.action == CommandLine::Action::kHelp
                               ? Usage(program, app_name)
                               : VersionText(app_name) + "\n";
  // A help that went nowhere (a full disk, a closed pipe) is a failure, as for any tool.
  if (!Write(stdout, text) || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", name.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace wevo::framework
