// Font::Find in a child process. The child answers on a pipe with one line: 'P' and the font's
// path, or 'E' and the message of a lookup that found nothing. Anything else (no answer, a
// child that died) means that it could not look, and the caller looks itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "kernel/trace.h"
#include "text/text.h"

namespace wevo::text {
namespace {

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Everything the child writes, up to its end.
std::string ReadAll(int fd) {
  std::string data;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

void Reap(int pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The child's whole life: look, answer, and leave without running the parent's exit handlers
// or flushing its streams.
[[noreturn]] void LookAndAnswer(int fd, const std::string& family, int pixel_size) {
  int status = 1;
  try {
    std::string error;
    std::string path;
    {
      TRACE_SPAN("menu_font");
      path = Font::Find(family, pixel_size, &error);
    }
    if (WriteAll(fd, path.empty() ? "E" + error : "P" + path)) status = 0;
  } catch (...) {
    // No answer: the parent looks itself, and meets the failure there.
  }
  ::_exit(status);
}

}  // namespace

FontSearch::FontSearch(std::string_view family, int pixel_size)
    : family_(family), pixel_size_(pixel_size) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    LookAndAnswer(fds[1], family_, pixel_size_);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return;
  }
  pid_ = pid;
  pipe_ = fds[0];
}

FontSearch::~FontSearch() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Reap(pid_);
  }
  if (pipe_ >= 0) ::close(pipe_);
}

std::string FontSearch::Result(std::string* error) {
  std::string answer;
  if (pid_ > 0) {
    answer = ReadAll(pipe_);
    ::close(pipe_);
    pipe_ = -1;
    Reap(pid_);
    pid_ = -1;
  }
  if (answer.size() > 1 && answer[0] == 'P') return answer.substr(1);
  if (!answer.empty() && answer[0] == 'E') {
    if (error != nullptr) *error = answer.substr(1);
    return {};
  }
  return Font::Find(family_, pixel_size_, error);
}

}  // namespace wevo::text
