// The class library's exceptions: one class per kind of failure.
//
// They are thrown as pointers to heap objects, in the class library's manner:
//   throw new CFileException(...)      (better: AfxThrowFileException(...))
//   catch (CException* e) { ...; e->Delete(); }
// Delete frees an exception that was made with new and leaves one on the stack alone.
#pragma once

#include <cstddef>

#include "framework/object.h"
#include "framework/string.h"
#include "kernel/types.h"

// Never thrown itself: each kind of failure is a class derived from it.
class CException : public CObject {
  DECLARE_DYNAMIC_BASE(CException)

 public:
  explicit CException(BOOL bAutoDelete = TRUE);
  ~CException() override = default;

  // Frees the exception if it was made with new and m_bAutoDelete is set; else nothing.
  void Delete();

  // Copies a description, NUL-terminated and cut to nMaxError characters, into lpszError.
  // FALSE when there is no room (null buffer or nMaxError 0). pnHelpContext gets 0.
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr);

  BOOL m_bAutoDelete;

  static void* operator new(std::size_t size);
  static void operator delete(void* p);

 protected:
  // The text GetErrorMessage copies.
  virtual CString Describe() const = 0;

 private:
  bool on_heap_;
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)

 public:
  enum {
    none,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };

  explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);

  // The cause that an operating-system error number (errno) stands for.
  static int OsErrorToException(LONG lOsError);
  // Throws a CFileException for an operating-system error number.
  [[noreturn]] static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);

  int m_cause;
  LONG m_lOsError;  // errno, or -1 when there is none
  CString m_strFileName;

 protected:
  CString Describe() const override;
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)

 protected:
  CString Describe() const override;
};

class CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)

 protected:
  CString Describe() const override;
};

// An argument outside what a class-library operation accepts (an empty list's head, a
// POSITION that is not the list's, an index out of range).
class CInvalidArgException : public CException {
  DECLARE_DYNAMIC(CInvalidArgException)

 protected:
  CString Describe() const override;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1,
                                        LPCTSTR lpszFileName = nullptr);
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowInvalidArgException();
