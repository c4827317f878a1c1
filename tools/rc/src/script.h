// The resource compiler proper: a resource script in, the resources' bytes out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats.h"
#include "token.h"

namespace wevo::rc {

inline constexpr std::uint16_t kRtBitmap = 2;
inline constexpr std::uint16_t kRtIcon = 3;
inline constexpr std::uint16_t kRtMenu = 4;
inline constexpr std::uint16_t kRtGroupIcon = 14;
inline constexpr std::uint16_t kRtVersion = 16;

// An integer identifier (name empty) or a string name.
struct ResourceName {
  std::uint16_t id = 0;
  std::string name;
};

struct Resource {
  ResourceName type;
  ResourceName name;
  std::uint16_t language = 0;
  Bytes data;
  Location where;
};

struct CompiledScript {
  std::vector<Resource> resources;            // in the order of the script
  std::vector<std::filesystem::path> inputs;  // every file read: script, headers, pictures
};

// Compiles a script, read through the C preprocessor `preprocessor` (preprocess.h).
// Resources take the language of the last LANGUAGE statement before them, LANG_NEUTRAL
// before the first. Throws CompileError.
CompiledScript CompileScript(const std::filesystem::path& script,
                             const std::vector<std::filesystem::path>& include_dirs,
                             const std::string& preprocessor = "cc");

}  // namespace wevo::rc
