#include "framework/string.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/exception.h"

namespace {

// The text a LPCTSTR stands for: nothing for null or an integer resource identifier.
const char* TextOf(LPCTSTR psz) { return psz == nullptr || IS_INTRESOURCE(psz) ? "" : psz; }

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

CString::CString(LPCTSTR psz) : data_(TextOf(psz)) {}

CString::CString(LPCTSTR pch, int nLength) {
  if (nLength <= 0) return;
  if (pch == nullptr || IS_INTRESOURCE(pch)) AfxThrowInvalidArgException();
  data_.assign(pch, static_cast<std::size_t>(nLength));
}

CString::CString(TCHAR ch, int nRepeat) {
  if (nRepeat > 0) data_.assign(static_cast<std::size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCTSTR psz) {
  data_ = TextOf(psz);
  return *this;
}

TCHAR CString::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  return data_[static_cast<std::size_t>(nIndex)];
}

CString& CString::operator+=(const CString& other) {
  data_ += other.data_;
  return *this;
}

CString& CString::operator+=(LPCTSTR psz) {
  data_ += TextOf(psz);
  return *this;
}

CString& CString::operator+=(TCHAR ch) {
  data_ += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, LPCTSTR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(LPCTSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, TCHAR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(TCHAR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

int CString::Compare(LPCTSTR psz) const { return Sign(std::strcmp(data_.c_str(), TextOf(psz))); }

int CString::CompareNoCase(LPCTSTR psz) const {
  return Sign(strcasecmp(data_.c_str(), TextOf(psz)));
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
  int length = GetLength();
  nFirst = std::clamp(nFirst, 0, length);
  nCount = std::clamp(nCount, 0, length - nFirst);
  return CString(data_.data() + nFirst, nCount);
}

CString CString::Right(int nCount) const {
  nCount = std::clamp(nCount, 0, GetLength());
  return Mid(GetLength() - nCount, nCount);
}

int CString::Find(TCHAR ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  if (nStart >= GetLength()) return -1;
  std::size_t at = data_.find(ch, static_cast<std::size_t>(nStart));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCTSTR pszSub, int nStart) const {
  if (nStart < 0) nStart = 0;
  if (nStart > GetLength()) return -1;
  std::size_t at = data_.find(TextOf(pszSub), static_cast<std::size_t>(nStart));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

void CString::Format(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  try {
    FormatV(pszFormat, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void CString::FormatV(LPCTSTR pszFormat, va_list args) {
  if (pszFormat == nullptr || IS_INTRESOURCE(pszFormat)) AfxThrowInvalidArgException();
  va_list measure;
  va_copy(measure, args);
  int n = std::vsnprintf(nullptr, 0, pszFormat, measure);
  va_end(measure);
  if (n < 0) AfxThrowInvalidArgException();
  std::string text(static_cast<std::size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, pszFormat, args);
  data_ = std::move(text);
}

LPTSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength > GetLength()) data_.resize(static_cast<std::size_t>(nMinBufLength), '\0');
  return data_.data();
}

void CString::ReleaseBuffer(int nNewLength) {
  std::size_t length = nNewLength < 0
                           ? strnlen(data_.c_str(), data_.size())
                           : std::min(static_cast<std::size_t>(nNewLength), data_.size());
  data_.resize(length);
}

bool operator==(const CString& a, const CString& b) {
  return a.GetLength() == b.GetLength() &&
         std::memcmp(static_cast<LPCTSTR>(a), static_cast<LPCTSTR>(b),
                     static_cast<std::size_t>(a.GetLength())) == 0;
}
bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
