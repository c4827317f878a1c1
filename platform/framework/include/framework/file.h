// CFile: unbuffered reading of a binary file over a POSIX file descriptor.
//
// shareExclusive is an advisory lock (flock) on the open file: an Open whose lock is held
// elsewhere fails with CFileException::sharingViolation. It keeps out other CFile objects
// and other programs that lock, not programs that simply read. A file system without locks
// opens the file unlocked. Descriptors are never inherited.
#pragma once

#include "framework/exception.h"
#include "framework/object.h"
#include "framework/string.h"
#include "kernel/types.h"

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)

 public:
  enum OpenFlags : UINT { modeRead = 0x0000, shareExclusive = 0x0010 };
  enum SeekPosition : UINT { begin = 0 };
  static constexpr int hFileNull = -1;

  CFile();
  ~CFile() override;  // closes an open file; errors on that close are dropped

  // Opens the file for reading. FALSE when it cannot be opened, with the cause in *pError if
  // given. A directory, a null path, other flags than these or a CFile that is already open
  // cannot be opened.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

  // Reads up to nCount bytes; returns how many were read, fewer only at the end of the
  // file. An I/O error, a closed file or a null buffer raises CFileException.
  virtual UINT Read(void* lpBuf, UINT nCount);
  // Moves to lOff from the beginning (nFrom: begin) and returns the new position. A
  // position before the start or another origin raises CFileException::badSeek.
  virtual LONG Seek(LONG lOff, UINT nFrom);

  // Closes the file; an error from the system raises CFileException, after which the file
  // is closed all the same. Closing a closed file does nothing.
  virtual void Close();

  CString GetFilePath() const { return m_strFileName; }

  int m_hFile;

 protected:
  CString m_strFileName;
};
