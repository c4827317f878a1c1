// Writes a compiled script as C++ source and its inputs as a make-style depfile.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "script.h"

namespace wevo::rc {

// A translation unit that defines wevo::kernel::ModuleResourceTable() with every resource's
// bytes as static const data, 16-byte aligned so that headers inside can be read in place.
std::string EmitTable(const std::vector<Resource>& resources, const std::string& source_name);

// "target: input input ..." with spaces, '#' and '$' escaped.
std::string EmitDepfile(const std::filesystem::path& target,
                        const std::vector<std::filesystem::path>& inputs);

}  // namespace wevo::rc
