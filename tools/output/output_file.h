// The file that a tool writes under a name its user gave (--output FILE, a dump folder's files).
//
// What the name is decides how it is written:
//   - a regular file, or none yet: the bytes go to a temporary file in the same folder, which
//     takes the name only when Commit succeeds, so the file holds either the whole output or
//     what it held before (nothing, when it is new). A symbolic link is followed: the file it
//     names (existing or not) is replaced, and the link stays.
//   - "-": standard output, written through.
//   - a FIFO or a character device (/dev/null, a terminal): opened and written through, never
//     replaced. What reached it before a failure stays there.
//   - anything else (a directory, a block device, a socket): not written; Open fails.
// A write that fails (a full device, a reader that went away, a size limit) fails the file:
// the error names the file and the reason, and no temporary file is left. A closed pipe or a
// size limit gives its error here rather than ending the process with SIGPIPE or SIGXFSZ.
// While a temporary file exists, SIGINT, SIGTERM and SIGHUP remove it before they end the
// process (where the process left them at their default).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wevo::tools {

class OutputFile {
 public:
  // Null, and `error` set to "cannot write NAME: reason", when `name` cannot be written.
  static std::unique_ptr<OutputFile> Open(const std::string& name, std::string* error);
  // Without a successful Commit the temporary file is removed and a regular target stays as
  // it was; bytes still buffered are dropped.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends bytes (buffered). False, with error(), once a write has failed; every later call
  // fails too.
  bool Write(std::span<const std::byte> bytes);
  bool Write(const void* data, std::size_t size) {
    return Write(std::span(static_cast<const std::byte*>(data), size));
  }
  // Writes what is buffered and ends the file: a regular file is synced, closed and renamed
  // over its name. False, with error(), when any of that failed.
  bool Commit();

  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }
  std::uintmax_t Size() const { return size_; }  // bytes written so far, buffered ones too
  bool WritesThrough() const { return temp_.empty(); }

 private:
  OutputFile(std::string name, int fd, bool owns_fd, std::string target, std::string temp);
  // Makes the temporary file, `stem` and six letters; `mode`: the mode of the file it replaces.
  bool CreateTemp(std::string stem, std::optional<unsigned> mode);
  bool Flush();
  bool Fail(int error_number);
  bool Fail(const std::string& reason);

  std::string name_;    // as the user gave it
  int fd_;              // -1 once closed
  bool owns_fd_;        // false for standard output
  std::string target_;  // the regular file to replace (links followed); empty: written through
  std::string temp_;    // the temporary file beside it; empty once renamed or removed
  int slot_ = -1;       // temp_'s place in the list that the signal handlers remove
  std::vector<std::byte> buffer_;
  std::uintmax_t size_ = 0;
  bool committed_ = false;
  bool failed_ = false;
  std::string error_;
};

// Writes `bytes` as `name`, all of them or none, as OutputFile does. False, with `error` set to
// "cannot write NAME: reason", otherwise.
bool WriteFile(const std::string& name, std::span<const std::byte> bytes, std::string* error);

}  // namespace wevo::tools
