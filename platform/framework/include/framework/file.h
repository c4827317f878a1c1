// CFile: unbuffered binary file access over POSIX file descriptors.
//
// Sharing modes are advisory locks (flock) on the open file: shareExclusive and
// shareDenyRead take an exclusive lock, shareDenyWrite a shared one, and an Open whose lock
// is held elsewhere fails with CFileException::sharingViolation. They keep out other CFile
// objects and other programs that lock, not programs that simply read or write. A file
// system without locks opens the file unlocked. Descriptors are never inherited.
#pragma once

#include "framework/exception.h"
#include "framework/object.h"
#include "framework/string.h"
#include "kernel/types.h"

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)

 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
  static constexpr int hFileNull = -1;

  CFile();
  // Opens the file or raises the CFileException that Open would report.
  CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
  ~CFile() override;  // closes an open file; errors on that close are dropped

  // FALSE when the file cannot be opened, with the cause in *pError if given. A directory,
  // a null path or a CFile that is already open cannot be opened. modeCreate makes the
  // file (emptied unless modeNoTruncate) when writing.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

  // Reads up to nCount bytes; returns how many were read, fewer only at the end of the
  // file. An I/O error, a closed file or a null buffer raises CFileException.
  virtual UINT Read(void* lpBuf, UINT nCount);
  // Writes all nCount bytes or raises CFileException (disk full, access denied, ...).
  virtual void Write(const void* lpBuf, UINT nCount);
  // Moves to lOff from begin, current or end and returns the new position. A position
  // before the start, an unknown origin or a position beyond LONG raises
  // CFileException::badSeek.
  virtual LONG Seek(LONG lOff, UINT nFrom);
  void SeekToBegin() { Seek(0, begin); }
  DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }
  virtual DWORD GetPosition() const;
  virtual DWORD GetLength() const;

  // Closes the file; an error from the system raises CFileException, after which the file
  // is closed all the same. Closing a closed file does nothing.
  virtual void Close();
  // Closes the file and drops any error.
  virtual void Abort();

  CString GetFilePath() const { return m_strFileName; }

  int m_hFile;

 protected:
  CString m_strFileName;
};
