/*
 * Turns a resource script into one flat token list: included files are read in place, conditional
 * blocks are resolved and macros are expanded. ProcessFile strips the comments, splits the text
 * into lines and passes each line either to Directive or to Tokenize and Expand. Directive calls
 * ProcessFile again for an #include, so nested files append to the same output in reading order.
 * The macro table and the list of files read are shared by the whole run, while the stack of open
 * conditionals belongs to one file. Script errors are thrown as CompileError and end the run at
 * once.
 */
#include "preprocessor.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "expression.h"

namespace wevo::rc {

// A line of 0 means that no line applies; the message then reads "file: text" instead of "file:12:
// text".
CompileError::CompileError(const Location& where, const std::string& message)
    : std::runtime_error(where.file + (where.line > 0 ? ":" + std::to_string(where.line) : "") +
                         ": " + message) {}

namespace {

namespace fs = std::filesystem;

// The script itself has depth 0, so files nest through depths 0 to 31. A file that includes itself
// without a guard ends in an error here instead of exhausting the stack.
constexpr int kMaxIncludeDepth = 32;

// The platform's usual names for languages and version-block constants, so that scripts
// need no platform header.
constexpr std::pair<const char*, const char*> kBuiltinMacros[] = {
    {"RC_INVOKED", "1"},
    {"LANG_NEUTRAL", "0x00"},
    {"LANG_CHINESE", "0x04"},
    {"LANG_GERMAN", "0x07"},
    {"LANG_ENGLISH", "0x09"},
    {"LANG_FRENCH", "0x0c"},
    {"LANG_JAPANESE", "0x11"},
    {"LANG_KOREAN", "0x12"},
    {"SUBLANG_NEUTRAL", "0x00"},
    {"SUBLANG_DEFAULT", "0x01"},
    {"SUBLANG_SYS_DEFAULT", "0x02"},
    {"SUBLANG_ENGLISH_US", "0x01"},
    {"SUBLANG_ENGLISH_UK", "0x02"},
    {"SUBLANG_JAPANESE_JAPAN", "0x01"},
    {"VS_VERSION_INFO", "1"},
    {"VS_FFI_FILEFLAGSMASK", "0x0000003FL"},
    {"VS_FF_DEBUG", "0x00000001L"},
    {"VS_FF_PRERELEASE", "0x00000002L"},
    {"VS_FF_PATCHED", "0x00000004L"},
    {"VS_FF_PRIVATEBUILD", "0x00000008L"},
    {"VS_FF_INFOINFERRED", "0x00000010L"},
    {"VS_FF_SPECIALBUILD", "0x00000020L"},
    {"VOS_UNKNOWN", "0x00000000L"},
    {"VOS__WINDOWS32", "0x00000004L"},
    {"VOS_NT", "0x00040000L"},
    {"VOS_NT_WINDOWS32", "0x00040004L"},
    {"VOS_DOS_WINDOWS32", "0x00010004L"},
    {"VFT_UNKNOWN", "0x00000000L"},
    {"VFT_APP", "0x00000001L"},
    {"VFT_DLL", "0x00000002L"},
    {"VFT2_UNKNOWN", "0x00000000L"},
};

// The cast matters for bytes above 0x7F, which may be negative as char; passing a negative value
// to isalpha is undefined.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsIdentChar(char c) {
  return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The extension is compared in lower case, so RESOURCE.H counts as a header too.
bool IsHeaderOnly(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".hxx" || ext == ".c";
}

// Replaces comments with spaces, keeping every newline so that line numbers stay right.
std::string StripComments(const std::string& text, const std::string& file) {
  std::string out;
  out.reserve(text.size());
  // Holds the opening quote character while inside a literal and 0 outside, so that "a//b" is kept
  // as text.
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote != 0) {
      out += c;
      // An escaped character is copied along with its backslash, so \" does not end the literal. A
      // newline is left for the next pass, which closes the quote.
      if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
        out += text[++i];
      } else if (c == quote || c == '\n') {
        // A newline ends an open literal as well, so a lone apostrophe affects only the rest of
        // its own line.
        quote = 0;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      out += c;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      if (i < text.size()) out += '\n';
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      // Counted in the original text, because the error should name the line where the comment
      // opens.
      int start_line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + i, '\n'));
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) {
        throw CompileError({file, start_line}, "unterminated comment");
      }
      out += ' ';
      for (std::size_t j = i; j < end; ++j) {
        if (text[j] == '\n') out += '\n';
      }
      // This is the slash of the closing mark; the loop's own increment then steps past it.
      i = end + 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Text that ends in a newline yields one more, empty line: "a\n" gives "a" and "". Lines are not
