// CString: the class library's string of TCHAR (char, UTF-8 text).
//
// A null LPCTSTR, or an integer resource identifier in its place (there are no string
// tables), stands for the empty string wherever a CString takes one.
#pragma once

#include <cstdarg>
#include <string>

#include "kernel/types.h"

class CString {
 public:
  CString() = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept = default;
  CString(LPCTSTR psz);  // NOLINT(google-explicit-constructor): converts like the original
  // The first nLength characters of pch (a negative length gives an empty string). pch may
  // hold NULs; a null pch with a positive length raises CInvalidArgException.
  CString(LPCTSTR pch, int nLength);
  CString(TCHAR ch, int nRepeat = 1);  // NOLINT(google-explicit-constructor)
  ~CString() = default;

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept = default;
  CString& operator=(LPCTSTR psz);

  int GetLength() const { return static_cast<int>(data_.size()); }
  BOOL IsEmpty() const { return data_.empty() ? TRUE : FALSE; }
  void Empty() { data_.clear(); }

  // Index outside 0 .. GetLength() - 1: CInvalidArgException.
  TCHAR GetAt(int nIndex) const;
  TCHAR operator[](int nIndex) const { return GetAt(nIndex); }

  // The characters, NUL-terminated; valid until the string is next changed.
  operator LPCTSTR() const { return data_.c_str(); }  // NOLINT(google-explicit-constructor)

  CString& operator+=(const CString& other);
  CString& operator+=(LPCTSTR psz);
  CString& operator+=(TCHAR ch);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCTSTR b);
  friend CString operator+(LPCTSTR a, const CString& b);
  friend CString operator+(const CString& a, TCHAR b);
  friend CString operator+(TCHAR a, const CString& b);

  // Negative, zero or positive like strcmp; CompareNoCase ignores ASCII case.
  int Compare(LPCTSTR psz) const;
  int CompareNoCase(LPCTSTR psz) const;

  // Counts and positions are clamped to the string: Left(100) of "abc" is "abc",
  // Mid(5) of "abc" is empty, a negative count gives an empty string.
  CString Left(int nCount) const;
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Right(int nCount) const;

  // Zero-based index of the first match at or after nStart, or -1.
  int Find(TCHAR ch, int nStart = 0) const;
  int Find(LPCTSTR pszSub, int nStart = 0) const;

  // printf-style formatting. A CString argument must be passed as (LPCTSTR)str.
  // A null or invalid format raises CInvalidArgException.
  void Format(LPCTSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(LPCTSTR pszFormat, va_list args);

  // A writable buffer of at least nMinBufLength characters plus a terminator, holding the
  // current text. Until ReleaseBuffer, use only the buffer. ReleaseBuffer(-1) takes the
  // length up to the first NUL; a longer length than the buffer holds is cut to it.
  LPTSTR GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);

 private:
  std::string data_;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCTSTR b);
bool operator<(const CString& a, const CString& b);
