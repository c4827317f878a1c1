/*
 * Builds, throws, describes and frees the library's exceptions, which the AfxThrow functions throw
 * by pointer. Delete frees an object only when it came from CException::operator new, which passes
 * the address to the constructor through a thread-local variable. OsErrorToException maps errno
 * values to causes, and GetErrorMessage copies the text that Describe builds into the caller's
 * buffer.
 */
#include "framework/exception.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// Set by CException::operator new for the object that is about to be constructed there,
// so that the constructor knows whether Delete may free it.
thread_local void* g_pending_heap_exception = nullptr;

}  // namespace

IMPLEMENT_DYNAMIC_BASE(CException, CObject)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)

void* CException::operator new(std::size_t size) {
  void* p = ::operator new(size);
  g_pending_heap_exception = p;
  return p;
}

void CException::operator delete(void* p) { ::operator delete(p); }

CException::CException(BOOL bAutoDelete)
    : m_bAutoDelete(bAutoDelete), on_heap_(g_pending_heap_exception == this) {
  // Cleared once matched, so that an object built later at the same address without operator new
  // is not taken for a heap one.
  if (on_heap_) g_pending_heap_exception = nullptr;
}

void CException::Delete() {
  // Both must hold: a static or local object is left alone, and so is a heap one made with
  // bAutoDelete off.
  if (m_bAutoDelete && on_heap_) delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  if (lpszError == nullptr || nMaxError == 0) return FALSE;
  CString text = Describe();
  std::size_t n = static_cast<std::size_t>(text.GetLength());
  // Leaves room for the terminator: with nMaxError 5, "Bad path" is cut to "Bad " and the null
  // goes to index 4.
  if (n > nMaxError - 1) n = nMaxError - 1;
  std::memcpy(lpszError, static_cast<LPCTSTR>(text), n);
  lpszError[n] = '\0';
  return TRUE;
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {}

int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBADF:
    case ETXTBSY:
      return accessDenied;
    case EINVAL:
    case ESPIPE:
    case EOVERFLOW:
      return badSeek;
    case EIO:
      return hardIO;
    // What CFile::Open passes when the exclusive lock it asks for is held through another open of
    // the file.
    case EWOULDBLOCK:
      return sharingViolation;
    case ENOLCK:
    case EDEADLK:
      return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return diskFull;
    default:
      // EBUSY, which CFile::Open reports when the object already has a file open, ends up here.
      return generic;
  }
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

CString CFileException::Describe() const {
  // Indexed by m_cause, so the order must follow the enum's values from none to endOfFile.
  static const char* const kCauses[] = {"No error",
                                        "File error",
                                        "File not found",
                                        "Bad path",
                                        "Too many open files",
                                        "Access denied",
                                        "Invalid file",
                                        "Cannot remove the current directory",
                                        "Directory full",
                                        "Bad seek",
                                        "Hardware I/O error",
                                        "Sharing violation",
                                        "Lock violation",
                                        "Disk full",
                                        "End of file"};
  CString text = m_cause >= 0 && m_cause <= endOfFile ? kCauses[m_cause] : "File error";
  // Adds the system's text only for a positive error number: fileNotFound with ENOENT and "a.txt"
  // gives "File not found (No such file or directory): a.txt".
  if (m_lOsError > 0) {
    text += " (";
    text += std::strerror(static_cast<int>(m_lOsError));
    text += ")";
  }
  if (!m_strFileName.IsEmpty()) text += ": " + m_strFileName;
  return text;
}

CString CMemoryException::Describe() const { return "Out of memory"; }
CString CResourceException::Describe() const { return "A resource could not be had"; }
CString CInvalidArgException::Describe() const { return "Invalid argument"; }

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowMemoryException() {
  // Throwing it must not need memory: a static object, which Delete leaves alone.
  static CMemoryException out_of_memory;
  // Every throw hands out the same object, so nothing about a single failure can be kept in it.
  throw &out_of_memory;
}

void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
