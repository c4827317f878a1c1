/*
 * Parses and evaluates an integer expression in one pass by recursive descent, without building a
 * tree. Each binary precedence level calls the next tighter one for its operands and folds the
 * results from left to right, and a parenthesis starts again at the loosest level. All levels
 * advance the caller's position through one shared reference, so on success it rests behind the
 * last token used, and whatever follows is the caller's to judge.
 */
#include "expression.h"

#include <string>

namespace wevo::rc {
namespace {

class ExpressionParser {
 public:
  ExpressionParser(const std::vector<Token>& tokens, std::size_t& pos, const Location& end)
      : tokens_(tokens), pos_(pos), end_(end) {}

  Value Or() {
    Value v = And();
    while (IsPunct("|")) {
      ++pos_;
      v = Combine(v, And(), [](std::uint32_t a, std::uint32_t b) { return a | b; });
    }
    return v;
  }

 private:
  Value And() {
    Value v = Additive();
    while (IsPunct("&")) {
      ++pos_;
      v = Combine(v, Additive(), [](std::uint32_t a, std::uint32_t b) { return a & b; });
    }
    return v;
  }

  // Folding inside the loop groups to the left, so 10 - 3 - 2 is 5. Results below zero wrap: 1 - 2
  // is 0xFFFFFFFF.
  Value Additive() {
    Value v = Multiplicative();
    while (IsPunct("+") || IsPunct("-")) {
      bool plus = tokens_[pos_++].text == "+";
      v = Combine(v, Multiplicative(),
                  [plus](std::uint32_t a, std::uint32_t b) { return plus ? a + b : a - b; });
    }
    return v;
  }

  Value Multiplicative() {
    Value v = Unary();
    while (IsPunct("*") || IsPunct("/")) {
      const Token& op = tokens_[pos_++];
      Value rhs = Unary();
      // Must come before Combine, which does the division; the error points at the operator, not
      // at the divisor.
      if (op.text == "/" && rhs.number == 0) throw CompileError(op.where, "division by zero");
      bool times = op.text == "*";
      v = Combine(v, rhs,
                  [times](std::uint32_t a, std::uint32_t b) { return times ? a * b : a / b; });
    }
    return v;
  }

  // Prefix operators nest by recursion and apply from the inside out: -~0 negates 0xFFFFFFFF and
  // gives 1.
  Value Unary() {
    if (pos_ >= tokens_.size()) throw CompileError(end_, "expected a number");
    const Token& t = tokens_[pos_];
    if (t.kind == TokenKind::kNumber) {
      ++pos_;
      return {t.number, t.is_long};
    }
    if (t.kind == TokenKind::kPunct && (t.text == "-" || t.text == "~" || t.text == "+")) {
      ++pos_;
      Value v = Unary();
      if (t.text == "-") v.number = 0u - v.number;
      if (t.text == "~") v.number = ~v.number;
      return v;
    }
    if (t.kind == TokenKind::kPunct && t.text == "(") {
      ++pos_;
      Value v = Or();
      if (!IsPunct(")")) {
        throw CompileError(pos_ < tokens_.size() ? tokens_[pos_].where : end_, "expected ')'");
      }
      ++pos_;
      return v;
    }
    if (t.kind == TokenKind::kIdentifier) {
      throw CompileError(t.where, "'" + t.text + "' is not defined");
    }
    throw CompileError(t.where, "expected a number, found '" + t.text + "'");
  }

  template <typename Op>
  static Value Combine(Value a, Value b, Op op) {
    return {op(a.number, b.number), a.is_long || b.is_long};
  }

  bool IsPunct(const char* text) const {
    return pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::kPunct &&
           tokens_[pos_].text == text;
  }

  // Held by reference, so all three must outlive the parser; ParseExpression uses it only as a
  // temporary.
  const std::vector<Token>& tokens_;
  std::size_t& pos_;
  const Location& end_;
};

}  // namespace

Value ParseExpression(const std::vector<Token>& tokens, std::size_t& pos, const Location& end) {
  return ExpressionParser(tokens, pos, end).Or();
}

// Accepts the same first tokens as Unary and has to change with it. It looks at one token only, so
// a lone "(" passes here and still fails to parse.
bool StartsExpression(const std::vector<Token>& tokens, std::size_t pos) {
  if (pos >= tokens.size()) return false;
  const Token& t = tokens[pos];
  if (t.kind == TokenKind::kNumber) return true;
  return t.kind == TokenKind::kPunct &&
         (t.text == "(" || t.text == "-" || t.text == "~" || t.text == "+");
}

}  // namespace wevo::rc
