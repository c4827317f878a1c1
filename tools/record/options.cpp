// wevo-record's command line, read by the parser of every program on the class library.
#include <charconv>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "entry/command_line.h"
#include "entry/entry.h"
#include "recorder.h"

namespace wevo::record {
namespace {

// Accepts a whole decimal number and nothing around it: from_chars takes neither leading spaces
// nor a plus sign, and the test on end refuses "12x". In that last case *out already holds 12, so
// callers must not use it after false.
bool ParseInt(std::string_view text, int* out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

// FIRST:LAST, both inside the scene, FIRST <= LAST.
bool ParseFrames(std::string_view text, int* first, int* last) {
  // Splits at the first colon. "10:19" gives 10 and 19, "5:5" is a single frame, and "1:2:3" fails
  // because "2:3" is not a number.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return ParseInt(text.substr(0, colon), first) && ParseInt(text.substr(colon + 1), last) &&
         *first >= 0 && *first <= *last && *last < kSceneFrames;
}

// The recorder's options; `take` records them in `options` (and `have_scene`).
std::vector<entry::Option> OptionTable(Options& options, bool& have_scene) {
  using Action = entry::CommandLine::Action;
  // Each callback returns an empty string to accept its value, or the message for the user. They
  // hold references to the caller's options and have_scene, so both must outlive the table.
  return {
      {.name = "scene",
       .value_name = "free|against",
       .help = "the scene: Free Move or Against Move",
       .take = [&](std::string_view value) -> std::string {
         if (value == "free") {
           options.scene = Scene::kFreeMove;
         } else if (value == "against") {
           options.scene = Scene::kAgainstMove;
         } else {
           return "--scene: '" + std::string(value) + "' is neither free nor against";
         }
         // Tells ParseArguments that a scene was chosen; the value of options.scene alone would
         // not show whether it was given or is the default.
         have_scene = true;
         return {};
       }},
      {.name = "output",
       .value_name = "FILE",
       .help = "the animated GIF to write (- for standard output)",
       .take = [&](std::string_view value) -> std::string {
         // An empty name is refused here because ParseArguments reads an empty options.output as
         // an option that was not given.
         if (value.empty()) return "--output needs a file name";
         options.output = std::string(value);
         return {};
       }},
      {.name = "time",
       .value_name = "SECONDS",
       .help = "the calendar time that seeds Free Move (default: now)",
       .take = [&](std::string_view value) -> std::string {
         // Stays empty without --time, and Record then takes the current time.
         options.time = entry::SecondsValue(value);
         if (!options.time) return "--time needs a number of seconds since 1970, 0 or more";
         return {};
       }},
      {.name = "window",
       .help = "the whole window with its menu bar (default: the client area)",
       .take = [&](std::string_view) -> std::string {
         options.window = true;
         return {};
       }},
      {.name = "frames",
       .value_name = "FIRST:LAST",
       .help = "the scene's frames to write, 0 to 1999 (default 0:1999)",
       .take = [&](std::string_view value) -> std::string {
         // The range test comes after both numbers are stored, so first and last may have changed
         // even when the value is refused.
         if (ParseFrames(value, &options.first, &options.last)) return {};
         return "--frames needs FIRST:LAST with 0 <= FIRST <= LAST <= " +
                std::to_string(kSceneFrames - 1);
       }},
      {.name = "zoom",
       .value_name = "N",
       .help = "each pixel as an N x N block, N from 1 to 4 (default 1)",
       .take = [&](std::string_view value) -> std::string {
         // ZoomValue reports a bad value as 0, which is outside the allowed range and so cannot be
         // confused with a real zoom.
         options.zoom = entry::ZoomValue(value);
         if (options.zoom != 0) return {};
         return "--zoom needs a whole number from 1 to " + std::to_string(display::kMaxZoom);
       }},
      // Taken, but not listed in the usage.
      {.name = "help", .short_name = 'h', .action = Action::kHelp},
  };
}

}  // namespace

std::string Usage(const std::string& program) {
  // The table's callbacks need variables to refer to; these two serve for that and are then
  // dropped.
  Options options;
  bool have_scene = false;
  return "usage: " + program +
         " --scene free|against --output FILE [--time SECONDS] [--window]"
         " [--frames FIRST:LAST] [--zoom N]\n" +
         entry::OptionLines(OptionTable(options, have_scene));
}

// Fills exactly one part of the result: options when the program can run, help when it was asked
// for, or error. main tests options first and turns the other two into output.
ParseResult ParseArguments(std::span<const char* const> args) {
  ParseResult result;
  Options options;
  bool have_scene = false;
  const entry::CommandLine line =
      entry::ParseCommandLine(OptionTable(options, have_scene), args);
  switch (line.action) {
    case entry::CommandLine::Action::kHelp:
    case entry::CommandLine::Action::kVersion:  // not among its options
      result.help = true;
      break;
    case entry::CommandLine::Action::kError:
      result.error = line.error;
      break;
    case entry::CommandLine::Action::kRun:
      // Required options can be checked only after the whole line has been read. With both
      // missing, the scene is the one reported.
      if (!have_scene) {
        result.error = "--scene is missing";
      } else if (options.output.empty()) {
        result.error = "--output is missing";
      } else {
        // The options reach the result here and nowhere else, so a half-filled set from a rejected
        // line is never returned.
        result.options = std::move(options);
      }
      break;
  }
  return result;
}

}  // namespace wevo::record
