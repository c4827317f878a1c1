// The resource script's preprocessor: comments, #include, object-like #define and #undef,
// conditional blocks (#if, #ifdef, #ifndef, #elif, #else, #endif), #error and #pragma.
// Its output is the script's token stream with every macro expanded.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "token.h"

namespace wevo::rc {

class Preprocessor {
 public:
  // include_dirs are searched after the including file's own folder.
  explicit Preprocessor(std::vector<std::filesystem::path> include_dirs);

  // The tokens of the script and of the scripts it includes. Files with a C header
  // extension (.h, .hh, .hpp, .hxx, .c) contribute only their directives, so a header
  // shared with C++ code may hold declarations. Throws CompileError.
  std::vector<Token> Run(const std::filesystem::path& script);

  // Every file read so far, the script first.
  const std::vector<std::filesystem::path>& files_read() const { return files_read_; }

 private:
  struct Conditional {
    bool parent_active;
    bool active;
    bool taken;
    bool seen_else;
    Location where;
  };

  void ProcessFile(const std::filesystem::path& path, bool header_only, int depth,
                   const Location& included_from, std::vector<Token>& out);
  void Directive(const std::string& line, const Location& where,
                 const std::filesystem::path& current, bool header_only, int depth,
                 std::vector<Conditional>& conditionals, std::vector<Token>& out);
  std::filesystem::path ResolveInclude(const std::string& name, bool quoted,
                                       const std::filesystem::path& current,
                                       const Location& where) const;
  void Expand(const std::vector<Token>& in, std::vector<Token>& out,
              std::set<std::string>& expanding, const Location* use_site) const;
  bool EvaluateCondition(const std::vector<Token>& tokens, const Location& where) const;

  std::vector<std::filesystem::path> include_dirs_;
  std::vector<std::filesystem::path> files_read_;
  std::map<std::string, std::vector<Token>> macros_;
};

// Splits one line of script text (comments already removed) into tokens.
std::vector<Token> Tokenize(const std::string& line, const Location& where);

// Reads a whole file; a file larger than kMaxFileSize is an error.
inline constexpr std::uintmax_t kMaxFileSize = 64u << 20;
std::string ReadWholeFile(const std::filesystem::path& path, const Location& where);

}  // namespace wevo::rc
