#include "output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

namespace wevo::tools {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kMaxLinks = 40;  // as the kernel follows them

// ---- Temporary files that a signal removes -------------------------------------------------

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<std::atomic<const char*>, 32> g_temps{};
std::once_flag g_handlers_installed;

extern "C" void RemoveTempsAndEnd(int signal) {
  for (auto& temp : g_temps) {
    if (const char* path = temp.load(std::memory_order_acquire)) ::unlink(path);
  }
  struct sigaction default_action{};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(signal, &default_action, nullptr);
  ::raise(signal);  // held until the handler returns, then ends the process as it would have
}

// Takes the signals that end the process and are at their default; one that the process
// handles or ignores is left to it.
void InstallHandlers() {
  for (int signal : kEndingSignals) {
    struct sigaction old{};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action{};
    action.sa_handler = RemoveTempsAndEnd;
    sigfillset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

// The slot that now holds `path`, or -1 when every slot is taken (the file is then only
// removed on the ordinary paths).
int Register(const char* path) {
  for (std::size_t i = 0; i < g_temps.size(); ++i) {
    const char* expected = nullptr;
    if (g_temps[i].compare_exchange_strong(expected, path, std::memory_order_acq_rel)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Unregister(int slot) {
  if (slot >= 0) g_temps[static_cast<std::size_t>(slot)].store(nullptr, std::memory_order_release);
}

// ---- Writing -------------------------------------------------------------------------------

// write(2) with SIGPIPE and SIGXFSZ held back, so that a reader that went away or a file size
// limit is an error (EPIPE, EFBIG) and not the end of the process. The signal that such a
// write raised is taken back before the two are let through again.
ssize_t WriteHeld(int fd, const std::byte* data, std::size_t size) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGPIPE);
  sigaddset(&held, SIGXFSZ);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &held, &old);
  sigset_t pending_before;
  sigpending(&pending_before);
  const ssize_t n = ::write(fd, data, size);
  const int saved = errno;
  if (n < 0 && (saved == EPIPE || saved == EFBIG)) {
    const int raised = saved == EPIPE ? SIGPIPE : SIGXFSZ;
    if (!sigismember(&pending_before, raised)) {
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, raised);
      const timespec now{};
      ::sigtimedwait(&one, nullptr, &now);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return n;
}

// Six letters for a temporary file's name: O_EXCL keeps the name safe, these keep a clash rare.
std::string Letters() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string letters;
  for (int i = 0; i < 6; ++i) letters += "0123456789abcdefghijklmnopqrstuvwxyz"[generator() % 36];
  return letters;
}

std::string Shown(const std::string& name) { return name == "-" ? "standard output" : name; }

std::string Problem(const std::string& name, const std::string& reason) {
  return "cannot write " + Shown(name) + ": " + reason;
}

// The folder part of `path`, with its slash ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ReadLink(const std::string& path, std::string* target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      *target = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& name, std::string* error) {
  auto fail = [&](const std::string& reason) {
    *error = Problem(name, reason);
    return nullptr;
  };
  if (name.empty()) return fail("no file name");
  if (name == "-") {
    struct stat st{};
    if (::fstat(STDOUT_FILENO, &st) != 0) return fail(std::strerror(errno));
    return std::unique_ptr<OutputFile>(new OutputFile(name, STDOUT_FILENO, false, {}, {}));
  }

  // The name's symbolic links, followed to the file that they name.
  std::string target = name;
  struct stat st{};
  bool exists = false;
  for (int links = 0;; ++links) {
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return fail(std::strerror(errno));
      break;  // a new file (its folder may be missing: creating the temporary file says so)
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      break;
    }
    std::string link;
    if (links == kMaxLinks) return fail(std::strerror(ELOOP));
    if (!ReadLink(target, &link)) return fail(std::strerror(errno));
    target = link.starts_with('/') ? link : FolderOf(target) + link;
  }

  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return fail(std::strerror(EISDIR));
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
      return fail("not a regular file, a FIFO or a character device");
    }
    // A FIFO waits here for its reader, as any writer's open does.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode))) {
      ::close(fd);
      return fail("it changed while it was being opened");
    }
    return std::unique_ptr<OutputFile>(new OutputFile(name, fd, true, {}, {}));
  }

  // A file that we could not write is not ours to replace either.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return fail(std::strerror(errno));
  }
  // The temporary file lies in the target's folder, so that the rename cannot cross devices;
  // its name is cut short enough to be a valid one whatever the target's length.
  const std::string folder = FolderOf(target);
  std::string stem = folder + target.substr(folder.size(), 200) + ".";
  std::unique_ptr<OutputFile> file(new OutputFile(name, -1, true, std::move(target), {}));
  const std::optional<unsigned> mode =
      exists ? std::optional<unsigned>(st.st_mode & 07777) : std::nullopt;
  if (!file->CreateTemp(std::move(stem), mode)) {
    *error = file->error();
    return nullptr;
  }
  return file;
}

bool OutputFile::CreateTemp(std::string stem, std::optional<unsigned> mode) {
  // From its creation on, the ending signals find the file in the list.
  std::call_once(g_handlers_installed, InstallHandlers);
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &ending, &old);
  // A new file gets the mode that the umask leaves (as any new file); one that replaces a file
  // is made no more open than that file and then given its mode.
  const mode_t create_mode = mode ? (*mode & 0666) : 0666;
  int saved = EEXIST;
  for (int attempt = 0; attempt < 100 && fd_ < 0 && saved == EEXIST; ++attempt) {
    temp_ = stem + Letters();
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    saved = errno;
  }
  if (fd_ >= 0) slot_ = Register(temp_.c_str());
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (fd_ < 0) {
    temp_.clear();
    return Fail(saved);
  }
  if (mode && ::fchmod(fd_, *mode) != 0) return Fail(errno);
  return true;
}

OutputFile::OutputFile(std::string name, int fd, bool owns_fd, std::string target, std::string temp)
    : name_(std::move(name)),
      fd_(fd),
      owns_fd_(owns_fd),
      target_(std::move(target)),
      temp_(std::move(temp)) {
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    Unregister(slot_);
  }
}

bool OutputFile::Fail(int error_number) { return Fail(std::string(std::strerror(error_number))); }

bool OutputFile::Fail(const std::string& reason) {
  failed_ = true;
  error_ = Problem(name_, reason);
  buffer_.clear();
  // Nothing more can come of the file: let its temporary go now.
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    Unregister(slot_);
    temp_.clear();
  }
  return false;
}

bool OutputFile::Write(std::span<const std::byte> bytes) {
  if (failed_) return false;
  if (committed_) return Fail("written after its end");
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  size_ += bytes.size();
  return buffer_.size() < kBufferSize || Flush();
}

bool OutputFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = WriteHeld(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno);
    if (n == 0) return Fail(std::strerror(EIO));
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool OutputFile::Commit() {
  if (failed_) return false;
  if (committed_) return true;
  if (!Flush()) return false;
  if (!temp_.empty() && ::fsync(fd_) != 0) return Fail(errno);
  if (owns_fd_) {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
  }
  if (!temp_.empty()) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
    Unregister(slot_);
    temp_.clear();
  }
  committed_ = true;
  return true;
}

bool WriteFile(const std::string& name, std::span<const std::byte> bytes, std::string* error) {
  std::unique_ptr<OutputFile> file = OutputFile::Open(name, error);
  if (file == nullptr) return false;
  if (!file->Write(bytes) || !file->Commit()) {
    *error = file->error();
    return false;
  }
  return true;
}

}  // namespace wevo::tools
