// wevo-record: Wevo's scenes as animated GIFs. See recorder.h.
#include <chrono>
#include <cstdio>
#include <span>
#include <string>

#include "entry/command_line.h"
#include "recorder.h"

int main(int argc, char** argv) {
  // argc may be 0, and argv[0] null, when the caller passes no program name. The fixed name then
  // serves in messages, and args below becomes an empty span instead of one of size -1.
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "wevo-record";
  const auto args = std::span<const char* const>(argv + (argc > 0 ? 1 : 0),
                                                 static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  const wevo::record::ParseResult parsed = wevo::record::ParseArguments(args);
  if (!parsed.options) {
    // --help on standard output; a fault, and the usage after it, on standard error.
    wevo::entry::CommandLine line;
    line.action = parsed.help ? wevo::entry::CommandLine::Action::kHelp
                              : wevo::entry::CommandLine::Action::kError;
    line.error = parsed.error;
    return wevo::entry::ReportCommandLine(
        line, program, {.usage = wevo::record::Usage(program), .usage_after_bad_value = true});
  }
  const wevo::record::Options& options = *parsed.options;
  // With the picture on standard output, what the recorder says goes to standard error.
  std::FILE* report = options.output == "-" ? stderr : stdout;
  // A steady clock, so that setting the system's time during a recording does not distort the
  // seconds reported.
  const auto start = std::chrono::steady_clock::now();
  const wevo::record::Result result = wevo::record::Record(options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Printed before the result is tested, so a failed recording names its seed as well and can be
  // repeated with --time. Record sets the seed before anything in it can fail.
  std::fprintf(report, "seed (--time): %lld\n", static_cast<long long>(result.seed));
  if (!result.ok) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), result.error.c_str());
    return 1;
  }
  // Only a warning: the file is complete, and the program still ends with status 0.
  if (result.approximated != 0) {
    std::fprintf(stderr,
                 "%s: %llu pixels had no entry of their own and show their nearest colour\n",
                 program.c_str(), static_cast<unsigned long long>(result.approximated));
  }
  std::fprintf(report, "%s: %d frames %d x %d (%d:%d), %ju bytes, %.2f s\n", options.output.c_str(),
               result.frames, result.width, result.height, options.first, options.last,
               result.bytes, seconds);
  return 0;
}