// joined, even after a trailing backslash.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Locations are left out, so the same #define read from two places counts as equal. The spelling
// does count: 0x10 and 16 differ.
bool SameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Token& x, const Token& y) {
    return x.kind == y.kind && x.text == y.text && x.number == y.number && x.is_long == y.is_long;
  });
}

}  // namespace

// Errors are reported at where, the place that asked for the file, not at the file itself.
std::string ReadWholeFile(const fs::path& path, const Location& where) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    throw CompileError(where, "cannot open '" + path.string() + "': no such file");
  }
  if (!fs::is_regular_file(status)) {
    throw CompileError(where, "cannot open '" + path.string() + "': not a regular file");
  }
  auto size = fs::file_size(path, ec);
  if (ec) throw CompileError(where, "cannot read '" + path.string() + "': " + ec.message());
  // Checked before the file is opened, so that an oversized file is not loaded into memory.
  if (size > kMaxFileSize) throw CompileError(where, "'" + path.string() + "' is too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CompileError(where, "cannot open '" + path.string() + "'");
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CompileError(where, "cannot read '" + path.string() + "'");
  return data;
}

// Each pass of the outer loop skips one blank or builds one token that carries the given location.
// A string has to close on its own line, and a character that starts no token is an error.
std::vector<Token> Tokenize(const std::string& line, const Location& where) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    Token t;
    t.where = where;
    // Must come before the identifier branch, which would otherwise take the L as a name. The
    // prefix is dropped, so L"x" and "x" give the same token.
    if (c == '"' || (c == 'L' && i + 1 < line.size() && line[i + 1] == '"')) {
      if (c == 'L') ++i;
      ++i;
      t.kind = TokenKind::kString;
      bool closed = false;
      while (i < line.size()) {
        char s = line[i++];
        if (s == '"') {
          if (i < line.size() && line[i] == '"') {  // "" stands for one quote
            t.text += '"';
            ++i;
            continue;
          }
          closed = true;
          break;
        }
        if (s != '\\') {
          t.text += s;
          continue;
        }
        // A backslash as the last character leaves closed false, so the string is reported as
        // unterminated.
        if (i >= line.size()) break;
        char e = line[i++];
        switch (e) {
          case '"':
            t.text += '"';
            break;
          case '\\':
            t.text += '\\';
            break;
          case 'n':
            t.text += '\n';
            break;
          case 't':
            t.text += '\t';
            break;
          case 'r':
            t.text += '\r';
            break;
          case 'a':
            t.text += '\a';
            break;
          // Takes a single digit: \01 is a NUL byte followed by the character 1.
          case '0':
            t.text += '\0';
            break;
          default:
            throw CompileError(where, std::string("unknown escape sequence '\\") + e + "'");
        }
      }
      if (!closed) throw CompileError(where, "unterminated string");
    } else if (IsIdentStart(c)) {
      t.kind = TokenKind::kIdentifier;
      while (i < line.size() && IsIdentChar(line[i])) t.text += line[i++];
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      t.kind = TokenKind::kNumber;
      std::size_t start = i;
      // A leading 0 does not mean octal: 010 is ten.
      int base = 10;
      if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
        base = 16;
        i += 2;
      }
      // At most 0xFFFFFFFF before each digit, so one more multiply and add cannot overflow 64 bits
      // and the range check below sees the true value.
      std::uint64_t value = 0;
      std::size_t digits = 0;
      for (; i < line.size(); ++i, ++digits) {
        char d = line[i];
        int v;
        if (d >= '0' && d <= '9') {
          v = d - '0';
        } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(d)) != 0) {
          v = std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
        } else {
          break;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(v);
        if (value > 0xFFFFFFFFull) {
          throw CompileError(where, "number does not fit in 32 bits");
        }
      }
      // Suffix letters may come in any order and number, but only L is remembered, in is_long.
      while (i < line.size() &&
             (line[i] == 'L' || line[i] == 'l' || line[i] == 'U' || line[i] == 'u')) {
        if (line[i] == 'L' || line[i] == 'l') t.is_long = true;
        ++i;
      }
      t.text = line.substr(start, i - start);
      // No digits means a bare 0x; a name character straight after the number catches 12ab. The
      // message shows the whole run, not just the part that parsed.
      if (digits == 0 || (i < line.size() && IsIdentChar(line[i]))) {
        std::size_t end = i;
        while (end < line.size() && IsIdentChar(line[end])) ++end;
        throw CompileError(where, "invalid number '" + line.substr(start, end - start) + "'");
      }
      t.number = static_cast<std::uint32_t>(value);
    } else if (std::string_view(",()+-~*/|&{}").find(c) != std::string_view::npos) {
      // Each operator is one character: && arrives as two tokens, and <, = or ! is an error even
      // in an #if.
      t.kind = TokenKind::kPunct;
      t.text = std::string(1, c);
      ++i;
    } else {
      std::string shown = std::isprint(static_cast<unsigned char>(c)) != 0
                              ? std::string(1, c)
                              : "\\x" + std::to_string(static_cast<unsigned char>(c));
      throw CompileError(where, "unexpected character '" + shown + "'");
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

Preprocessor::Preprocessor(std::vector<fs::path> include_dirs)
    : include_dirs_(std::move(include_dirs)) {
  // Built-in macros share the table with the script's own, so a script may #undef them or define
  // them again with the same tokens.
  for (const auto& [name, value] : kBuiltinMacros) {
    macros_[name] = Tokenize(value, {"<built-in>", 0});
  }
}

std::vector<Token> Preprocessor::Run(const fs::path& script) {
  std::vector<Token> out;
  ProcessFile(script, false, 0, {script.string(), 0}, out);
  return out;
}

void Preprocessor::ProcessFile(const fs::path& path, bool header_only, int depth,
                               const Location& included_from, std::vector<Token>& out) {
  std::string file = path.string();
  std::string text = ReadWholeFile(path, included_from);
  // Recorded before the lines are handled, so a file precedes those it includes. A file included
  // twice is listed twice.
  files_read_.push_back(fs::absolute(path).lexically_normal());
  // A UTF-8 byte order mark would otherwise stand before a # on the first line and hide it.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<std::string> lines = SplitLines(StripComments(text, file));

  // Local to this call, so each #if has to be closed in the file that opened it.
  std::vector<Conditional> conditionals;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    Location where{file, static_cast<int>(n + 1)};
    std::size_t first = line.find_first_not_of(" \t\f\v");
    if (first != std::string::npos && line[first] == '#') {
      // Directives are passed on even from skipped blocks, because nested #if and #endif lines
      // there still have to be paired.
      Directive(line.substr(first + 1), where, path, header_only, depth, conditionals, out);
      continue;
    }
    bool active = conditionals.empty() || conditionals.back().active;
    // Leaving before Tokenize lets skipped blocks and headers hold text it would refuse, such as a
    // semicolon.
    if (!active || header_only) continue;
    std::vector<Token> tokens = Tokenize(line, where);
    std::set<std::string> expanding;
    Expand(tokens, out, expanding, nullptr);
  }
  if (!conditionals.empty()) {
    throw CompileError(conditionals.back().where, "#if without #endif");
  }
}

