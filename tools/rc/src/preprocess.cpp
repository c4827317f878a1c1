/*
 * Runs a resource script through an external C preprocessor and turns the output into one flat
 * list of tokens, together with the list of files that went into it. Preprocess checks the script,
 * builds the command line and starts the child; it then walks the child's output line by line,
 * where line markers set the current position and the remaining text goes to Tokenize. That
 * position is copied into each token, so a later error can name the source line instead of a line
 * of the preprocessed text. ReadWholeFile stands apart from this path and loads a file's raw bytes
 * under the same size limit.
 */
#include "preprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

// POSIX leaves this declaration to the program. RunProgram passes it on so that the child gets the
// parent's environment.
extern char** environ;

namespace wevo::rc {

CompileError::CompileError(const Location& where, const std::string& message)
    : std::runtime_error(where.file + (where.line > 0 ? ":" + std::to_string(where.line) : "") +
                         ": " + message) {}

namespace {

namespace fs = std::filesystem;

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

// The cast matters for bytes above 127, as in UTF-8 text: where char is signed they are negative,
// and passing such a value to isalpha is undefined.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsIdentChar(char c) {
  return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}
// '\r' counts as a space, so the line ends of a CRLF script vanish between tokens. '\n' is absent
// because Tokenize gets single lines.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  // Takes ownership of fd; -1 stands for no descriptor.
  explicit Fd(int fd = -1) : fd_(fd) {}
  // A copy would close the same number twice, and by then it may belong to another open file.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  // Resetting to -1 makes a second call harmless, so the destructor may follow an early Close.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads until the end of the input. The block that would push the result past limit is dropped and
// sets too_large, so the returned text never exceeds limit; exactly limit bytes still pass.
std::string ReadAll(int fd, std::size_t limit, bool* too_large) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal interrupted the read before any data came; this is not the end of the input.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (out.size() + static_cast<std::size_t>(n) > limit) {
      *too_large = true;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

struct Run {
  int status = 0;  // as waitpid gives it
  std::string out, err;
  bool too_large = false;
};

// Runs the program with the arguments, no shell between; its standard output and error are
// read whole (the error through a temporary file, so that neither pipe can block the other).
Run RunProgram(const std::vector<std::string>& args, const Location& where) {
  int pipe_fds[2];
  // O_CLOEXEC keeps the original pipe ends out of the started program. The copy made by adddup2
  // below does not inherit the flag, so standard output stays open there.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    throw CompileError(where, std::string("cannot run the preprocessor: ") + std::strerror(errno));
  }
  Fd read_end(pipe_fds[0]), write_end(pipe_fds[1]);
  std::FILE* err_file = std::tmpfile();
  if (err_file == nullptr) {
    throw CompileError(where, std::string("cannot run the preprocessor: ") + std::strerror(errno));
  }
  std::vector<char*> argv;
  // The pointers refer into args, which must stay unchanged until the spawn. The cast only
  // satisfies the signature; posix_spawnp does not write to the strings.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty standard input the child can neither wait for a terminal nor consume input meant
  // for this program.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(err_file), STDERR_FILENO);
  pid_t pid = 0;
  // The p variant searches PATH for a bare name such as "cc". It returns the error number instead
  // of setting errno, hence strerror(spawned) below.
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own write end before reading: while it stays open, the pipe never
  // reports its end and ReadAll would wait forever.
  write_end.Close();
  if (spawned != 0) {
    std::fclose(err_file);
    throw CompileError(where, "cannot run the preprocessor '" + args[0] +
                                  "': " + std::strerror(spawned));
  }
  Run run;
  // Reading comes before waitpid. In the other order a child with more output than the pipe holds
  // would block in its write while the parent waits for it to exit.
  run.out = ReadAll(read_end.get(), kMaxFileSize, &run.too_large);
  read_end.Close();  // a preprocessor still writing gets SIGPIPE
  while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  // The child's standard error shares this file's offset, which now stands behind the last
  // message, so reading has to start again from the front.
  std::rewind(err_file);
  bool err_too_large = false;
  // Messages are kept up to 1 MiB. Longer ones are cut without an error, since the text only
  // serves for reporting.
  run.err = ReadAll(fileno(err_file), 1u << 20, &err_too_large);
  std::fclose(err_file);
  return run;
}

// The preprocessor's first error, "file:line[:column]: [fatal ]error: message"; false when
// its output holds none.
bool ParseError(const std::string& err, Location* where, std::string* message) {
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    std::string_view line(err.data() + start, end - start);
    start = end + 1;
    for (std::string_view marker : {": fatal error: ", ": error: "}) {
      std::size_t at = line.find(marker);
      if (at == std::string_view::npos) continue;
      std::string_view place = line.substr(0, at);
      // Up to two trailing numbers: the line, then the column.
      int numbers[2] = {0, 0};
      int count = 0;
      while (count < 2) {
        std::size_t colon = place.rfind(':');
        if (colon == std::string_view::npos || colon + 1 == place.size()) break;
        std::string_view digits = place.substr(colon + 1);
        if (!std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
            digits.size() > 9) {
          break;
        }
        // The nine-digit limit above keeps stoi from overflowing an int.
        numbers[count++] = std::stoi(std::string(digits));
        place = place.substr(0, colon);
      }
      // A message without a line number, such as "cc: fatal error: ...", names no place in a
      // script. The search goes on, and if nothing fits the caller falls back to the first line of
      // the output.
      if (count == 0) continue;
      where->file = std::string(place);
      where->line = numbers[count - 1];
      *message = std::string(line.substr(at + marker.size()));
      return true;
    }
  }
  return false;
}

