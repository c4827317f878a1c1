/*
 * Wraps a POSIX file descriptor in a class with sharing modes and exceptions. Open translates the
 * mode and share flags for open and flock, and stores the descriptor only after every step has
 * succeeded. Reading, writing, seeking and the size queries then work on that descriptor and throw
 * a CFileException when a system call fails, whereas Open returns FALSE and fills in the caller's
 * error object. Close and Abort both give the descriptor up, after which the object can be opened
 * again.
 */
#include "framework/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

// The flock operation for a sharing mode, or 0 for none.
int LockFor(UINT flags) {
  // The sharing mode is one value within these bits, not a set of flags, so it is compared as a
  // whole. flock knows just shared and exclusive locks, hence denying readers takes the exclusive
  // one. LOCK_NB makes a conflict fail at once instead of waiting.
  switch (flags & 0x70) {
    case CFile::shareExclusive:
    case CFile::shareDenyRead:
      return LOCK_EX | LOCK_NB;
    case CFile::shareDenyWrite:
      return LOCK_SH | LOCK_NB;
    default:
      return 0;
  }
}

void Report(CFileException* pError, LONG os_error, LPCTSTR path) {
  if (pError == nullptr) return;
  pError->m_cause = CFileException::OsErrorToException(os_error);
  pError->m_lOsError = os_error;
  pError->m_strFileName = path;
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull) {
  CFileException error;
  if (!Open(lpszFileName, nOpenFlags, &error)) {
    // The local error object ends with this scope, so its contents go into a new exception.
    // Nothing needs closing, because a failed Open leaves m_hFile at hFileNull.
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
  }
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_hFile != hFileNull) {
    Report(pError, EBUSY, lpszFileName);
    return FALSE;
  }
  // The order matters: a resource ID disguised as a pointer must be caught before the first
  // character is read.
  if (lpszFileName == nullptr || IS_INTRESOURCE(lpszFileName) || *lpszFileName == '\0') {
    Report(pError, ENOENT, nullptr);
    if (pError != nullptr) pError->m_cause = CFileException::badPath;
    return FALSE;
  }
  int flags = O_CLOEXEC | O_NONBLOCK;  // O_NONBLOCK: a FIFO without writer must not hang Open
  switch (nOpenFlags & 0x3) {
    case modeRead:
      flags |= O_RDONLY;
      break;
    case modeWrite:
      flags |= O_WRONLY;
      break;
    case modeReadWrite:
      flags |= O_RDWR;
      break;
    default:
      Report(pError, EINVAL, lpszFileName);
      // EINVAL would map to badSeek, which makes no sense for a bad access mode, so the cause is
      // overridden.
      if (pError != nullptr) pError->m_cause = CFileException::generic;
      return FALSE;
  }
  // With modeRead the create flag has no effect: a missing file is an error and an existing one is
  // not truncated.
  if ((nOpenFlags & modeCreate) != 0 && (nOpenFlags & 0x3) != modeRead) {
    flags |= O_CREAT;
    if ((nOpenFlags & modeNoTruncate) == 0) flags |= O_TRUNC;
  }
  int fd;
  do {
    fd = ::open(lpszFileName, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Report(pError, errno, lpszFileName);
    return FALSE;
  }
  // Opening a directory for reading succeeds in POSIX, so the type has to be checked on the open
  // descriptor.
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (int lock = LockFor(nOpenFlags);
             lock != 0 && ::flock(fd, lock) != 0 && errno == EWOULDBLOCK) {
    // Other flock failures do not stop the open; the file is then used without a lock. The step
    // after this one restores blocking mode, so that Read and Write wait for data as usual.
    error = EWOULDBLOCK;
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    // The saved error is reported, since close may have changed errno.
    Report(pError, error, lpszFileName);
    return FALSE;
  }
  m_hFile = fd;
  m_strFileName = lpszFileName;
  return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::generic, EBADF, m_strFileName);
  if (lpBuf == nullptr) AfxThrowFileException(CFileException::generic, EINVAL, m_strFileName);
  auto* out = static_cast<BYTE*>(lpBuf);
  UINT total = 0;
  // A single read may return less than asked for, as with pipes, so the loop goes on until the
  // buffer is full or the file ends. For nCount 100, reads of 60 and 0 bytes give 60, so a short
  // result means the end.
  while (total < nCount) {
    ssize_t n = ::read(m_hFile, out + total, nCount - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowOsError(errno, m_strFileName);
    }
    if (n == 0) break;
    total += static_cast<UINT>(n);
  }
  return total;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::generic, EBADF, m_strFileName);
  if (lpBuf == nullptr) AfxThrowFileException(CFileException::generic, EINVAL, m_strFileName);
  const auto* in = static_cast<const BYTE*>(lpBuf);
  UINT total = 0;
  while (total < nCount) {
    ssize_t n = ::write(m_hFile, in + total, nCount - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowOsError(errno, m_strFileName);
    }
    // No progress without an error would repeat forever, so it counts as a full disk.
    if (n == 0) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
    total += static_cast<UINT>(n);
  }
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::generic, EBADF, m_strFileName);
  int whence;
  switch (nFrom) {
    case begin:
      whence = SEEK_SET;
      break;
    case current:
      whence = SEEK_CUR;
      break;
    case end:
      whence = SEEK_END;
      break;
    default:
      AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  }
  off_t at = ::lseek(m_hFile, static_cast<off_t>(lOff), whence);
  // The cause is fixed here rather than derived: EBADF, for one, would otherwise come out as
  // accessDenied. A target before the start of the file also ends up here.
  if (at < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  if (at > LONG_MAX) AfxThrowFileException(CFileException::badSeek, EOVERFLOW, m_strFileName);
  return static_cast<LONG>(at);
}

DWORD CFile::GetPosition() const {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::generic, EBADF, m_strFileName);
  off_t at = ::lseek(m_hFile, 0, SEEK_CUR);
  if (at < 0) CFileException::ThrowOsError(errno, m_strFileName);
  // A DWORD cannot hold more: a position of 5 GiB would wrap to 1 GiB, so it throws instead.
  if (at > static_cast<off_t>(UINT32_MAX)) {
    AfxThrowFileException(CFileException::badSeek, EOVERFLOW, m_strFileName);
  }
  return static_cast<DWORD>(at);
}

DWORD CFile::GetLength() const {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::generic, EBADF, m_strFileName);
  struct stat st {};
  if (::fstat(m_hFile, &st) != 0) CFileException::ThrowOsError(errno, m_strFileName);
  if (st.st_size > static_cast<off_t>(UINT32_MAX)) {
    AfxThrowFileException(CFileException::generic, EOVERFLOW, m_strFileName);
  }
  return static_cast<DWORD>(st.st_size);
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  int fd = m_hFile;
  // Cleared before the close, so that when the error is thrown the object already counts as closed
  // and the destructor does not close the number again.
  m_hFile = hFileNull;
  // The descriptor is gone even when close reports an error, so it is never retried.
  if (::close(fd) != 0 && errno != EINTR) CFileException::ThrowOsError(errno, m_strFileName);
}

void CFile::Abort() {
  // Unlike Close, this drops any error from the system, which lets the destructor use it without
  // throwing.
  if (m_hFile == hFileNull) return;
  ::close(m_hFile);
  m_hFile = hFileNull;
}