void Preprocessor::Directive(const std::string& line, const Location& where,
                             const fs::path& current, bool header_only, int depth,
                             std::vector<Conditional>& conditionals, std::vector<Token>& out) {
  std::size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  std::string name;
  while (i < line.size() && IsIdentChar(line[i])) name += line[i++];
  std::string rest = line.substr(i);
  bool active = conditionals.empty() || conditionals.back().active;

  // Reads the rest of the line as exactly one name; further tokens are an error.
  auto single_name = [&](const char* directive) {
    std::vector<Token> tokens = Tokenize(rest, where);
    if (tokens.size() != 1 || tokens[0].kind != TokenKind::kIdentifier) {
      throw CompileError(where, std::string("#") + directive + " expects one name");
    }
    return tokens[0].text;
  };

  if (name == "if" || name == "ifdef" || name == "ifndef") {
    bool value = false;
    // Inside a skipped block the condition is not evaluated, so it may be malformed without an
    // error.
    if (active) {
      if (name == "if") {
        value = EvaluateCondition(Tokenize(rest, where), where);
      } else {
        bool defined = macros_.count(single_name(name.c_str())) != 0;
        value = name == "ifdef" ? defined : !defined;
      }
    }
    // In a skipped block parent_active is false, which keeps the later #elif and #else branches
    // off as well, whatever their conditions say.
    conditionals.push_back({active, active && value, active && value, false, where});
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (conditionals.empty()) throw CompileError(where, "#" + name + " without #if");
    Conditional& c = conditionals.back();
    if (name == "endif") {
      conditionals.pop_back();
      return;
    }
    if (c.seen_else) throw CompileError(where, "#" + name + " after #else");
    if (name == "else") {
      c.seen_else = true;
      c.active = c.parent_active && !c.taken;
    } else {
      // Evaluated only while no earlier branch was taken; after #if 1, the condition of an #elif
      // is not even tokenized.
      c.active = c.parent_active && !c.taken && EvaluateCondition(Tokenize(rest, where), where);
    }
    // Stays set once a branch has run: with #if 0, #elif 1, #elif 1, only the second branch is
    // active.
    c.taken = c.taken || c.active;
    return;
  }
  if (!active) return;  // anything else in a skipped block is not looked at

  if (name.empty()) {
    // A # alone on its line is accepted and does nothing.
    if (rest.find_first_not_of(" \t\f\v\r") != std::string::npos) {
      throw CompileError(where, "invalid preprocessor directive");
    }
  } else if (name == "pragma") {
    // Pragmas say nothing to the resource compiler.
  } else if (name == "include") {
    // The name is cut from the raw text instead of from tokens, so a backslash in a path is not
    // read as an escape and macros are not expanded.
    std::size_t s = rest.find_first_not_of(" \t\f\v");
    if (s == std::string::npos || (rest[s] != '"' && rest[s] != '<')) {
      throw CompileError(where, "#include expects \"file\" or <file>");
    }
    char close = rest[s] == '"' ? '"' : '>';
    std::size_t e = rest.find(close, s + 1);
    if (e == std::string::npos || e == s + 1 ||
        rest.find_first_not_of(" \t\f\v", e + 1) != std::string::npos) {
      throw CompileError(where, "#include expects \"file\" or <file>");
    }
    if (depth + 1 >= kMaxIncludeDepth) throw CompileError(where, "#include nested too deeply");
    fs::path target = ResolveInclude(rest.substr(s + 1, e - s - 1), close == '"', current, where);
    // header_only is inherited: a script included from a header also contributes only its
    // directives.
    ProcessFile(target, header_only || IsHeaderOnly(target), depth + 1, where, out);
  } else if (name == "define") {
    std::size_t s = 0;
    while (s < rest.size() && IsSpace(rest[s])) ++s;
    std::size_t e = s;
    while (e < rest.size() && IsIdentChar(rest[e])) ++e;
    if (e == s || !IsIdentStart(rest[s])) throw CompileError(where, "#define expects a name");
    std::string macro = rest.substr(s, e - s);
    // Only a parenthesis that touches the name marks a function-like macro; #define A (1) is an
    // ordinary one.
    if (e < rest.size() && rest[e] == '(') {
      throw CompileError(where, "function-like macro '" + macro + "' is not supported");
    }
    // The body is stored unexpanded and its names are looked up at each use, so #define A B
    // followed by #define B 2 makes A yield 2.
    std::vector<Token> body = Tokenize(rest.substr(e), where);
    auto it = macros_.find(macro);
    if (it != macros_.end() && !SameTokens(it->second, body)) {
      throw CompileError(where, "'" + macro + "' redefined with a different value");
    }
    macros_[macro] = std::move(body);
  } else if (name == "undef") {
    // Removing a name that is not defined is not an error.
    macros_.erase(single_name("undef"));
  } else if (name == "error") {
    throw CompileError(where, "#error" + rest);
  } else {
    throw CompileError(where, "unsupported directive #" + name);
  }
}