// The file name of a line marker, "name" with the C escapes the preprocessor writes.
std::string MarkerFileName(std::string_view quoted) {
  std::string name;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"') break;
    if (c != '\\' || i + 1 >= quoted.size()) {
      name += c;
      continue;
    }
    char e = quoted[++i];
    // Up to three octal digits form one byte: \303 gives 3*64 + 0*8 + 3 = 195, the first byte of a
    // two-byte UTF-8 character.
    if (e >= '0' && e <= '7') {
      int v = 0;
      for (int k = 0; k < 3 && i < quoted.size() && quoted[i] >= '0' && quoted[i] <= '7';
           ++k, ++i) {
        v = v * 8 + (quoted[i] - '0');
      }
      // The digit loop stops one past the last digit, and the outer loop advances once more.
      --i;
      name += static_cast<char>(v);
    } else {
      name += e;
    }
  }
  return name;
}

}  // namespace

// Returns the bytes unchanged. The path must lead to a regular file, directly or through a
// symbolic link, and its size is checked before anything is loaded.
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
  if (size > kMaxFileSize) throw CompileError(where, "'" + path.string() + "' is too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CompileError(where, "cannot open '" + path.string() + "'");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CompileError(where, "cannot read '" + path.string() + "'");
  return data;
}

// Splits one line, which must hold whole tokens: a string cannot continue on the next line.
// Comments need no handling because the preprocessor has removed them, so '/' is always an
// operator.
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
    // Tested before identifiers, or the L of L"text" would become a token of its own. The prefix
    // leaves no trace in the token.
    if (c == '"' || (c == 'L' && i + 1 < line.size() && line[i + 1] == '"')) {
      if (c == 'L') ++i;
      ++i;
      t.kind = TokenKind::kString;
      bool closed = false;
      while (i < line.size()) {
        char s = line[i++];
        if (s == '"') {
          // So "a""b" is the single string a"b, while "a" "b" with a space between gives two
          // tokens.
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
        // A backslash at the very end of the line leaves closed false and is reported as an
        // unterminated string.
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
          // Only this one digit is taken: \012 becomes a NUL followed by the characters 1 and 2.
          // The NUL is kept as part of the text.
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
      int base = 10;
      // Only 0x changes the base. A leading zero does not mean octal, so 010 is ten.
      if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
        base = 16;
        i += 2;
      }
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
        // Checking after each digit keeps value within 32 bits before the next step, so the 64-bit
        // product cannot overflow. 0xFFFFFFFF passes, 0x100000000 is refused.
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(v);
        if (value > 0xFFFFFFFFull) {
          throw CompileError(where, "number does not fit in 32 bits");
        }
      }
      // Suffix letters may come in any number and order. U is accepted but not recorded; L sets
      // is_long.
      while (i < line.size() &&
             (line[i] == 'L' || line[i] == 'l' || line[i] == 'U' || line[i] == 'u')) {
        if (line[i] == 'L' || line[i] == 'l') t.is_long = true;
        ++i;
      }
      t.text = line.substr(start, i - start);
      // Catches "0x" without digits and a number that runs into a word, such as 12ab; the message
      // shows the whole word.
      if (digits == 0 || (i < line.size() && IsIdentChar(line[i]))) {
        std::size_t end = i;
        while (end < line.size() && IsIdentChar(line[end])) ++end;
        throw CompileError(where, "invalid number '" + line.substr(start, end - start) + "'");
      }
      t.number = static_cast<std::uint32_t>(value);
    } else if (std::string_view(",()+-~*/|&{}").find(c) != std::string_view::npos) {
      // Each operator is a token by itself, and so is a sign: -5 gives '-' and 5.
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

Preprocessed Preprocess(const fs::path& script, const std::vector<fs::path>& include_dirs,
                        const std::string& program) {
  const Location whole{script.string(), 0};
  std::error_code ec;
  auto status = fs::status(script, ec);
  if (ec || !fs::exists(status)) {
    throw CompileError(whole, "cannot open '" + script.string() + "': no such file");
  }
  if (!fs::is_regular_file(status)) {
    throw CompileError(whole, "cannot open '" + script.string() + "': not a regular file");
  }

  // -xc makes the driver treat the script as C whatever its suffix, and must come before the file
  // name. -undef drops system-specific macros such as linux, which would otherwise replace that
  // word in a script.
  std::vector<std::string> args = {program, "-E", "-xc", "-undef"};
  for (const auto& [name, value] : kBuiltinMacros) {
    args.push_back(std::string("-D") + name + "=" + value);
  }
  for (const fs::path& dir : include_dirs) {
    args.push_back("-I");
    args.push_back(dir.string());
  }
  // "--" would stop option parsing, but not every compiler driver takes it: a script whose
  // name starts with '-' is given as a path.
  std::string script_arg = script.string();
  if (!script_arg.empty() && script_arg[0] == '-') script_arg = "./" + script_arg;
  args.push_back(script_arg);

  Run run = RunProgram(args, whole);
  // Checked before the exit status: once reading stops early, the child may die from SIGPIPE, and
  // that would hide the real reason.
  if (run.too_large) throw CompileError(whole, "the preprocessed script is too large");
  // Covers a child ended by a signal as well as a nonzero exit status.
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    Location where;
    std::string message;
    if (ParseError(run.err, &where, &message)) throw CompileError(where, message);
    std::string first = run.err.substr(0, run.err.find('\n'));
    throw CompileError(whole, "the preprocessor '" + program + "' failed" +
                                  (first.empty() ? std::string() : ": " + first));
  }
  // The run succeeded, so these are warnings; they are passed on to the user.
  if (!run.err.empty()) std::fwrite(run.err.data(), 1, run.err.size(), stderr);

  Preprocessed result;
  Location here{script_arg, 1};
  std::size_t start = 0;
  while (start < run.out.size()) {
    std::size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    std::string_view line(run.out.data() + start, end - start);
    start = end + 1;
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '#') {
      // A line marker "# 12 \"file\" flags" says where the next line comes from; flag 3
      // marks a system header, which is no input of ours. Any other directive left in the
      // output (#pragma, #ident) means nothing to the resources.
      std::string_view rest = line.substr(first + 1);
      std::size_t digit = rest.find_first_not_of(' ');
      std::size_t quote = rest.find('"');
      if (digit != std::string_view::npos && quote != std::string_view::npos &&
          std::isdigit(static_cast<unsigned char>(rest[digit]))) {
        // atoi stops at the space before the quote, so "12 " gives 12.
        here.line = std::atoi(std::string(rest.substr(digit, quote - digit)).c_str());
        here.file = MarkerFileName(rest.substr(quote + 1));
        // The last quote closes the name, since quotes inside the name are escaped and only digits
        // follow it.
        std::string_view flags = rest.substr(rest.rfind('"') + 1);  // digits after the name
        bool system = flags.find('3') != std::string_view::npos;
        // Names such as <built-in> and <command-line> are no files on disk.
        if (!system && !here.file.empty() && here.file[0] != '<') {
          fs::path path = fs::absolute(here.file).lexically_normal();
          // A file is named again each time the output returns to it from an include. Normalised
          // absolute paths make "./a.h" and "a.h" one entry, and the list keeps the order of first
          // appearance.
          if (std::find(result.files.begin(), result.files.end(), path) == result.files.end()) {
            result.files.push_back(std::move(path));
          }
        }
        continue;
      }
    } else {
      // Text from included headers arrives here too, so a header may only expand to what Tokenize
      // accepts; a C declaration fails at its ';'.
      std::vector<Token> tokens = Tokenize(std::string(line), here);
      for (Token& t : tokens) result.tokens.push_back(std::move(t));
    }
    // Also reached by directives that are not markers, since they take up a source line as well.
    ++here.line;
  }
  return result;
}

}  // namespace wevo::rc
