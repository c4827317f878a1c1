// FontRecord and RefreshFontRecord. The record is a short text file:
//
//   wevo font record 1
//   family DejaVu Sans
//   pixel_size 12
//   env FONTCONFIG_FILE            (one line per variable Fontconfig reads; "=value" when set)
//   ...
//   path /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
//   file 757076 1675020932 0       (the font file's size, and its modification time in s, ns)
//
// Everything up to the path is the question: a record answers only the same question.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/text.h"

namespace wevo::text {
namespace {

constexpr std::string_view kHeader = "wevo font record 1\n";
// Larger files are not records.
constexpr std::size_t kMaxRecord = 64 * 1024;

// What Fontconfig reads from the environment to choose a font: its configuration's place, the
// user's own configuration and fonts, and the language it prefers.
constexpr const char* kFontconfigEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",   "FC_LANG",         "LC_ALL",             "LC_CTYPE", "LANG",
};

bool OneLine(std::string_view text) { return text.find('\n') == std::string_view::npos; }

// The question's lines; empty when one of its parts cannot be written on a line.
std::string Question(std::string_view family, int pixel_size) {
  if (family.empty() || !OneLine(family)) return {};
  std::string text(kHeader);
  text.append("family ").append(family).append("\npixel_size ");
  text.append(std::to_string(pixel_size)).append("\n");
  for (const char* name : kFontconfigEnvironment) {
    text.append("env ").append(name);
    if (const char* value = std::getenv(name)) {
      if (!OneLine(value)) return {};
      text.append("=").append(value);
    }
    text.append("\n");
  }
  return text;
}

// The font file's identity line, or empty when it is not a regular file.
std::string FileLine(const std::string& font) {
  struct stat info {};
  if (::stat(font.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return "file " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) +
         " " + std::to_string(info.st_mtim.tv_nsec) + "\n";
}

// The whole file into `out`; false when it cannot be read or is too large to be a record.
bool ReadRecord(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buffer[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > kMaxRecord) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the directory that holds `path` and any missing parents, private to the user as the
// cache directories are meant to be.
bool MakeParents(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  const std::string dir = path.substr(0, slash);
  struct stat info {};
  if (::stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (!MakeParents(dir)) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Closes every descriptor above the standard three.
void CloseInherited() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  if (::close_range(3, UINT_MAX, 0) == 0) return;  // a kernel before 5.9 has no close_range
#endif
  const long last = ::sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < (last > 0 ? last : 1024); ++fd) ::close(static_cast<int>(fd));
}

}  // namespace

std::string FontRecord::DefaultPath() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/wevo/font";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/wevo/font";
  return {};
}

std::string FontRecord::Recall(std::string_view family, int pixel_size) const {
  if (path_.empty()) return {};
  const std::string question = Question(family, pixel_size);
  std::string record;
  if (question.empty() || !ReadRecord(path_, record)) return {};
  std::string_view rest(record);
  if (!rest.starts_with(question)) return {};
  rest.remove_prefix(question.size());
  // "path <font>\nfile ...\n" and nothing more.
  constexpr std::string_view kPath = "path ";
  const std::size_t end = rest.find('\n');
  if (!rest.starts_with(kPath) || end == std::string_view::npos) return {};
  std::string font(rest.substr(kPath.size(), end - kPath.size()));
  if (font.empty() || font[0] != '/') return {};
  const std::string file = FileLine(font);
  if (file.empty() || rest.substr(end + 1) != file) return {};
  return font;
}

bool FontRecord::Remember(std::string_view family, int pixel_size,
                          const std::string& font) const {
  if (path_.empty() || font.empty() || font[0] != '/' || !OneLine(font)) return false;
  std::string record = Question(family, pixel_size);
  const std::string file = FileLine(font);
  if (record.empty() || file.empty()) return false;
  record.append("path ").append(font).append("\n").append(file);

  std::string current;
  if (ReadRecord(path_, current) && current == record) return true;
  if (!MakeParents(path_)) return false;
  // Written beside the record and renamed over it, so that a start reading it meanwhile sees
  // one record or the other, whole.
  std::string temporary = path_ + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, record);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool RefreshFontRecord(const FontRecord& record, std::string_view family, int pixel_size) {
  if (record.path().empty()) return false;
  // Two forks: the first child leaves at once and is reaped here, so the one that looks is
  // nobody's to wait for, and the caller never waits on it.
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const pid_t looker = ::fork();
    if (looker != 0) ::_exit(looker > 0 ? 0 : 1);
    // Of what the caller had open, nothing is kept: the window system's connection, for one,
    // must end when the caller does.
    CloseInherited();
    errno = 0;
    if (::nice(10) == -1 && errno != 0) {
      // Looking at the usual priority is fine too.
    }
    int status = 1;
    try {
      const std::string font = Font::Find(family, pixel_size);
      if (!font.empty() && record.Remember(family, pixel_size, font)) status = 0;
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace wevo::text