// Tries the folder of the including file first for the quoted form, then the include folders in
// their given order; the first regular file wins. Backslashes become slashes so that paths in the
// Windows style work on other systems, while the error shows the name as written.
fs::path Preprocessor::ResolveInclude(const std::string& name, bool quoted, const fs::path& current,
                                      const Location& where) const {
  std::string portable = name;
  std::replace(portable.begin(), portable.end(), '\\', '/');
  fs::path wanted(portable);
  std::vector<fs::path> candidates;
  if (wanted.is_absolute()) {
    candidates.push_back(wanted);
  } else {
    if (quoted) candidates.push_back(current.parent_path() / wanted);
    for (const auto& dir : include_dirs_) candidates.push_back(dir / wanted);
  }
  for (const auto& c : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(c, ec)) return c;
  }
  throw CompileError(where, "cannot find include file '" + name + "'");
}

// Replaces macros recursively; expanding holds the names now being replaced. With A defined as B
// and B as A, the inner A is copied as a plain name, which ends the recursion. The name is erased
// afterwards so that a second use on the line expands too. in and out must be different vectors,
// since out grows while in is read.
void Preprocessor::Expand(const std::vector<Token>& in, std::vector<Token>& out,
                          std::set<std::string>& expanding, const Location* use_site) const {
  for (const Token& t : in) {
    if (t.kind == TokenKind::kIdentifier && expanding.count(t.text) == 0) {
      auto it = macros_.find(t.text);
      if (it != macros_.end()) {
        expanding.insert(t.text);
        // The outermost use is passed down, so errors in tokens from nested macros point at the
        // line that used the macro, not at its #define.
        Expand(it->second, out, expanding, use_site != nullptr ? use_site : &t.where);
        expanding.erase(t.text);
        continue;
      }
    }
    out.push_back(t);
    if (use_site != nullptr) out.back().where = *use_site;
  }
}

