// Tokens of a resource script and the error that the compiler reports.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace wevo::rc {

// Where a token or an error comes from. A line of 0 means "the file as a whole".
struct Location {
  std::string file;
  int line = 0;
};

enum class TokenKind { kIdentifier, kNumber, kString, kPunct };

struct Token {
  TokenKind kind = TokenKind::kPunct;
  std::string text;  // identifier or punctuator spelling; a string's decoded UTF-8 contents
  std::uint32_t number = 0;
  bool is_long = false;  // the number carried an L suffix: a 32-bit value in version data
  Location where;
};

// Everything the compiler rejects ends in this error; what() reads "file:line: message".
class CompileError : public std::runtime_error {
 public:
  CompileError(const Location& where, const std::string& message);
};

}  // namespace wevo::rc
