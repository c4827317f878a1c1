#include "framework/string.h"

namespace {

// The text a LPCTSTR stands for: nothing for null or an integer resource identifier.
const char* TextOf(LPCTSTR psz) { return psz == nullptr || IS_INTRESOURCE(psz) ? "" : psz; }

}  // namespace

CString::CString(LPCTSTR psz) : data_(TextOf(psz)) {}

CString& CString::operator=(LPCTSTR psz) {
  data_ = TextOf(psz);
  return *this;
}

CString& CString::operator+=(const CString& other) {
  data_ += other.data_;
  return *this;
}

CString& CString::operator+=(LPCTSTR psz) {
  data_ += TextOf(psz);
  return *this;
}

CString operator+(LPCTSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