bool Preprocessor::EvaluateCondition(const std::vector<Token>& tokens,
                                     const Location& where) const {
  // "defined NAME" and "defined(NAME)" are answered before any macro is expanded.
  std::vector<Token> resolved;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::kIdentifier || tokens[i].text != "defined") {
      resolved.push_back(tokens[i]);
      continue;
    }
    bool paren = i + 1 < tokens.size() && tokens[i + 1].text == "(";
    // Index of the name. For defined(X) at i = 0, n is 2 and i moves on to 3, the closing
    // parenthesis.
    std::size_t n = i + (paren ? 2 : 1);
    if (n >= tokens.size() || tokens[n].kind != TokenKind::kIdentifier ||
        (paren && (n + 1 >= tokens.size() || tokens[n + 1].text != ")"))) {
      throw CompileError(where, "'defined' expects a name");
    }
    // Copied from the word "defined" so that the resulting number keeps its location.
    Token value = tokens[i];
    value.kind = TokenKind::kNumber;
    value.number = macros_.count(tokens[n].text) != 0 ? 1 : 0;
    value.text = value.number != 0 ? "1" : "0";
    resolved.push_back(value);
    i = paren ? n + 1 : n;
  }
  std::vector<Token> expanded;
  std::set<std::string> expanding;
  Expand(resolved, expanded, expanding, nullptr);
  for (Token& t : expanded) {  // a name left over is an undefined macro, which counts as 0
    if (t.kind == TokenKind::kIdentifier) {
      t.kind = TokenKind::kNumber;
      t.number = 0;
    }
  }
  if (expanded.empty()) throw CompileError(where, "#if expects an expression");
  std::size_t pos = 0;
  Value v = ParseExpression(expanded, pos, where);
  // Catches tokens the expression did not use, as in #if 1 2.
  if (pos != expanded.size()) throw CompileError(where, "unexpected text after #if expression");
  return v.number != 0;
}

}  // namespace wevo::rc
