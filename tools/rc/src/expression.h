// Integer expressions of resource scripts: numbers, parentheses, unary - and ~,
// * and /, + and -, & and |, with C precedence and unsigned 32-bit arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "token.h"

namespace wevo::rc {

struct Value {
  std::uint32_t number = 0;
  bool is_long = false;  // some operand carried an L suffix
};

// Parses the expression that starts at tokens[pos] and leaves pos behind it. An identifier,
// a string or the end of the tokens where an operand is due is an error; `end` locates
// an error at the end of the tokens.
Value ParseExpression(const std::vector<Token>& tokens, std::size_t& pos, const Location& end);

// True when tokens[pos] can start an expression.
bool StartsExpression(const std::vector<Token>& tokens, std::size_t pos);

}  // namespace wevo::rc
