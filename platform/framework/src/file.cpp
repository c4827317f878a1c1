/*
 * Reads files through a POSIX descriptor behind the CFile interface. Open reports failure by
 * returning FALSE and filling the caller's CFileException, if there is one; Read, Seek and Close
 * throw instead. The object owns one descriptor at a time, and m_hFile equal to hFileNull means
 * that none is open. Opening a second file needs a Close first.
 */
#include "framework/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

void Report(CFileException* pError, LONG os_error, LPCTSTR path) {
  if (pError == nullptr) return;
  pError->m_cause = CFileException::OsErrorToException(os_error);
  pError->m_lOsError = os_error;
  pError->m_strFileName = path;
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull) {}

CFile::~CFile() {
  if (m_hFile != hFileNull) ::close(m_hFile);
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_hFile != hFileNull) {
    Report(pError, EBUSY, lpszFileName);
    return FALSE;
  }
  if (lpszFileName == nullptr || IS_INTRESOURCE(lpszFileName) || *lpszFileName == '\0') {
    Report(pError, ENOENT, nullptr);
    // ENOENT alone would map to fileNotFound; an absent name counts as a bad path.
    if (pError != nullptr) pError->m_cause = CFileException::badPath;
    return FALSE;
  }
  if ((nOpenFlags & ~UINT{shareExclusive}) != 0) {
    Report(pError, EINVAL, lpszFileName);
    // EINVAL would map to badSeek, which does not fit an unsupported flag.
    if (pError != nullptr) pError->m_cause = CFileException::generic;
    return FALSE;
  }
  int fd;
  do {
    // O_NONBLOCK: a FIFO without writer must not hang Open.
    fd = ::open(lpszFileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Report(pError, errno, lpszFileName);
    return FALSE;
  }
  // Each check runs only if those before it passed. A lock failure other than EWOULDBLOCK does not
  // count, so a file system without locks still opens. The last step turns blocking back on for
  // Read.
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if ((nOpenFlags & shareExclusive) != 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 &&
             errno == EWOULDBLOCK) {
    error = EWOULDBLOCK;
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    Report(pError, error, lpszFileName);
    return FALSE;
  }
  m_hFile = fd;
  m_strFileName = lpszFileName;
  return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  // The cause is given outright, since OsErrorToException would turn EBADF into accessDenied.
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::generic, EBADF, m_strFileName);
  if (lpBuf == nullptr) AfxThrowFileException(CFileException::generic, EINVAL, m_strFileName);
  auto* out = static_cast<BYTE*>(lpBuf);
  UINT total = 0;
  while (total < nCount) {
    ssize_t n = ::read(m_hFile, out + total, nCount - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowOsError(errno, m_strFileName);
    }
    // End of file: the caller gets fewer bytes than asked for, or 0, and no exception.
    if (n == 0) break;
    total += static_cast<UINT>(n);
  }
  return total;
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::generic, EBADF, m_strFileName);
  if (nFrom != begin) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  off_t at = ::lseek(m_hFile, static_cast<off_t>(lOff), SEEK_SET);
  if (at < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<LONG>(at);
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  int fd = m_hFile;
  // Cleared before the close, so that the object counts as closed even when the error below is
  // thrown.
  m_hFile = hFileNull;
  // The descriptor is gone even when close reports an error, so it is never retried.
  if (::close(fd) != 0 && errno != EINTR) CFileException::ThrowOsError(errno, m_strFileName);
}
