// Asking Fontconfig where a family's font is: for a font whose own file is missing.
#pragma once

#include <string>
#include <string_view>

namespace wevo::text {

// The file of the best scalable font for `family` at `pixel_size` (which may be a similar
// family), or empty with a message in *error when there is none. Fontconfig starts at the
// first call, reads its whole configuration, and stays for the rest of the process.
std::string FindFontFile(std::string_view family, int pixel_size, std::string* error);

}  // namespace wevo::text
