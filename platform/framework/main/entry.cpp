/*
 * Turns a process start into a run of the application object and an exit status. Main gathers the
 * common options and the program's own into one table, parses the arguments against it, and lets
 * the environment fill a zoom that the arguments left at 0. Help, version and faults are reported
 * at that point. Otherwise the display opens, the application runs on it, and a run that starved
 * on the headless display ends with 1. A Settings object local to Main carries the zoom from the
 * option callbacks to OpenDisplay.
 */
#include "entry/entry.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "display/display.h"
#include "framework.h"
#include "framework/run.h"
#include "kernel/trace.h"
#include "open_display.h"
#include "user/class_library.h"

namespace wevo::entry {
namespace {

// "/usr/bin/wevo" gives "wevo". A null path, an empty one, or one that ends in a slash leaves
// nothing, and "wevo" stands in.
std::string BaseName(const char* path) {
  std::string s = path != nullptr ? path : "";
  auto slash = s.find_last_of('/');
  if (slash != std::string::npos) s.erase(0, slash + 1);
  return s.empty() ? "wevo" : s;
}

std::string BadZoom(std::string_view name, std::string_view value) {
  return std::string(name) + " takes a whole number from 1 to " +
         std::to_string(display::kMaxZoom) + ", not '" + std::string(value) + "'";
}

}  // namespace

int ZoomValue(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: from_chars stops quietly at the first character that is no digit, so
  // "3x" parses as 3 with `end` at the x. Empty and overflowing text sets `error`.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value >= 1 && value <= display::kMaxZoom ? value : 0;
}

std::optional<std::time_t> SecondsValue(std::string_view text) {
  // from_chars takes a minus sign for a signed type, so the first character must be a digit; "-5"
  // is refused here.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  std::time_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seconds;
}

std::vector<Option> ProgramOptions(Settings& settings) {
  using Action = CommandLine::Action;
  return {
      {.name = "zoom",
       .value_name = "N",
       .help = "show each pixel as an N x N block, N from 1 to 4 (or WEVO_ZOOM)",
       .take = [&settings](std::string_view value) {
         // The callback holds a reference, so `settings` must outlive the returned options. A bad
         // value leaves zoom at 0, which doubles as the sign of a fault.
         settings.zoom = ZoomValue(value);
         return settings.zoom != 0 ? std::string() : BadZoom("--zoom", value);
       }},
      {.name = "help", .short_name = 'h', .help = "show this help and exit",
       .action = Action::kHelp},
      {.name = "version", .help = "show the version and exit", .action = Action::kVersion},
  };
}

void ReadEnvironment(CommandLine& line, Settings& settings, const char* zoom) {
  // An explicit --zoom wins over the variable, and a help request or an earlier fault is left as
  // it is.
  if (line.action != CommandLine::Action::kRun || settings.zoom != 0) return;
  if (zoom == nullptr || *zoom == '\0') return;
  settings.zoom = ZoomValue(zoom);
  if (settings.zoom != 0) return;
  line.action = CommandLine::Action::kError;
  line.error = BadZoom("WEVO_ZOOM", zoom);
  line.bad_value = true;
}

std::string Usage(std::string_view program, std::string_view app_name,
                  std::span<const Option> options) {
  std::string text = "Usage: " + std::string(program) + " [OPTION]...\n";
  text += "Starts " + std::string(app_name) + " in a window of its own.\n\nOptions:\n";
  text += OptionLines(options);
  // The manual page is named after the program in lower case: wevo(1).
  std::string page(app_name);
  // tolower is undefined for negative values, which a plain char outside ASCII can have; hence the
  // cast.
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

int Main(int argc, char** argv, const Program& program) {
  // Where the program's own code begins: what comes before it is the loader's and the static
  // objects' work.
  if (kernel::TraceOn()) kernel::TraceSpan("main", kernel::TraceClock(), kernel::TraceClock());
  CWinApp* app = AfxGetApp();
  const std::string exe =
      program.name.empty() ? BaseName(argc > 0 ? argv[0] : nullptr) : std::string(program.name);
  const std::string name = framework::ApplicationName(app, exe);
  if (app == nullptr) {
    std::fprintf(stderr, "%s: no application object\n", name.c_str());
    return 1;
  }
  // The command line is read before any display opens: --help needs no window.
  Settings settings;
  std::vector<Option> options = ProgramOptions(settings);
  options.insert(options.end(), program.options.begin(), program.options.end());
  // argc can be 0, and argc - 1 must not wrap round as a size.
  const std::size_t given = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
  CommandLine line = ParseCommandLine(options, {given > 0 ? argv + 1 : argv, given});
  ReadEnvironment(line, settings, std::getenv("WEVO_ZOOM"));
  if (line.action != CommandLine::Action::kRun) {
    const CommandLineTexts texts{.usage = Usage(exe, name, options),
                                 .version = VersionText(name) + "\n"};
    return ReportCommandLine(line, exe, texts);
  }

  // The headless display's handler keeps this address. Declared before `opened` and `run`, the
  // flag is destroyed after both.
  bool starved = false;
  OpenedDisplay opened;
  try {
    opened = OpenDisplay(settings.zoom, name, &starved);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: cannot start: out of memory\n", name.c_str());
    return 1;
  }
  if (opened.display == nullptr) {
    // The display says what failed, as "cannot open a window: <reason>".
    std::fprintf(stderr, "%s: %s\n", name.c_str(), opened.error.c_str());
    return 1;
  }
  framework::RunOptions run;
  run.display = std::move(opened.display);
  run.exe_name = exe;
  const int code = framework::RunApplication(*app, run);
  return starved ? 1 : code;
}

}  // namespace wevo::entry
