// The resource script through the system's C preprocessor (cc -E -xc -DRC_INVOKED), as other
// resource compilers read theirs: includes, macros, conditions and comments are the
// preprocessor's; its line markers keep every token's file and line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "token.h"

namespace wevo::rc {

struct Preprocessed {
  std::vector<Token> tokens;
  std::vector<std::filesystem::path> files;  // every file read, the script first, absolute
};

// Runs `program -E -xc -undef -DRC_INVOKED ... -I dir... script` (an argument vector, no
// shell) and splits its output into tokens. The preprocessor's warnings go to standard
// error; its first error becomes a CompileError at the file and line it names.
Preprocessed Preprocess(const std::filesystem::path& script,
                        const std::vector<std::filesystem::path>& include_dirs,
                        const std::string& program);

// Splits one line of preprocessed text into tokens.
std::vector<Token> Tokenize(const std::string& line, const Location& where);

// Reads a whole file; a file larger than kMaxFileSize is an error.
inline constexpr std::uintmax_t kMaxFileSize = 64u << 20;
std::string ReadWholeFile(const std::filesystem::path& path, const Location& where);

}  // namespace wevo::rc
