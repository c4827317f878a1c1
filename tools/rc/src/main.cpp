// wevo-rc: compiles a resource script into a C++ resource table.
//
//   wevo-rc [-I dir]... [--cpp program] [--depfile file.d] -o table.cpp script.rc
//
// The script is read through the C preprocessor `program` (default cc), run with -E.
// Exit status 0 on success, 1 on an error in the script (reported as file:line: message),
// 2 on a usage error.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "emit.h"
#include "output_file.h"
#include "script.h"

namespace {

namespace fs = std::filesystem;

int Usage(const char* message) {
  std::fprintf(stderr,
               "wevo-rc: %s\nusage: wevo-rc [-I dir]... [--cpp program] [--depfile file.d] -o out.cpp "
               "script.rc\n",
               message);
  return 2;
}

// Writes the whole file or leaves what was there (tools::WriteFile); false after saying why.
bool WriteFile(const fs::path& path, const std::string& text) {
  std::string error;
  if (wevo::tools::WriteFile(path, std::as_bytes(std::span(text)), &error)) return true;
  std::fprintf(stderr, "wevo-rc: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> include_dirs;
  fs::path output, depfile, script;
  std::string preprocessor = "cc";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-I" || arg == "-o" || arg == "--depfile" || arg == "--cpp") {
      if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
      const char* v = argv[++i];
      if (arg == "-I") include_dirs.emplace_back(v);
      if (arg == "-o") output = v;
      if (arg == "--depfile") depfile = v;
      if (arg == "--cpp") preprocessor = v;
    } else if (arg.rfind("-I", 0) == 0 && arg.size() > 2) {
      include_dirs.emplace_back(arg.substr(2));
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (script.empty()) {
      script = arg;
    } else {
      return Usage("more than one script given");
    }
  }
  if (script.empty()) return Usage("no script given");
  if (output.empty()) return Usage("no output file given (-o)");

  try {
    wevo::rc::CompiledScript compiled = wevo::rc::CompileScript(script, include_dirs, preprocessor);
    if (!WriteFile(output, wevo::rc::EmitTable(compiled.resources, script.filename().string())) ||
        (!depfile.empty() && !WriteFile(depfile, wevo::rc::EmitDepfile(output, compiled.inputs)))) {
      return 1;
    }
  } catch (const wevo::rc::CompileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wevo-rc: %s\n", e.what());
    return 1;
  }
  return 0;
}
