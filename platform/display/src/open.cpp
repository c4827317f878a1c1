// Which display a program gets: the table's entry that WEVO_DISPLAY names, or else the first
// that opens.
#include <cstdlib>
#include <string>

#include "table.h"

namespace wevo::display {
namespace {

// The entries as a user reads them: "a" (what a is), "b" (what b is) and "c" (what c is).
std::string Listed(std::span<const Entry* const> entries) {
  std::string list;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) list += i + 1 == entries.size() ? " and " : ", ";
    list += "\"" + std::string(entries[i]->name) + "\" (" +
            std::string(entries[i]->description) + ")";
  }
  return list;
}

}  // namespace

OpenResult Open(const OpenOptions& options) {
  SetProgramName(options.program);
  if (options.zoom < 0 || options.zoom > kMaxZoom) {
    return {nullptr, "cannot open a window: the zoom is " + std::to_string(options.zoom) +
                         " (expected 1 to " + std::to_string(kMaxZoom) + ")"};
  }
  std::string_view name = options.name;
  const char* env = std::getenv("WEVO_DISPLAY");
  if (name.empty() && env != nullptr) name = env;
  const std::span<const Entry* const> table = Displays();
  if (!name.empty()) {
    for (const Entry* entry : table) {
      if (entry->name == name) return entry->open(options.zoom);
    }
    return {nullptr, "cannot open a window: WEVO_DISPLAY is \"" + std::string(name) +
                         "\"; this build has " + Listed(table)};
  }
  OpenResult first;
  for (const Entry* entry : table) {
    if (entry->by_name_only) continue;
    OpenResult opened = entry->open(options.zoom);
    if (opened.display != nullptr) return opened;
    if (first.error.empty()) first = std::move(opened);
  }
  if (first.error.empty()) {
    first.error = "cannot open a window: this build has no window system, only " +
                  Listed(table) + ", which WEVO_DISPLAY must name";
  }
  return first;
}

}  // namespace wevo::display
