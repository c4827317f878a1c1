// CString: the class library's string of TCHAR (char, UTF-8 text).
//
// A null LPCTSTR, or an integer resource identifier in its place (there are no string
// tables), stands for the empty string wherever a CString takes one.
#pragma once

#include <string>

#include "kernel/types.h"

class CString {
 public:
  CString() = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept = default;
  CString(LPCTSTR psz);  // NOLINT(google-explicit-constructor): converts like the original
  ~CString() = default;

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept = default;
  CString& operator=(LPCTSTR psz);

  int GetLength() const { return static_cast<int>(data_.size()); }
  BOOL IsEmpty() const { return data_.empty() ? TRUE : FALSE; }
  void Empty() { data_.clear(); }

  // The characters, NUL-terminated; valid until the string is next changed.
  operator LPCTSTR() const { return data_.c_str(); }  // NOLINT(google-explicit-constructor)

  CString& operator+=(const CString& other);
  CString& operator+=(LPCTSTR psz);
  friend CString operator+(LPCTSTR a, const CString& b);

 private:
  std::string data_;
};
